// Util's spawn pools: thin calls over engine::SpawnPools.

#include "engine/core/log.h"
#include "engine/pool/prefab_pool.h"
#include "engine/pool/spawn_pool.h"
#include "engine/pool/spawn_pools.h"
#include "luahost/util.h"

namespace ZvFramework {

// True means that a new pool exists and has accepted its prefab entry. A name already in use
// returns false and leaves that pool untouched, whatever the other arguments are.
bool Util::CreatePool(const std::string& poolName, engine::SceneObject* parent, engine::TemplateAsset* templ,
                      int amount) {
  if (engine::SpawnPools::Get(poolName) != nullptr) return false;
  if (templ == nullptr) {
    engine::Log::Error("Util.CreatePool: no template for pool '" + poolName + "'; load the template asset first");
    return false;
  }
  engine::SpawnPool* pool = engine::SpawnPools::Create(poolName, parent);
  if (pool == nullptr) return false;
  // Parked out of sight.
  pool->transform().SetLocalPosition(engine::Vector3(10000.0f, 10000.0f, 0.0f));

  // The entry is filled in completely before its ownership moves to the pool; the local pointer is
  // null afterwards.
  auto entry = std::make_unique<engine::PrefabPool>(templ);
  entry->SetName(poolName);
  entry->preloadAmount = 0;
  entry->cullDespawned = true;
  // The amount is a culling threshold, not a number of instances to make up front, as the preload
  // count stays 0.
  entry->cullAbove = amount;
  entry->cullDelay = 1.0;
  return pool->CreatePrefabPool(std::move(entry)) != nullptr;
}

engine::SpawnPool* Util::GetPool(const std::string& poolName) { return engine::SpawnPools::Get(poolName); }

void Util::ClearPool(const std::string& poolName) {
  // An empty name is ignored instead of being passed on.
  if (!poolName.empty()) engine::SpawnPools::Destroy(poolName);
}

void Util::ClearPoolAll() { engine::SpawnPools::DestroyAll(); }

}  // namespace ZvFramework
