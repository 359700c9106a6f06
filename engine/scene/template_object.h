#pragma once
// Template objects: JSON trees of scene objects with their components and component fields.
//   {"name": "AppMain", "active": true, "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//    "components": [{"type": "AppMain", "fields": {...}}],
//    "children": [ ...the same shape... ]}
// Every key but "name" is optional; position, rotation (Euler degrees) and scale are local;
// "tag" (a string) and "layer" (0..31 or a layer's name) set the object's tag and layer.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class SceneObject;

class TemplateObject {
 public:
  // Null (and `error` set, when given) for invalid JSON or a tree of the wrong shape.
  static std::optional<TemplateObject> Parse(std::string_view json, std::string* error = nullptr);
  static std::optional<TemplateObject> LoadFromFile(const std::string& path, std::string* error = nullptr);

  const std::string& name() const { return m_name; }
  const nlohmann::json& root() const { return m_root; }

  // Builds the tree under `parent` (a scene root when null) and returns its root. All
  // components get their fields before any OnCreate runs; the hooks run once the whole tree
  // exists, as the tree becomes active. Throws std::runtime_error naming the type when a
  // component type is not registered (nothing is created then), or when a component rejects
  // its fields (what was created is destroyed again).
  SceneObject* Instantiate(SceneObject* parent = nullptr) const;

 private:
  TemplateObject(std::string name, nlohmann::json root) : m_name(std::move(name)), m_root(std::move(root)) {}

  std::string m_name;
  nlohmann::json m_root;
};

// The package's built-in templates: Application::packageDataPath() + "/templates/" + name + ".json".
class Templates {
 public:
  // Null, with an error logged, when the template is missing or invalid. Names may contain
  // sub-folders ("ui/Dialog") but must stay inside the templates folder.
  static std::optional<TemplateObject> Load(std::string_view name);
  static std::string PathOf(std::string_view name);
  // A name relative to the templates folder that stays inside it.
  static bool IsTemplateName(std::string_view name);
  // The template's file is there (its content is not read).
  static bool Exists(std::string_view name);
};

}  // namespace engine
