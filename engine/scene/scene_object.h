#pragma once
// SceneObject: a node of the scene. It owns its components and its children (through its
// transform's hierarchy); root objects belong to the active scene. Create scene objects with
// Create and end them with Object::Destroy / DestroyImmediate, never with delete.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace engine {

class SceneObject final : public Object {
 public:
  // A new, active scene object: a child of `parent` (last sibling) or a root of the scene.
  // Null, with an error, when `parent` is being destroyed.
  static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
  // A plain name finds an active scene object of that name, roots first, then the rest of the
  // active hierarchy depth first. A path "Root/child/grandchild" walks from a root object; every
  // object on it must be active. Null when nothing matches.
  static SceneObject* Find(std::string_view pathOrName);

  Transform& transform() { return m_data.transform; }
  const Transform& transform() const { return m_data.transform; }
  SceneObject* parent() const;

  // Adds a component built from `args`. OnCreate (and OnEnable) run before this returns when the
  // object is active in the hierarchy. Null when the object is being destroyed, or when the
  // component destroyed itself (or its object) in those hooks.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs a Component type");
    if (!CanAddComponent()) return nullptr;
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    return AttachComponent(std::move(component)) != nullptr ? raw : nullptr;
  }
  // Adds a component by its registered type name; null (with an error) when the name is unknown.
  Component* AddComponent(std::string_view typeName);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : m_data.components) {
      if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> result;
    for (const auto& c : m_data.components) {
      if (auto* typed = dynamic_cast<T*>(c.get())) result.push_back(typed);
    }
    return result;
  }
  // This object first, then its descendants depth first; inactive objects are skipped unless
  // `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* found = GetComponent<T>()) return found;
    for (Transform* child : m_data.transform.m_children) {
      if (T* found = child->sceneObject()->GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> result;
    CollectInChildren<T>(includeInactive, result);
    return result;
  }
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o != nullptr; o = o->parent()) {
      if (T* found = o->GetComponent<T>()) return found;
    }
    return nullptr;
  }
  int componentCount() const { return static_cast<int>(m_data.components.size()); }
  Component* GetComponentAt(int index) const;

  // Tag ("Untagged" by default) and layer (0..31, 0 = "Default"; see LayerMask for names):
  // colliders, ray casts and cameras filter by them.
  const std::string& tag() const { return m_data.tag; }
  void SetTag(std::string tag) { m_data.tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return m_data.tag == tag; }
  int layer() const { return m_data.layer; }
  // Values outside 0..31 are refused with an error.
  void SetLayer(int layer);

  bool activeSelf() const { return m_data.activeSelf; }
  bool activeInHierarchy() const { return m_data.activeInHierarchy; }
  // Activation runs OnCreate (first time) and OnEnable of the components of every object that
  // becomes active in the hierarchy; deactivation runs OnDisable and stops their routines.
  void SetActive(bool active);

  // Keeps this object's hierarchy across SceneManager::LoadScene. Applies to the root of the
  // hierarchy the object is in, which is what survives or not.
  void DontDestroyOnLoad();
  bool IsKeptAcrossScenes() const;

  // True while this object or one of its ancestors is being destroyed.
  bool IsInDestroyedSubtree() const;

 private:
  friend class Transform;
  friend class Component;

  explicit SceneObject(std::string name);
  ~SceneObject() override;

  void DestroyNow() override;
  bool CanAddComponent() const;
  Component* AttachComponent(std::unique_ptr<Component> component);
  void RemoveComponent(Component* component);
  void UpdateActiveInHierarchy();
  template <class T>
  void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* c : GetComponents<T>()) out.push_back(c);
    for (Transform* child : m_data.transform.m_children) {
      child->sceneObject()->CollectInChildren<T>(includeInactive, out);
    }
  }

  struct Data {
    explicit Data(SceneObject* owner) : transform(owner) {}
    Transform transform;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool keptAcrossScenes = false;
    std::string tag = "Untagged";
    int layer = 0;
  };
  Data m_data;
};

}  // namespace engine
