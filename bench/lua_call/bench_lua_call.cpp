// The cost of crossing between C++ and Lua, each as a ratio to a plain lua_pcall of an empty
// Lua function measured in the same run:
//   PlainPcallSame     the same call as UtilCallMethod made by hand: Module.Func kept in the
//                      registry, one integer pushed, lua_pcall; the second reference, of the
//                      same function with the same argument
//   UtilCallMethod     Util::CallMethod("Module", "Func", 1): the shell's call by module and
//                      function name, through the registered Lua manager
//   UtilCallLuaMethod  Util::CallLuaMethod("Module", "Func", true), no argument
//   UtilGetFunction    Util::GetFunction("Module.Func", true), then a call with one argument
//   VmCallByDottedName vm.Call("Module.Func", 1): the VM's own call by dotted path, no manager
//   HandleCall         a kept lua::Function called with one argument
//   BoundMethodFromLua one obj:Add(1) from Lua into a bound C++ member function (measured as a
//                      Lua loop of kInnerCalls calls, reported per call)
//   LuaToLuaCall       one call of an empty Lua function from Lua, for scale
// Every row runs kRounds rounds and prints the median with the lowest and highest round; the
// ratio divides each round by the reference's median.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <alloca.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player.h"
#include "engine/scene/scene_object.h"
#include "lua/class_builder.h"
#include "lua/vm.h"
#include "luahost/lua_manager.h"
#include "luahost/util.h"
#include "support/rounds_reporter.h"

namespace {

using ZvFramework::Util;

constexpr int kInnerCalls = 1000;
constexpr int kRounds = 5;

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

// The shell as the player has it: a "GameManager" object with the Lua manager registered.
struct Fixture {
  Fixture() {
    root = std::filesystem::temp_directory_path() / ("bench_lua_call_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "package");
    std::filesystem::create_directories(root / "data" / "StreamingAssets");
    engine::Application::SetPackageDataPath((root / "package").string());
    engine::Application::SetWritableDataPath((root / "data").string());
    ZvFramework::AppConst::UpdateMode = true;
    engine::SceneObject::Create("GameManager");
    manager = ZvFramework::AppFacade::Instance().AddManager<ZvFramework::LuaManager>(ZvFramework::ManagerName::Lua);
    if (manager == nullptr || manager->Vm() == nullptr) throw std::runtime_error("no Lua manager");
    lua::Vm& vm = *manager->Vm();
    lua::Class<Counter>(vm, "Bench.Counter", "Counter").Constructor<>().Method("Add", &Counter::Add);
    if (!vm.DoString(kScript, "=bench")) throw std::runtime_error("bench script failed");
    lua_State* L = vm.state();
    lua_getglobal(L, "Empty");
    emptyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "Module");
    lua_getfield(L, -1, "Func");
    funcRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    handle = vm.GetFunction("Module.Func");
  }
  ~Fixture() {
    handle.Reset();
    engine::Player::ResetForTests();
    ZvFramework::AppFacade::ResetRegistry();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
  ZvFramework::LuaManager* manager = nullptr;
  int emptyRef = LUA_NOREF;
  int funcRef = LUA_NOREF;
  lua::Function handle;
};

Fixture* g_fixture = nullptr;
Fixture& Shared() { return *g_fixture; }

// Each round runs with the stack moved down by another multiple of 208 bytes (20 places in a
// 4 KiB page). Where the stack lies against the Lua state's memory modulo the page decides
// whether the processor mistakes some of a call's loads for loads of its own recent stores:
// a process placed badly runs every call 10-60% slower. Rounds at different places make the
// median the usual case and the highest round the bad one, for every row alike.
template <void (*Body)(benchmark::State&)>
void AtShiftingStack(benchmark::State& state) {
  static unsigned calls = 0;
  const std::size_t shift = 16 + (calls++ * 208) % 4096;
  auto* pad = static_cast<volatile char*>(alloca(shift));
  pad[0] = 0;
  Body(state);
  benchmark::DoNotOptimize(pad[shift - 1]);
}

void PlainPcall(benchmark::State& state) {
  lua_State* L = Shared().manager->Vm()->state();
  const int ref = Shared().emptyRef;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != 0) state.SkipWithError("pcall failed");
  }
}
BENCHMARK(AtShiftingStack<PlainPcall>)->Name("PlainPcall")->Repetitions(kRounds);

void PlainPcallSame(benchmark::State& state) {
  lua_State* L = Shared().manager->Vm()->state();
  const int ref = Shared().funcRef;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, 1);
    if (lua_pcall(L, 1, 0, 0) != 0) state.SkipWithError("pcall failed");
  }
}
BENCHMARK(AtShiftingStack<PlainPcallSame>)->Name("PlainPcallSame")->Repetitions(kRounds);

