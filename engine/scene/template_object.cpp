/*
 * Turns JSON text into trees of live scene objects in two stages: Parse checks the shape of the
 * tree and keeps the JSON, and Instantiate builds a fresh set of objects from it on each call. A
 * TemplateObject comes into being only after Validate has passed, so FindUnknownTypes and Build
 * read "name" and "type" without checking them again. Instantiate looks up component types first,
 * builds under an inactive root and activates it last. Templates maps names to files in the
 * package's templates folder; its Load and Exists check a name before using it as a path.
 */
#include "engine/scene/template_object.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/physics/layer_mask.h"
#include "engine/runtime/application.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"

namespace engine {
namespace {

using nlohmann::json;

// Exactly three numbers, integers or floats: [0, 1.5, 2] passes, [0, 1] does not.
bool IsVector3(const json& value) {
  if (!value.is_array() || value.size() != 3) return false;
  for (const auto& v : value) {
    if (!v.is_number()) return false;
  }
  return true;
}

// Expects a value that IsVector3 has accepted; the indexing here checks nothing.
Vector3 ToVector3(const json& value) { return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()}; }

// Checks the shape of one node and its subtree; `where` names the node for the message.
bool Validate(const json& node, const std::string& where, std::string& error) {
  if (!node.is_object()) {
    error = where + ": a template object must be a JSON object";
    return false;
  }
  // The first problem found ends the check, and `error` is left untouched on success. Parse relies
  // on that, because it takes a non-empty message as the sign of failure.
  auto name = node.find("name");
  if (name == node.end() || !name->is_string()) {
    error = where + ": \"name\" is missing or not a string";
    return false;
  }
  auto active = node.find("active");
  if (active != node.end() && !active->is_boolean()) {
    error = where + ": \"active\" must be true or false";
    return false;
  }
  if (auto tag = node.find("tag"); tag != node.end() && !tag->is_string()) {
    error = where + ": \"tag\" must be a string";
    return false;
  }
  if (auto layer = node.find("layer"); layer != node.end()) {
    // A float such as 3.0 is not an integer to the JSON library and is refused. A string passes
    // when NameToLayer gives a non-negative number for it.
    const bool ok = (layer->is_number_integer() && layer->get<int>() >= 0 && layer->get<int>() <= 31) ||
                    (layer->is_string() && LayerMask::NameToLayer(layer->get<std::string>()) >= 0);
    if (!ok) {
      error = where + ": \"layer\" must be a layer number 0..31 or a layer's name";
      return false;
    }
  }
  for (const char* key : {"position", "rotation", "scale"}) {
    auto it = node.find(key);
    if (it != node.end() && !IsVector3(*it)) {
      error = where + ": \"" + key + "\" must be an array of three numbers";
      return false;
    }
  }
  if (auto components = node.find("components"); components != node.end()) {
    if (!components->is_array()) {
      error = where + ": \"components\" must be an array";
      return false;
    }
    for (size_t i = 0; i < components->size(); ++i) {
      const json& c = (*components)[i];
      // Paths grow with the nesting: the second component of the root's first child is reported as
      // "template.children[0].components[1]".
      const std::string at = where + ".components[" + std::to_string(i) + "]";
      // The order of the tests matters: operator[] on a const JSON object requires the key to
      // exist, so contains has to come first.
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        error = at + ": a component needs a \"type\" string";
        return false;
      }
      if (c.contains("fields") && !c["fields"].is_object()) {
        error = at + ": \"fields\" must be a JSON object";
        return false;
      }
    }
  }
  if (auto children = node.find("children"); children != node.end()) {
    if (!children->is_array()) {
      error = where + ": \"children\" must be an array";
      return false;
    }
    for (size_t i = 0; i < children->size(); ++i) {
      if (!Validate((*children)[i], where + ".children[" + std::to_string(i) + "]", error)) return false;
    }
  }
  return true;
}

// Gathers every unregistered type instead of stopping at the first, so one exception can report
// them all. A type used twice is listed twice.
void FindUnknownTypes(const json& node, std::vector<std::string>& unknown) {
  if (auto components = node.find("components"); components != node.end()) {
    for (const auto& c : *components) {
      const std::string type = c["type"].get<std::string>();
      if (!ComponentRegistry::Instance().Has(type)) unknown.push_back(type);
    }
  }
  if (auto children = node.find("children"); children != node.end()) {
    for (const auto& child : *children) FindUnknownTypes(child, unknown);
  }
}

// Builds `node` under `parent`. The caller keeps the template's root inactive meanwhile, so no
// hook runs before every field is in place.
void Build(const json& node, SceneObject& object, const std::string& templateName) {
  // Name and active state are not handled here for `node` itself: Instantiate sets them for the
  // root and the loop over children does so for the rest. A missing key keeps the object's
  // default, such as tag "Untagged" or layer 0.
  Transform& t = object.transform();
  if (auto it = node.find("position"); it != node.end()) t.SetLocalPosition(ToVector3(*it));
  if (auto it = node.find("rotation"); it != node.end()) t.SetLocalEulerAngles(ToVector3(*it));
  if (auto it = node.find("scale"); it != node.end()) t.SetLocalScale(ToVector3(*it));
  if (auto it = node.find("tag"); it != node.end()) object.SetTag(it->get<std::string>());
  if (auto it = node.find("layer"); it != node.end()) {
    object.SetLayer(it->is_string() ? LayerMask::NameToLayer(it->get<std::string>()) : it->get<int>());
  }
  if (auto components = node.find("components"); components != node.end()) {
    for (const auto& c : *components) {
      const std::string type = c["type"].get<std::string>();
      // Each component gets its fields right after it is added, in file order. While ApplyFields
      // runs, components listed earlier are attached, but later ones and the template's children
      // do not exist yet.
      Component* component = object.AddComponent(type);
      if (component == nullptr) {
        throw std::runtime_error("template object '" + templateName + "': component type '" + type +
                                 "' could not be added to '" + object.GetName() + "'");
      }
      // A component without "fields" still gets its ApplyFields call, with this shared empty
      // object.
      static const json kNoFields = json::object();
      auto fields = c.find("fields");
      try {
        component->ApplyFields(fields != c.end() ? *fields : kNoFields);
      } catch (const std::exception& e) {
        // Rethrown with the template, component type and object named, as the component's own
        // message may not say where it happened. Exceptions not derived from std::exception pass
        // through unchanged, and Instantiate still cleans up after them.
        throw std::runtime_error("template object '" + templateName + "': fields of component '" + type + "' on '" +
                                 object.GetName() + "': " + e.what());
      }
    }
  }
  if (auto children = node.find("children"); children != node.end()) {
    for (const auto& childNode : *children) {
      SceneObject* child = SceneObject::Create(childNode["name"].get<std::string>(), &object);
      // Records only activeSelf for now: the root above is inactive, so the child already reads as
      // inactive in the hierarchy and no hook runs.
      child->SetActive(childNode.value("active", true));
      Build(childNode, *child, templateName);
    }
  }
}

}  // namespace

