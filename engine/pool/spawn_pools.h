#pragma once
// SpawnPools: every live spawn pool by name. Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;
class SpawnPool;

class SpawnPools {
 public:
  // A new scene object poolName + "Pool" (under `parent`, or a root) carrying a SpawnPool of
  // that name. Null, with an error, for an empty name or one a live pool already has.
  static SpawnPool* Create(std::string_view poolName, SceneObject* parent = nullptr);
  static SpawnPool* Get(std::string_view poolName);
  static bool Contains(std::string_view poolName) { return Get(poolName) != nullptr; }
  // Unregisters the pool at once and destroys its object at the end of the frame (its
  // instances, spawned or not, with it). False when there is no such pool.
  static bool Destroy(std::string_view poolName);
  static void DestroyAll();
  static std::vector<std::string> Names();

 private:
  friend class SpawnPool;
  static bool Add(SpawnPool& pool);
  static void Remove(SpawnPool& pool);
};

}  // namespace engine
