#pragma once
// A shell with Lua and the network manager on the "GameManager" object, and a Lua handler
// Network.OnSocket that records every event: "101", "103", or "104:" + the payload in hex.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "core/facade.h"
#include "core/manager_name.h"
#include "net/network_manager.h"
#include "shell/luahost/lua_fixture.h"
#include "shell/net/test_peer.h"

namespace zvtest {

inline constexpr const char* RECORDING_HANDLER = R"(
Network = {}
local events = {}
function Network.OnSocket(code, buffer)
  if buffer ~= nil then
    local bytes = buffer:ReadBuffer(buffer.buffLen)
    if Network.failOn == bytes then error("the handler fails on " .. bytes) end
    local hex = bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end)
    events[#events + 1] = code .. ":" .. hex
  else
    events[#events + 1] = tostring(code)
  end
end
function Network.Events() return table.concat(events, " ") end
function Network.Count() return #events end
function Network.Unload() Network.unloaded = true end
)";

// The threads of this process, from /proc.
inline int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

class NetTest : public LuaShellTest {
 protected:
  void SetUp() override {
    LuaShellTest::SetUp();
    net = ZvFramework::AppFacade::Instance().AddManager<ZvFramework::NetworkManager>(ZvFramework::ManagerName::Network);
    ASSERT_TRUE(Run(RECORDING_HANDLER));
  }

  std::string Events() { return lua->CallFunctionRet<std::string>("Network.Events"); }
  int Count() { return lua->CallFunctionRet<int>("Network.Count"); }

  // Steps frames until `done` holds; false after 5 s of wall-clock time (the socket thread
  // works in real time, so a loop of frames waits for it).
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds cap = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + cap;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      StepFrames(1);
    }
    return true;
  }
  bool PumpUntilCount(int n) {
    return PumpUntil([&] { return Count() >= n; });
  }

  // Points the client at `peer` and connects from Lua, the way the scripts do.
  void ConnectTo(const TestPeer& peer, int clientType = 0) {
    ZvFramework::AppConst::SocketAddress = peer.host();
    ZvFramework::AppConst::SocketPort = peer.port();
    ASSERT_TRUE(
        Run("net = LuaHelper.GetNetManager(); net:InitNet(" + std::to_string(clientType) + "); net:SendConnect()"));
  }

  ZvFramework::NetworkManager* net = nullptr;
};

}  // namespace zvtest