std::optional<TemplateObject> TemplateObject::Parse(std::string_view text, std::string* error) {
  // The false argument turns off parse exceptions; bad text gives a discarded value, which is
  // tested below.
  json root = json::parse(text, nullptr, false);
  std::string message;
  if (root.is_discarded()) {
    message = "not valid JSON";
  } else if (!Validate(root, "template", message)) {
    root = json();
  }
  if (!message.empty()) {
    if (error != nullptr) *error = message;
    return std::nullopt;
  }
  // Copied out in its own statement, so the read is finished before `root` is moved.
  std::string name = root["name"].get<std::string>();
  return TemplateObject(std::move(name), std::move(root));
}

std::optional<TemplateObject> TemplateObject::LoadFromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open " + path;
    return std::nullopt;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string parseError;
  auto result = Parse(text, &parseError);
  if (!result && error != nullptr) *error = path + ": " + parseError;
  return result;
}

SceneObject* TemplateObject::Instantiate(SceneObject* parent) const {
  std::vector<std::string> unknown;
  // Looked up before anything is created, so this failure needs no cleanup.
  FindUnknownTypes(m_root, unknown);
  if (!unknown.empty()) {
    std::string list;
    // Quotes and separates the names: for types A and B the list becomes 'A' and then 'A', 'B'.
    for (const auto& type : unknown) list += (list.empty() ? "'" : ", '") + type + "'";
    throw std::runtime_error("template object '" + m_name + "' uses unknown component type " + list +
                             "; register it with ComponentRegistry::Instance().Register<T>(name)");
  }
  SceneObject* root = SceneObject::Create(m_name, parent);
  if (root == nullptr) {
    throw std::runtime_error("template object '" + m_name + "': the parent is being destroyed");
  }
  // Field code and hooks may destroy the root, so cleanup and result both go through this handle
  // instead of the raw pointer.
  Ref<SceneObject> guard(root);
  // The new root has no components yet, so this switches it off without running a hook.
  root->SetActive(false);
  try {
    Build(m_root, *root, m_name);
  } catch (...) {
    // Children hang off the root, so destroying it removes all that Build had attached before the
    // exception.
    Object::DestroyImmediate(guard.Get());
    throw;
  }
  // Now the hooks: OnCreate and OnEnable for the whole tree, parents first.
  root->SetActive(m_root.value("active", true));
  // Null when a hook destroyed the root during activation. A template whose root has "active":
  // false is returned inactive, with its hooks still to run when it is activated.
  return guard.Get();
}

// Joins strings without checking the name; Load and Exists call IsTemplateName first. With a data
// path of "/pkg", "ui/Dialog" gives "/pkg/templates/ui/Dialog.json".
std::string Templates::PathOf(std::string_view name) {
  return Application::packageDataPath() + "/templates/" + std::string(name) + ".json";
}

bool Templates::IsTemplateName(std::string_view name) {
  // The name picks a file below templates/; a name that climbs out of it is refused.
  std::string_view rest = name;
  // Backslashes are refused outright because Windows treats them as separators, while the loop
  // below splits on '/' only.
  bool escapes = name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos;
  while (!escapes && !rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // Whole parts are compared: "ui/../x" is refused at its second part, while "a..b" is an
    // ordinary name.
    if (part == ".." || part == ".") escapes = true;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  return !escapes;
}

bool Templates::Exists(std::string_view name) {
  // With an empty data path, PathOf would point at "/templates/" in the root of the file system,
  // so that case answers false.
  if (!IsTemplateName(name) || Application::packageDataPath().empty()) return false;
  // With an error code passed in, a file that is missing or cannot be queried gives false instead
  // of an exception.
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(name), ec);
}

// Failures found here are logged and returned as an empty optional. Nothing is cached, so each
// call reads and parses the file again.
std::optional<TemplateObject> Templates::Load(std::string_view name) {
  if (!IsTemplateName(name)) {
    Log::Error("Templates::Load: '" + std::string(name) +
               "' is not a template name; use a name relative to the templates folder");
    return std::nullopt;
  }
  if (Application::packageDataPath().empty()) {
    Log::Error("Templates::Load: no package data directory; call Application::SetPackageDataPath first");
    return std::nullopt;
  }
  std::string error;
  auto loaded = TemplateObject::LoadFromFile(PathOf(name), &error);
  if (!loaded) Log::Error("Templates::Load: template '" + std::string(name) + "' failed to load: " + error);
  return loaded;
}

}  // namespace engine
