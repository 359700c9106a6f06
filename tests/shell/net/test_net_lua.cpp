// The network manager's hand-over to Network.OnSocket as the scripts call it.

#include <gtest/gtest.h>

#include "core/facade.h"
#include "core/manager_name.h"
#include "net/network_manager.h"
#include "shell/lua_checks.h"

using namespace ZvFramework;

namespace {

class NetLuaTest : public zvtest::LuaCheckTest {};

TEST_F(NetLuaTest, CallLuaFuncHandsTheEventToNetworkOnSocket) {
  AppFacade::Instance().AddManager<NetworkManager>(ManagerName::Network);
  // The handler writes a missing buffer as 'nil', so the disconnect reads 103:nil.
  ExpectCases(R"(
    got = {}
    Network = {OnSocket = function(code, buffer)
      got[#got + 1] = code .. ':' .. (buffer and buffer:ReadString(5) or 'nil')
    end}
    local net = LuaHelper.GetNetManager()
    local buffer = ByteBuffer()
    buffer:WriteString('hello')
    net:CallLuaFunc(Protocal.Message, ByteBuffer(buffer:ToBytes()))
    net:CallLuaFunc(Protocal.Disconnect, nil)
    check('events in order', table.concat(got, ' '), '104:hello 103:nil')
  )");
}

}  // namespace
