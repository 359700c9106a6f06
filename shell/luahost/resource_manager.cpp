#include "luahost/resource_manager.h"

#include "diag/zv_debug.h"

namespace ZvFramework {

void ResourceManager::InitStartUp() {
  ZvGame::ZvDebug::RLog("ab", "ResourceManager.InitStartUp: no bundle manifest opened (bundles are not supported by this player yet)");
}

void ResourceManager::UpdateMainifest() {
  ZvGame::ZvDebug::RLog("ab", "ResourceManager.UpdateMainifest: no bundle manifest opened (bundles are not supported by this player yet)");
}

}  // namespace ZvFramework