void UtilCallMethod(benchmark::State& state) {
  for (auto _ : state) Util::CallMethod("Module", "Func", 1);
}
BENCHMARK(AtShiftingStack<UtilCallMethod>)->Name("UtilCallMethod")->Repetitions(kRounds);

void UtilCallLuaMethod(benchmark::State& state) {
  for (auto _ : state) Util::CallLuaMethod("Module", "Func", true);
}
BENCHMARK(AtShiftingStack<UtilCallLuaMethod>)->Name("UtilCallLuaMethod")->Repetitions(kRounds);

void UtilGetFunction(benchmark::State& state) {
  for (auto _ : state) {
    if (lua::Function fn = Util::GetFunction("Module.Func", true)) {
      fn.Call(1);
    } else {
      state.SkipWithError("no function");
    }
  }
}
BENCHMARK(AtShiftingStack<UtilGetFunction>)->Name("UtilGetFunction")->Repetitions(kRounds);

void VmCallByDottedName(benchmark::State& state) {
  lua::Vm& vm = *Shared().manager->Vm();
  for (auto _ : state) {
    if (vm.Call("Module.Func", 1) != lua::CallStatus::Ok) state.SkipWithError("call failed");
  }
}
BENCHMARK(AtShiftingStack<VmCallByDottedName>)->Name("VmCallByDottedName")->Repetitions(kRounds);

void HandleCall(benchmark::State& state) {
  const lua::Function& handle = Shared().handle;
  for (auto _ : state) {
    if (!handle.Call(1)) state.SkipWithError("call failed");
  }
}
BENCHMARK(AtShiftingStack<HandleCall>)->Name("HandleCall")->Repetitions(kRounds);

void BoundMethodFromLua(benchmark::State& state) {
  lua_State* L = Shared().manager->Vm()->state();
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
BENCHMARK(AtShiftingStack<BoundMethodFromLua>)->Name("BoundMethodFromLua")->Repetitions(kRounds);

void LuaToLuaCall(benchmark::State& state) {
  lua_State* L = Shared().manager->Vm()->state();
  lua_getglobal(L, "CallLua");
  const int functionRef = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, functionRef);
    lua_pushnumber(L, kInnerCalls);
    if (lua_pcall(L, 1, 0, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
  }
  luaL_unref(L, LUA_REGISTRYINDEX, functionRef);
}
BENCHMARK(AtShiftingStack<LuaToLuaCall>)->Name("LuaToLuaCall")->Repetitions(kRounds);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zvbench::RoundsReporter reporter;
  try {
    Fixture fixture;
    g_fixture = &fixture;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_fixture = nullptr;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_lua_call: %s\n", error.what());
    return 1;
  }
  benchmark::Shutdown();

  const auto reference = reporter.rounds.find("PlainPcall");
  const auto same = reporter.rounds.find("PlainPcallSame");
  if (reference == reporter.rounds.end() || reference->second.empty() || same == reporter.rounds.end() ||
      same->second.empty())
    return 0;
  const zvbench::Spread base = zvbench::SpreadOf(reference->second);
  const zvbench::Spread sameBase = zvbench::SpreadOf(same->second);
  if (base.median <= 0 || sameBase.median <= 0) return 0;
  std::printf(
      "\nmedian of %d rounds [lowest, highest]; ratios to the medians of the two references: a plain\n"
      "lua_pcall of an empty Lua function (empty), and the same call made by hand (same)\n",
      kRounds);
  std::printf("  %-20s %7.1f ns [%5.1f, %5.1f]   reference (empty)\n", "PlainPcall", base.median, base.min, base.max);
  std::printf("  %-20s %7.1f ns [%5.1f, %5.1f]   reference (same)\n", "PlainPcallSame", sameBase.median, sameBase.min,
              sameBase.max);
  const std::pair<const char*, double> rows[] = {{"UtilCallMethod", 1.0},      {"UtilCallLuaMethod", 1.0},
                                                 {"UtilGetFunction", 1.0},     {"VmCallByDottedName", 1.0},
                                                 {"HandleCall", 1.0},          {"BoundMethodFromLua", kInnerCalls},
                                                 {"LuaToLuaCall", kInnerCalls}};
  for (const auto& [name, calls] : rows) {
    const auto it = reporter.rounds.find(name);
    if (it == reporter.rounds.end() || it->second.empty()) continue;
    const zvbench::Spread t = zvbench::SpreadOf(it->second);
    std::printf("  %-20s %7.1f ns [%5.1f, %5.1f]   empty %5.2fx [%5.2f, %5.2f]   same %5.2fx%s\n", name,
                t.median / calls, t.min / calls, t.max / calls, t.median / calls / base.median,
                t.min / calls / base.median, t.max / calls / base.median, t.median / calls / sameBase.median,
                std::string(name) == "UtilCallMethod" ? "   (goal <= 3)" : "");
  }
  return 0;
}
