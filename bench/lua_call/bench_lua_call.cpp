// The cost of crossing between C++ and Lua, each as a ratio to a plain lua_pcall of an empty
// Lua function measured in the same run:
//   CallByDottedName   vm.Call("Module.Func", 1): resolve the path, call with one argument, as
//                      the shell's Util.CallMethod does
//   HandleCall         a kept lua::Function called with one argument
//   BoundMethodFromLua one obj:Add(1) from Lua into a bound C++ member function (measured as a
//                      Lua loop of kInnerCalls calls, reported per call)
//   LuaToLuaCall       one call of an empty Lua function from Lua, for scale

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lua/class_builder.h"
#include "lua/vm.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kInnerCalls = 1000;

class Counter {
 public:
  int Add(int n) { return m_total += n; }

 private:
  int m_total = 0;
};

constexpr const char* kScript = R"lua(
function Empty() end
Module = {Func = function(x) end}
function CallBound(counter, n) for i = 1, n do counter:Add(1) end end
function CallLua(n) local f = Empty for i = 1, n do f() end end
counter = Counter()
)lua";

struct Fixture {
  Fixture() {
    vm.Open();
    lua::Class<Counter>(vm, "Bench.Counter", "Counter").Constructor<>().Method("Add", &Counter::Add);
    vm.DoString(kScript, "=bench");
    lua_State* L = vm.state();
    lua_getglobal(L, "Empty");
    emptyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    handle = vm.GetFunction("Module.Func");
  }
  lua::Vm vm;
  int emptyRef = LUA_NOREF;
  lua::Function handle;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void PlainPcall(benchmark::State& state) {
  lua_State* L = Shared().vm.state();
  const int ref = Shared().emptyRef;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != 0) state.SkipWithError("pcall failed");
  }
}
BENCHMARK(PlainPcall);

void CallByDottedName(benchmark::State& state) {
  lua::Vm& vm = Shared().vm;
  for (auto _ : state) {
    if (vm.Call("Module.Func", 1) != lua::CallStatus::Ok) state.SkipWithError("call failed");
  }
}
BENCHMARK(CallByDottedName);

void HandleCall(benchmark::State& state) {
  const lua::Function& handle = Shared().handle;
  for (auto _ : state) {
    if (!handle.Call(1)) state.SkipWithError("call failed");
  }
}
BENCHMARK(HandleCall);

void BoundMethodFromLua(benchmark::State& state) {
  lua_State* L = Shared().vm.state();
  lua_getglobal(L, "CallBound");
  lua_getglobal(L, "counter");
  const int counterRef = luaL_ref(L, LUA_REGISTRYINDEX);
  const int functionRef = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, functionRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, counterRef);
    lua_pushnumber(L, kInnerCalls);
    if (lua_pcall(L, 2, 0, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
  }
  luaL_unref(L, LUA_REGISTRYINDEX, counterRef);
  luaL_unref(L, LUA_REGISTRYINDEX, functionRef);
}
BENCHMARK(BoundMethodFromLua);

void LuaToLuaCall(benchmark::State& state) {
  lua_State* L = Shared().vm.state();
  lua_getglobal(L, "CallLua");
  const int functionRef = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, functionRef);
    lua_pushnumber(L, kInnerCalls);
    if (lua_pcall(L, 1, 0, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
  }
  luaL_unref(L, LUA_REGISTRYINDEX, functionRef);
}
BENCHMARK(LuaToLuaCall);

}  // namespace

int main(int argc, char** argv) {
  const auto run = zvbench::RunBenchmarks(argc, argv);
  if (!run) return 1;
  const std::map<std::string, double>& times = *run;

  const auto reference = times.find("PlainPcall");
  if (reference == times.end() || reference->second <= 0) return 0;
  std::printf("\nratios to a plain lua_pcall of an empty Lua function (%.1f ns):\n", reference->second);
  const std::pair<const char*, double> rows[] = {{"CallByDottedName", 1.0},
                                                 {"HandleCall", 1.0},
                                                 {"BoundMethodFromLua", kInnerCalls},
                                                 {"LuaToLuaCall", kInnerCalls}};
  for (const auto& [name, calls] : rows) {
    const auto it = times.find(name);
    if (it == times.end()) continue;
    const double perCall = it->second / calls;
    std::printf("  %-20s %8.1f ns per call  %6.2fx\n", name, perCall, perCall / reference->second);
  }
  return 0;
}
