#pragma once
// Factories of components by type name, for template objects and AddComponent(typeName).
// Register each component type once at start-up (before templates are instantiated):
//   ComponentRegistry::Instance().Register<AppMain>("AppMain");
// The engine's own components ("MainThreadDispatcher") are registered from the start.
// Main thread only.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_object.h"

namespace engine {

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  template <class T>
  void Register(std::string typeName) {
    Add(std::move(typeName), [](SceneObject& object) -> Component* { return object.AddComponent<T>(); });
  }
  // Adds a component of the named type to `object` (its OnCreate runs as with AddComponent).
  // Null, with an error naming the type, when the name is unknown.
  Component* Create(std::string_view typeName, SceneObject& object) const;
  bool Has(std::string_view typeName) const;
  std::vector<std::string> TypeNames() const;

 private:
  using Factory = std::function<Component*(SceneObject&)>;
  ComponentRegistry();
  void Add(std::string typeName, Factory factory);

  std::map<std::string, Factory, std::less<>> m_factories;
};

}  // namespace engine
