/*
 * Keeps a map from pool name to a weak handle; it owns no pool. SpawnPool adds itself in OnCreate
 * or on renaming and removes itself in OnDestroy. A handle whose pool died without that is erased
 * by Get or Names, or overwritten by Add.
 */
#include "engine/pool/spawn_pools.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/pool/spawn_pool.h"
#include "engine/scene/scene_object.h"

namespace engine {
namespace {

std::map<std::string, Ref<SpawnPool>, std::less<>>& Registry() {
  static std::map<std::string, Ref<SpawnPool>, std::less<>> pools;
  return pools;
}

}  // namespace

bool SpawnPools::Add(SpawnPool& pool) {
  auto& pools = Registry();
  auto it = pools.find(pool.poolName());
  // Only another live pool blocks the name; a dead entry is replaced, and adding the same pool
  // again succeeds.
  if (it != pools.end() && it->second.Get() != nullptr && it->second.Get() != &pool) {
    Log::Error("SpawnPools: a pool named '" + pool.poolName() + "' exists already; give the new pool another name");
    return false;
  }
  pools[pool.poolName()] = &pool;
  return true;
}

void SpawnPools::Remove(SpawnPool& pool) {
  auto& pools = Registry();
  auto it = pools.find(pool.poolName());
  // The identity test keeps a pool that was refused a name from erasing the entry of the pool that
  // holds it.
  if (it != pools.end() && (it->second.Get() == &pool || it->second.Get() == nullptr)) pools.erase(it);
}

SpawnPool* SpawnPools::Create(std::string_view poolName, SceneObject* parent) {
  if (poolName.empty()) {
    Log::Error("SpawnPools::Create: empty pool name; name the pool");
    return nullptr;
  }
  if (Get(poolName) != nullptr) {
    Log::Error("SpawnPools::Create: a pool named '" + std::string(poolName) +
               "' exists already; use Get, or Destroy it first");
    return nullptr;
  }
  // The pool takes its name from its object's ("FishPool" holds the pool "Fish").
  SceneObject* group = SceneObject::Create(std::string(poolName) + "Pool", parent);
  if (group == nullptr) return nullptr;
  return group->AddComponent<SpawnPool>();
}

SpawnPool* SpawnPools::Get(std::string_view poolName) {
  auto& pools = Registry();
  auto it = pools.find(poolName);
  if (it == pools.end()) return nullptr;
  SpawnPool* pool = it->second.Get();
  if (pool == nullptr) pools.erase(it);
  return pool;
}

bool SpawnPools::Destroy(std::string_view poolName) {
  SpawnPool* pool = Get(poolName);
  if (pool == nullptr) return false;
  // Removed now, not in OnDestroy at the end of the frame, so the name is free at once. Clearing
  // the flag keeps OnDestroy from removing it again.
  Remove(*pool);
  pool->m_registered = false;
  Object::Destroy(pool->sceneObject());
  return true;
}

void SpawnPools::DestroyAll() {
  // Names() returns a copy, so Destroy can erase entries during the loop.
  for (const std::string& name : Names()) Destroy(name);
}

std::vector<std::string> SpawnPools::Names() {
  std::vector<std::string> names;
  for (auto it = Registry().begin(); it != Registry().end();) {
    if (it->second.Get() == nullptr) {
      it = Registry().erase(it);
    } else {
      names.push_back(it->first);
      ++it;
    }
  }
  return names;
}

}  // namespace engine
