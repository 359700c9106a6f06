/*
 * Holds the scene state and replaces one scene by another in two steps. LoadScene reads the
 * template and parks it; ProcessPendingLoad later destroys the roots that are not kept,
 * instantiates the template and raises sceneLoaded. The root list is shared with the scene object
 * code, which adds and removes entries.
 */
#include "engine/scene/scene_manager.h"

#include <optional>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"

namespace engine {
namespace {

struct SceneState {
  std::string activeName;
  std::optional<TemplateObject> pending;
  std::string pendingName;
  Event<std::string> loaded;
};

SceneState& State() {
  static SceneState state;
  return state;
}

}  // namespace

namespace detail {
std::vector<Transform*>& RootTransforms() {
  static std::vector<Transform*> roots;
  return roots;
}
}  // namespace detail

bool SceneManager::LoadScene(std::string_view templateName) {
  // The template is read now, so a missing scene is reported to the caller and the current
  // scene stays as it is.
  std::optional<TemplateObject> scene = Templates::Load(templateName);
  if (!scene) {
    Log::Error("SceneManager::LoadScene: scene '" + std::string(templateName) +
               "' cannot be loaded; the scene stays '" + State().activeName + "'");
    return false;
  }
  // A second LoadScene before the switch replaces the first request.
  State().pending = std::move(scene);
  State().pendingName = std::string(templateName);
  return true;
}

const std::string& SceneManager::ActiveSceneName() { return State().activeName; }

std::vector<SceneObject*> SceneManager::RootObjects() {
  std::vector<SceneObject*> roots;
  // Builds a separate list, so callers can destroy roots while walking it.
  for (Transform* t : detail::RootTransforms()) roots.push_back(t->sceneObject());
  return roots;
}

Event<std::string>& SceneManager::sceneLoaded() { return State().loaded; }

void SceneManager::ProcessPendingLoad() {
  SceneState& s = State();
  if (!s.pending) return;
  // The request is taken out before any hook runs, so a LoadScene called from a hook or listener
  // stays queued for the next call.
  TemplateObject scene = std::move(*s.pending);
  std::string name = std::move(s.pendingName);
  s.pending.reset();

  // Handles, because destroying one root can run hooks that destroy another.
  std::vector<Ref<SceneObject>> doomed;
  for (SceneObject* root : RootObjects()) {
    if (!root->IsKeptAcrossScenes()) doomed.emplace_back(root);
  }
  for (const auto& ref : doomed) Object::DestroyImmediate(ref.Get());
  // Set before instantiation, so hooks of the new objects already see the new scene's name.
  s.activeName = name;
  try {
    scene.Instantiate();
  } catch (const std::exception& e) {
    // After a failed instantiation the new name stays and sceneLoaded is still raised.
    Log::Exception(std::string("SceneManager::LoadScene: ") + e.what());
  }
  s.loaded.Invoke(name);
}

void SceneManager::Reset() {
  SceneState& s = State();
  s.activeName.clear();
  s.pending.reset();
  s.pendingName.clear();
  s.loaded.Clear();
}

}  // namespace engine
