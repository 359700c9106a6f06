#pragma once
// SpawnPool: a named set of prefab pools on one scene object (the pool's "group": despawned
// instances are parked under it, inactive). Spawning by template makes a prefab pool for it on
// first use. Pools register by name with SpawnPools when created; register the component as
// "SpawnPool".
//
// Components of an instance that implement ISpawnHandler hear when it is spawned (after it is
// active) and despawned (before it is switched off).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/pool/prefab_pool.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"

namespace engine {

class PrefabPool;
class SpawnPool;
class SceneObject;
class TemplateAsset;
class TemplateObject;

class ISpawnHandler {
 public:
  virtual ~ISpawnHandler() = default;
  virtual void OnSpawned(SpawnPool& pool) = 0;
  virtual void OnDespawned(SpawnPool& pool) = 0;
};

class SpawnPool : public Component {
 public:
  ~SpawnPool() override;

  const std::string& poolName() const { return m_poolName; }
  // Registers under the new name (refused, with an error, when a live pool has it).
  void SetPoolName(std::string name);
  // Keep despawned instances where they are instead of moving them under the pool.
  bool dontReparent = false;

  // Takes the prefab pool in, preloads it and returns it; null (with an error) when a prefab
  // pool of that name is already here.
  PrefabPool* CreatePrefabPool(std::unique_ptr<PrefabPool> pool);
  PrefabPool* GetPrefabPool(std::string_view prefabName) const;
  PrefabPool* GetPrefabPool(const TemplateAsset* prefab) const;
  std::vector<PrefabPool*> prefabPools() const;

  // An instance under `parent` (the pool's object when null), active, keeping the template's
  // local placement. Null when the limit is reached or the template does not instantiate.
  SceneObject* Spawn(TemplateAsset* prefab, SceneObject* parent = nullptr);
  SceneObject* Spawn(const TemplateObject& prefab, SceneObject* parent = nullptr);
  // By prefab pool name; null (with an error) when there is no such prefab pool.
  SceneObject* Spawn(std::string_view prefabName, SceneObject* parent = nullptr);
  // The same, then placed at a world position and rotation.
  SceneObject* Spawn(TemplateAsset* prefab, const Vector3& position, const Quaternion& rotation,
                     SceneObject* parent = nullptr);

  // False (with an error) for an object this pool did not spawn or has despawned already.
  bool Despawn(SceneObject* instance);
  // Despawns after `seconds` of scaled time (if it is still spawned then).
  void Despawn(SceneObject* instance, double seconds);
  void DespawnAll();
  bool IsSpawned(const SceneObject* instance) const;
  // Spawned instances over all prefab pools.
  int Count() const;

  void OnCreate() override;
  void OnDestroy() override;
  // Fields: "poolName" (default: the object's name without a trailing "Pool"), "dontReparent",
  // "prefabPools": [{"template": name of a package template, "preloadAmount", "limitInstances",
  // "limitAmount", "limitFIFO", "cullDespawned", "cullAbove", "cullDelay", "cullMaxPerPass"}].
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  friend class PrefabPool;
  friend class SpawnPools;
  void StartCulling(PrefabPool& pool);
  void BroadcastSpawned(SceneObject& instance, bool spawned);

  std::string m_poolName;
  bool m_created = false;
  bool m_registered = false;
  std::vector<std::unique_ptr<PrefabPool>> m_prefabPools;
  std::vector<std::unique_ptr<PrefabPool>> m_pendingFromFields;
};

}  // namespace engine
