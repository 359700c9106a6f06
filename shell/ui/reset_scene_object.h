#pragma once
// Puts a panel back into the state it had when it was created: the configured transforms, canvas
// groups, graphics, components, scene objects and selectable controls are recorded at creation and
// restored by Reset. Parts destroyed in between are skipped.

#include <map>
#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/ui/color.h"

namespace engine {
class CanvasGroup;
class Graphic;
class SceneObject;
class Selectable;
}  // namespace engine

namespace Slots {

struct TransformCache {
  engine::Vector3 LocalPosition;
  engine::Quaternion LocalRotation;
  engine::Vector3 LocalScale;
};

class ResetSceneObject : public engine::Component {
 public:
  // Configured on the template (scene objects stand for their transforms).
  std::vector<engine::SceneObject*> transforms;
  std::vector<engine::CanvasGroup*> canvasGroups;
  std::vector<engine::Graphic*> graphics;
  std::vector<engine::Component*> behaviours;
  std::vector<engine::SceneObject*> sceneObjects;
  std::vector<engine::Selectable*> seletables;

  void OnCreate() override { Record(); }
  // Records the listed parts now (creation does it once; a script that fills the lists later
  // calls it again).
  void Record();
  void Reset();

  template <class K, class V>
  using Cache = std::unique_ptr<std::map<K*, std::pair<engine::Ref<K>, V>>>;
  Cache<engine::SceneObject, TransformCache> transformCaches;
  Cache<engine::CanvasGroup, float> canvasGroupAlphas;
  Cache<engine::Graphic, engine::Color> graphicColors;
  Cache<engine::Component, bool> behaviourEnableFlagCaches;
  Cache<engine::SceneObject, bool> sceneObjectActiveFlagCaches;
  Cache<engine::Selectable, bool> selectableInteractableFlagCaches;
};

}  // namespace Slots
