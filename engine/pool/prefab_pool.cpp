/*
 * Holds the instances of one template in two lists of weak handles, spawned and despawned, and
 * moves them between the two. SpawnInstance reuses the front of the despawned list or makes an
 * instance through SpawnNew; DespawnInstance moves it back and lets Park switch it off. Counts and
 * lookups go through Purge, so destroyed instances drop out of both lists. The owning SpawnPool
 * must set m_spawnPool before Preload, which does nothing without it, and also times the calls of
 * CullPass.
 */
#include "engine/pool/prefab_pool.h"

#include <cstdio>
#include <exception>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/pool/spawn_pool.h"
#include "engine/scene/scene_object.h"

namespace engine {

PrefabPool::PrefabPool(TemplateAsset* prefab)
    : Object(prefab != nullptr ? prefab->GetName() : std::string()), m_asset(prefab) {}

// The base is initialised before m_template, so the name is read before the template is moved
// from.
PrefabPool::PrefabPool(TemplateObject prefab) : Object(prefab.name()), m_template(std::move(prefab)) {}

PrefabPool::~PrefabPool() = default;

void PrefabPool::SetName(std::string name) {
  if (TemplateAsset* asset = m_asset.Get()) asset->SetName(name);
  Object::SetName(std::move(name));
}

// Const because the queries call it, hence the mutable lists. The null test must come first, since
// r-> on a dead handle dereferences null.
void PrefabPool::Purge() const {
  auto dead = [](const Ref<SceneObject>& r) { return r.Get() == nullptr || r->IsInDestroyedSubtree(); };
  std::erase_if(m_spawned, dead);
  std::erase_if(m_despawned, dead);
}

std::vector<SceneObject*> PrefabPool::spawned() const {
  Purge();
  std::vector<SceneObject*> out;
  for (const auto& r : m_spawned) out.push_back(r.Get());
  return out;
}

std::vector<SceneObject*> PrefabPool::despawned() const {
  Purge();
  std::vector<SceneObject*> out;
  for (const auto& r : m_despawned) out.push_back(r.Get());
  return out;
}

int PrefabPool::totalCount() const {
  Purge();
  return static_cast<int>(m_spawned.size() + m_despawned.size());
}

bool PrefabPool::IsSpawned(const SceneObject* instance) const {
  Purge();
  for (const auto& r : m_spawned) {
    if (r.Get() == instance) return true;
  }
  return false;
}

bool PrefabPool::Contains(const SceneObject* instance) const {
  if (IsSpawned(instance)) return true;
  for (const auto& r : m_despawned) {
    if (r.Get() == instance) return true;
  }
  return false;
}

SceneObject* PrefabPool::SpawnNew(SceneObject* parent) {
  // Counts live instances, so numbers can recur: with three alive the next is "Fish004", and once
  // one of those four is gone the next is "Fish004" again. Do not use the names as keys.
  const int number = totalCount() + 1;
  SceneObject* instance = nullptr;
  try {
    if (m_template) {
      instance = m_template->Instantiate(parent);
    } else if (TemplateAsset* asset = m_asset.Get()) {
      instance = asset->Instantiate(parent);
    } else {
      Log::Error("PrefabPool '" + GetName() +
                 "': its template asset is gone (its bundle was unloaded); load the "
                 "bundle again and make a new prefab pool");
      return nullptr;
    }
  } catch (const std::exception& e) {
    Log::Error("PrefabPool '" + GetName() + "': the template does not instantiate: " + e.what());
    return nullptr;
  }
  if (instance == nullptr) return nullptr;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%03d", number);
  instance->SetName(GetName() + suffix);
  return instance;
}

SceneObject* PrefabPool::SpawnInstance(SceneObject* parent) {
  Purge();
  SpawnPool* pool = m_spawnPool;
  SceneObject* target = parent != nullptr ? parent : (pool != nullptr ? pool->sceneObject() : nullptr);
  // At the cap with FIFO: the oldest spawned instance is taken back and handed out again.
  if (limitInstances && limitFIFO && static_cast<int>(m_spawned.size()) >= limitAmount && !m_spawned.empty()) {
    // Despawning through the owner lets the OnDespawned handlers run, and they may destroy the
    // instance. The handle and the second Purge cover that; with nothing left to reuse, a new
    // instance is made below.
    Ref<SceneObject> oldest = m_spawned.front();
    if (pool != nullptr) {
      pool->Despawn(oldest.Get());
    } else {
      DespawnInstance(*oldest);
    }
    Purge();
  }
  if (m_despawned.empty()) {
    // The despawned list is empty here, so the total is the spawned count. Reuse does not raise
    // the total and skips this check.
    if (limitInstances && totalCount() >= limitAmount) {
      Log::Warning("PrefabPool '" + GetName() + "': the limit of " + std::to_string(limitAmount) +
                   " instances is reached; despawn one first, raise limitAmount or turn on limitFIFO");
      return nullptr;
    }
    SceneObject* created = SpawnNew(target);
    if (created == nullptr) return nullptr;
    m_spawned.emplace_back(created);
    return created;
  }
  Ref<SceneObject> instance = m_despawned.front();
  m_despawned.erase(m_despawned.begin());
  m_spawned.push_back(instance);
  if (target != nullptr && instance->parent() != target) instance->transform().SetParent(&target->transform(), false);
  instance->SetActive(true);
  // Read through the handle, so an instance destroyed while it is switched on comes back as null.
  return instance.Get();
}

void PrefabPool::Park(SceneObject& instance) {
  instance.SetActive(false);
  SpawnPool* pool = m_spawnPool;
  if (pool != nullptr && !pool->dontReparent && instance.parent() != pool->sceneObject()) {
    instance.transform().SetParent(&pool->sceneObject()->transform(), false);
  }
}

bool PrefabPool::DespawnInstance(SceneObject& instance) {
  Purge();
  auto it =
      std::find_if(m_spawned.begin(), m_spawned.end(), [&](const Ref<SceneObject>& r) { return r.Get() == &instance; });
  if (it == m_spawned.end()) return false;
  Ref<SceneObject> ref = *it;
  m_spawned.erase(it);
  m_despawned.push_back(ref);
  if (ref.Get() != nullptr) Park(*ref);
  return true;
}

void PrefabPool::Preload() {
  SpawnPool* pool = m_spawnPool;
  if (pool == nullptr) return;
  while (totalCount() < preloadAmount) {
    if (limitInstances && totalCount() >= limitAmount) break;
    SceneObject* instance = SpawnNew(pool->sceneObject());
    // Without this break a template that keeps failing would loop forever, as the count never
    // reaches preloadAmount.
    if (instance == nullptr) break;
    m_despawned.emplace_back(instance);
    Park(*instance);
  }
}

// With cullAbove 50, cullMaxPerPass 5 and 58 instances, 20 of them despawned, the first pass
// leaves 53 and returns true, the second leaves 50 and returns false. Spawned instances are not
// touched, so it also returns false once the despawned list is empty.
bool PrefabPool::CullPass() {
  Purge();
  int removed = 0;
  while (totalCount() > cullAbove && !m_despawned.empty() && removed < cullMaxPerPass) {
    Ref<SceneObject> victim = m_despawned.front();
    // Dropped by hand, since Destroy only queues the destruction and the count must fall now.
    m_despawned.erase(m_despawned.begin());
    Object::Destroy(victim.Get());
    ++removed;
  }
  return totalCount() > cullAbove && !m_despawned.empty();
}

void PrefabPool::DestroyInstances() {
  Purge();
  for (const auto& r : m_spawned) Object::Destroy(r.Get());
  for (const auto& r : m_despawned) Object::Destroy(r.Get());
  m_spawned.clear();
  m_despawned.clear();
}

}  // namespace engine
