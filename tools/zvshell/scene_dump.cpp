/*
 * Walks the live scene from its root objects down and turns it into nested JSON. Scene() picks the
 * roots, Object() describes one object and calls itself for the children, and Component() adds the
 * fields that fit a component's real type. Nothing is cached, so a dump shows the state at the
 * moment of the call.
 */
#include "scene_dump.h"

#include "engine/scene/component.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "text_file.h"

namespace zvshell {

namespace {

using nlohmann::json;

// "engine::Text" → "Text"; "ZvFramework::LuaBehaviour" → "LuaBehaviour".
std::string ShortType(const std::string& type) {
  const auto at = type.rfind("::");
  return at == std::string::npos ? type : type.substr(at + 2);
}

// The casts are separate tests, not a chain, so a component that matches several types gets the
// fields of all of them. Text and InputField share the key "text"; if both matched, the input
// field's value would stay.
json Component(const engine::Component& component) {
  json out = {{"type", ShortType(component.TypeName())}, {"enabled", component.enabled()}};
  if (const auto* text = dynamic_cast<const engine::Text*>(&component)) out["text"] = text->text();
  if (const auto* input = dynamic_cast<const engine::InputField*>(&component)) out["text"] = input->text();
  if (const auto* selectable = dynamic_cast<const engine::Selectable*>(&component))
    out["interactable"] = selectable->interactable();
  if (const auto* toggle = dynamic_cast<const engine::Toggle*>(&component)) out["isOn"] = toggle->isOn();
  if (const auto* slider = dynamic_cast<const engine::Slider*>(&component)) out["value"] = slider->value();
  if (const auto* rect = dynamic_cast<const engine::RectTransform*>(&component)) {
    const auto position = rect->anchoredPosition();
    const auto size = rect->sizeDelta();
    out["anchoredPosition"] = {position.x, position.y};
    out["sizeDelta"] = {size.x, size.y};
  }
  return out;
}

}  // namespace

// Inactive objects are included and told apart by the two active flags. The position is local, so
// a child's numbers are relative to its parent.
json SceneDump::Object(const engine::SceneObject& object) {
  const auto position = object.transform().GetLocalPosition();
  json out = {{"name", object.GetName()},
              {"active", object.activeSelf()},
              {"activeInHierarchy", object.activeInHierarchy()},
              {"position", {position.x, position.y, position.z}}};
  json components = json::array();
  // Empty slots are skipped, so the array can be shorter than componentCount().
  for (int i = 0; i < object.componentCount(); ++i)
    if (const engine::Component* component = object.GetComponentAt(i)) components.push_back(Component(*component));
  out["components"] = std::move(components);
  json children = json::array();
  const engine::Transform& transform = object.transform();
  // The tree is followed through transforms, and a child without a scene object is left out
  // together with everything below it.
  for (int i = 0; i < transform.childCount(); ++i)
    if (const engine::Transform* child = transform.GetChild(i); child != nullptr && child->sceneObject() != nullptr)
      children.push_back(Object(*child->sceneObject()));
  out["children"] = std::move(children);
  return out;
}

json SceneDump::Scene() {
  json objects = json::array();
  // Finding the prefix at 0 means the name starts with it: "zvshell progress" is skipped, while
  // "my zvshell box" gives npos and stays. Only roots are filtered this way.
  for (const engine::SceneObject* root : engine::SceneManager::RootObjects())
    // The player's own helper objects ("zvshell progress", …) are not the game's.
    if (root != nullptr && !root->IsDestroyed() && root->GetName().rfind("zvshell ", 0) != 0)
      objects.push_back(Object(*root));
  return {{"scene", engine::SceneManager::ActiveSceneName()}, {"objects", std::move(objects)}};
}

bool SceneDump::Write(const std::string& path, std::string& error) {
  return WriteTextFile(path, Scene().dump(2) + "\n", error);
}

}  // namespace zvshell
