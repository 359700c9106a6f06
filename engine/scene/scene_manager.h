#pragma once
// The active scene: its root objects and its name. A scene is a template object (see Templates)
// instantiated as the scene's content.
//
// The package may list its scenes in "templates/scenes.json":
//   {"scenes": ["AppMain", "Loading", "FishPaths"]}
// A scene's build index is its place in that list (from 0). Scenes load by name (any template)
// or by build index (listed scenes only). A background load reads the template at the end of
// the frame that started it and then waits, at progress 0.9, until its allowSceneActivation is
// set; the switch happens at the end of the next frame that finds it allowed:
//
//   auto operation = engine::SceneManager::LoadSceneAsync(2);
//   operation->SetAllowSceneActivation(false);
//   ...
//   operation->SetAllowSceneActivation(true);
//   co_await operation;                       // an IsDone object: the scene is active now

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class SceneObject;
class TemplateObject;
class Transform;

// One background scene load. Shared by the caller and the scene manager, which drops it once
// it has ended.
class SceneLoadOperation {
 public:
  static constexpr float ReadProgress = 0.9f;

  // 0 until the template is read, ReadProgress while the activation waits, 1 once active.
  float progress() const { return m_progress; }
  // The scene is active, or the load failed (error() then says why).
  bool isDone() const { return m_done; }
  bool IsDone() const { return m_done; }
  bool allowSceneActivation() const { return m_allowActivation; }
  void SetAllowSceneActivation(bool allow) { m_allowActivation = allow; }
  const std::string& sceneName() const { return m_sceneName; }
  // -1 for a scene that is not in the package's list.
  int buildIndex() const { return m_buildIndex; }
  // Empty unless the load failed.
  const std::string& error() const { return m_error; }

 private:
  friend class SceneManager;
  std::string m_sceneName;
  int m_buildIndex = -1;
  float m_progress = 0;
  bool m_done = false;
  bool m_allowActivation = true;
  std::string m_error;
  std::shared_ptr<TemplateObject> m_scene;  // set once read
};

class SceneManager {
 public:
  static constexpr const char* ScenesFile = "scenes.json";

  // Replaces the scene at the end of the current frame (after the pending destroys): every root
  // object not kept with DontDestroyOnLoad is destroyed, then the template `templateName` is
  // instantiated as a root. The switch waits for the frame's end so no hook of the frame runs
  // in a half-replaced scene, and so a component may load a scene that destroys its own object.
  // False (with an error, scene unchanged) when the template cannot be loaded.
  static bool LoadScene(std::string_view templateName);
  // The scene at `buildIndex` of the package's list; false (with an error) outside the list.
  static bool LoadScene(int buildIndex);
  // A background load (see above). Null, with an error logged, for a scene that does not exist
  // or an index outside the list.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view templateName);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);

  // Drops a background load that has not activated: it ends with an error and activates never,
  // and the loads behind it no longer wait for it. For an owner that goes away while it holds
  // its load back; nothing happens for a load that has ended.
  static void AbandonSceneLoad(const std::shared_ptr<SceneLoadOperation>& operation);

  static const std::string& ActiveSceneName();
  // The active scene's build index, -1 when it is not in the package's list.
  static int ActiveSceneBuildIndex();
  static std::vector<SceneObject*> RootObjects();
  // Raised with the scene's name after a scene has been switched to (by either kind of load).
  static Event<std::string>& sceneLoaded();

  // The package's scene list, read once per package directory; empty when the package has no
  // list. An invalid list is reported once and counts as empty.
  static const std::vector<std::string>& ScenesInBuild();
  static int sceneCountInBuildSettings() { return static_cast<int>(ScenesInBuild().size()); }
  // -1 when `name` is not listed.
  static int BuildIndexOf(std::string_view name);
  // The list in `json` (the file's text); nullopt with `error` set when it has the wrong shape.
  static std::optional<std::vector<std::string>> ParseSceneList(std::string_view json, std::string* error = nullptr);

  // Frame loop internals.
  static void ProcessPendingLoad();
  static void Reset();
};

namespace detail {
// Sibling list of the root objects, in order.
std::vector<Transform*>& RootTransforms();
}  // namespace detail

}  // namespace engine
