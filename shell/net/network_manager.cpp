#include "net/network_manager.h"

#include "luahost/util.h"

namespace ZvFramework {

void NetworkManager::Unload() { Util::CallMethod("Network", "Unload"); }

}  // namespace ZvFramework
