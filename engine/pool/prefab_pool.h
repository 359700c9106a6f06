#pragma once
// PrefabPool: the instances of one template inside a spawn pool. Spawning hands out a despawned
// instance when there is one, else makes a new one; despawning parks the instance again
// (inactive, under the pool's object). The settings are plain fields, read when they apply:
//   preloadAmount   instances made (despawned) when the prefab pool joins its spawn pool
//   limitInstances  cap the instances at limitAmount; at the cap a spawn fails (null), or,
//                   with limitFIFO, takes back the oldest spawned instance and hands it out
//   cullDespawned   destroy despawned instances while there are more than cullAbove in all,
//                   checked cullDelay seconds after a despawn goes above it and every
//                   cullDelay seconds after that, at most cullMaxPerPass per check

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/scene/template_object.h"

namespace engine {

class SceneObject;
class SpawnPool;

class PrefabPool : public Object {
 public:
  explicit PrefabPool(TemplateAsset* prefab);
  explicit PrefabPool(TemplateObject prefab);
  ~PrefabPool() override;

  int preloadAmount = 0;
  bool limitInstances = false;
  int limitAmount = 100;
  bool limitFIFO = false;
  bool cullDespawned = false;
  int cullAbove = 50;
  double cullDelay = 60.0;
  int cullMaxPerPass = 5;

  // The template's name, and the stem of the instances' names ("Fish" makes "Fish001", ...).
  // Renaming renames the template asset too.
  const std::string& prefabName() const { return GetName(); }
  void SetName(std::string name) override;
  TemplateAsset* prefabAsset() const { return m_asset.Get(); }
  bool UsesAsset(const TemplateAsset* asset) const { return asset != nullptr && m_asset.Get() == asset; }
  SpawnPool* spawnPool() const { return m_spawnPool; }

  std::vector<SceneObject*> spawned() const;
  std::vector<SceneObject*> despawned() const;
  int totalCount() const;
  bool IsSpawned(const SceneObject* instance) const;
  bool Contains(const SceneObject* instance) const;

 private:
  friend class SpawnPool;

  // Null, with an error, when the limit is reached or the template cannot be instantiated.
  SceneObject* SpawnInstance(SceneObject* parent);
  SceneObject* SpawnNew(SceneObject* parent);
  void Park(SceneObject& instance);
  bool DespawnInstance(SceneObject& instance);
  void Preload();
  // One culling pass; true when more culling may be needed later.
  bool CullPass();
  void DestroyInstances();
  void Purge() const;

  Ref<TemplateAsset> m_asset;
  std::optional<TemplateObject> m_template;
  SpawnPool* m_spawnPool = nullptr;
  mutable std::vector<Ref<SceneObject>> m_spawned;  // oldest first
  mutable std::vector<Ref<SceneObject>> m_despawned;
  bool m_culling = false;
};

}  // namespace engine
