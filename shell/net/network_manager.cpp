#include "net/network_manager.h"

#include "luahost/util.h"

namespace ZvFramework {

void NetworkManager::Unload() { Util::CallLuaMethod("Network", "Unload", false); }

}  // namespace ZvFramework
