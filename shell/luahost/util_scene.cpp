// Util's scene-object helpers: components by class, layers, rectangle height, the GM panel and
// the guide and fish-shade entry points.

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/text/composite_format.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "luahost/guide_mask_hook.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace {

// "engine::Button" and "ZvFramework::LuaBehaviour" answer to "Button" and "LuaBehaviour".
bool IsClassNamed(const engine::Component& component, const std::string& typeName) {
  // The part after the last "::" must equal typeName exactly, so "a::b::Button" matches "Button".
  // A qualified typeName matches nothing, because the compared part holds no "::".
  const std::string full = component.TypeName();
  const auto colon = full.rfind("::");
  return (colon == std::string::npos ? full : full.substr(colon + 2)) == typeName;
}

// Sets the parent first, then recurses into each direct child, so the recursion goes as deep as
// the hierarchy. Util::SetLayer lets only layers 0 to 31 get here.
void SetLayerTree(engine::SceneObject& go, int layer) {
  go.SetLayer(layer);
  for (int i = 0; i < go.transform().childCount(); ++i) SetLayerTree(*go.transform().GetChild(i)->sceneObject(), layer);
}

// The guide masks take the image of `target` and the canvas of `canvas`.
bool GuideInputsPresent(engine::SceneObject* target, engine::SceneObject* canvas) {
  // The null checks must stay ahead of the GetComponent calls, which go through both pointers.
  return target != nullptr && canvas != nullptr && target->GetComponent<engine::Image>() != nullptr &&
         canvas->GetComponent<engine::Canvas>() != nullptr;
}

// Reached when the hook is unset or has returned false. The first error is logged either way, the
// second only while no round hook is set.
void ReportMissingGuideMask(const std::string& prefix, const char* operation) {
  engine::Log::Error(prefix + "::GuideHighlightMask is null");
  if (GuideMaskHooks::round()) return;  // the mask exists; this object just has none
  engine::Log::Error(std::string("Util.") + operation +
                     ": the guide highlight mask component does not exist in this player yet; the guide is not shown");
}

}  // namespace

// Returns the first match in the order GetComponents lists them. Null means either that Child
// found no object or that no component has the name; the caller cannot tell which.
engine::Component* Util::Get(engine::SceneObject* go, const std::string& subnode, const std::string& typeName) {
  engine::SceneObject* target = Child(go, subnode);
  if (target == nullptr) return nullptr;
  for (engine::Component* component : target->GetComponents<engine::Component>())
    if (IsClassNamed(*component, typeName)) return component;
  return nullptr;
}

engine::Component* Util::Get(engine::Component* go, const std::string& subnode, const std::string& typeName) {
  return go != nullptr ? Get(go->sceneObject(), subnode, typeName) : nullptr;
}

// Replaces rather than stacks: components that answer to typeName are destroyed before the new one
// is created. Returns null for a null object or an unregistered name.
engine::Component* Util::Add(engine::SceneObject* go, const std::string& typeName) {
  if (go == nullptr) return nullptr;
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Instance();
  // Checked before the destroy loop, so an unknown name leaves the object's present components
  // alone.
  if (!registry.Has(typeName)) {
    engine::Log::Error("Util.Add: no component type is registered as '" + typeName +
                       "'; register it with the ComponentRegistry first");
    return nullptr;
  }
  for (engine::Component* old : go->GetComponents<engine::Component>())
    if (IsClassNamed(*old, typeName)) engine::Object::Destroy(old);
  return registry.Create(typeName, *go);
}

// A layer such as 32 is handed to the root alone and the children are not visited; 0 to 31 goes to
// the whole tree.
void Util::SetLayer(engine::SceneObject* go, int layer) {
  if (go == nullptr) return;
  if (layer < 0 || layer > 31) {
    go->SetLayer(layer);  // refused with one error for the whole tree
    return;
  }
  SetLayerTree(*go, layer);
}

