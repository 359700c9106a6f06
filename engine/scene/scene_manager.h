#pragma once
// The active scene: its root objects and its name. A scene is a template object (see Templates)
// instantiated as the scene's content.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class SceneObject;
class Transform;

class SceneManager {
 public:
  // Replaces the scene at the end of the current frame (after the pending destroys): every root
  // object not kept with DontDestroyOnLoad is destroyed, then the template `templateName` is
  // instantiated as a root. The switch waits for the frame's end so no hook of the frame runs
  // in a half-replaced scene, and so a component may load a scene that destroys its own object.
  // False (with an error, scene unchanged) when the template cannot be loaded.
  static bool LoadScene(std::string_view templateName);
  static const std::string& ActiveSceneName();
  static std::vector<SceneObject*> RootObjects();
  // Raised with the scene's name after a LoadScene has completed.
  static Event<std::string>& sceneLoaded();

  // Frame loop internals.
  static void ProcessPendingLoad();
  static void Reset();
};

namespace detail {
// Sibling list of the root objects, in order.
std::vector<Transform*>& RootTransforms();
}  // namespace detail

}  // namespace engine