// A null object reads as 0, the same answer as an object on layer 0.
int Util::GetLayer(const engine::SceneObject* go) { return go != nullptr ? go->layer() : 0; }

// The height is logged before the null check, so a call without an object still leaves a log line.
void Util::SetRectTransformHeight(engine::SceneObject* go, float hight) {
  engine::Log::Info(engine::Format("hight{0}", hight));
  if (go == nullptr) return;
  auto* rect = go->GetComponent<engine::RectTransform>();
  if (rect == nullptr) {
    engine::Log::Error("Util.SetRectTransformHeight: '" + go->GetName() + "' has no RectTransform; add one first");
    return;
  }
  rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, hight);
}

// The object outlives scene changes, so the search in OnFrame can go on until a scene brings the
// canvas.
void GMEasterEgg::OnCreate() { sceneObject()->DontDestroyOnLoad(); }

// Searches on each frame until the panel turns up, then activates it and disables this component.
void GMEasterEgg::OnFrame() {
  if (m_found) return;
  // The panel waits inactive until it is found, so it is looked up below the canvas (children
  // are found whether active or not) rather than by an active-only path search.
  for (engine::SceneObject* root : engine::SceneManager::RootObjects()) {
    // Moves on instead of returning, so a second root of the same name is still tried when the
    // first lacks the panel.
    if (root == nullptr || root->GetName() != kCanvasName) continue;
    engine::Transform* panel = root->transform().Find(kPanelPath);
    if (panel == nullptr) continue;
    panel->sceneObject()->SetActive(true);
    m_found = true;
    // Stops the frame calls; m_found also keeps the search from running again if the component is
    // re-enabled.
    SetEnabled(false);
    return;
  }
}

// Repeated calls return the component already there, so an object does not gather several
// searchers through this method.
GMEasterEgg* Util::AddGMEasterEgg(engine::SceneObject* go) {
  if (go == nullptr) return nullptr;
  if (auto* existing = go->GetComponent<GMEasterEgg>()) return existing;
  return go->AddComponent<GMEasterEgg>();
}

// Only target and canvas are checked here; go reaches the hook as given, even when null.
void Util::SetGuideUI(engine::SceneObject* go, engine::SceneObject* target, engine::SceneObject* canvas, float cen,
                      float cen2, float silder) {
  if (!GuideInputsPresent(target, canvas)) {
    engine::Log::Error("GuideErrror::target || canvas is null");
    return;
  }
  // The hook is tested before it is called because it may be unset. A true result ends the call;
  // false falls through to the error report.
  if (GuideMaskHooks::round() && GuideMaskHooks::round()(go, target, canvas, cen, cen2, silder)) return;
  ReportMissingGuideMask("GuideErrror", "SetGuideUI");
}

// Follows the same steps as SetGuideUI with the square hook, which takes no centre or slider
// values.
void Util::SetSquareGuideUI(engine::SceneObject* go, engine::SceneObject* target, engine::SceneObject* canvas) {
  if (!GuideInputsPresent(target, canvas)) {
    engine::Log::Error("MatchGuideErrror::target || canvas is null");
    return;
  }
  if (GuideMaskHooks::square() && GuideMaskHooks::square()(go, target, canvas)) return;
  ReportMissingGuideMask("MatchGuideErrror", "SetSquareGuideUI");
}

engine::SceneObject* Util::AddFinshShade(engine::Image* fish, engine::SceneObject* parent, float offset, float alpha) {
  if (parent == nullptr) return nullptr;
  // Only direct children are searched, and before fish is checked, so an existing "shade" is
  // returned even when fish is null.
  for (int i = 0; i < parent->transform().childCount(); ++i) {
    engine::SceneObject* child = parent->transform().GetChild(i)->sceneObject();
    if (child->GetName() == "shade") return child;
  }
  if (fish == nullptr) return nullptr;
  engine::Log::Error(
      "Util.AddFinshShade: the fish shade component does not exist in this player yet; no shadow is made for '" +
      fish->GetName() + "'");
  return nullptr;
}

}  // namespace ZvFramework
