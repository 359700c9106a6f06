/*
 * Runs the life of scene objects: creation, lookup by name or path, component storage, activation
 * and destruction. The activeInHierarchy flag is a cache of an object's own activeSelf combined
 * with its parent's cached flag, so a change has to be pushed down the tree by
 * UpdateActiveInHierarchy, which also brings components up to date through RefreshState. Hooks may
 * change the tree at those points, so the walks that run them hold Ref handles and stop once the
 * object itself is gone. Destruction keeps a fixed order: deactivate, run destroy hooks, mark the
 * subtree, then free it.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_manager.h"

namespace engine {
namespace {

// Backtracks over equal names: if the first child called "a" has no "b" below it, the loop tries
// the next "a". For "a/b" the head is "a" and the tail "b"; one level down the tail is empty, and
// the call after that returns b itself. A doubled slash yields an empty head, which only a child
// with an empty name matches.
SceneObject* FindActiveByPath(SceneObject& from, std::string_view rest) {
  if (rest.empty()) return &from;
  size_t slash = rest.find('/');
  std::string_view head = rest.substr(0, slash);
  std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  Transform& t = from.transform();
  for (int i = 0; i < t.childCount(); ++i) {
    SceneObject* child = t.GetChild(i)->sceneObject();
    if (!child->activeInHierarchy() || child->GetName() != head) continue;
    if (SceneObject* found = FindActiveByPath(*child, tail)) return found;
  }
  return nullptr;
}

// Tests only descendants, never `from`, so the caller has to check the starting object. Skipping
// an inactive child skips its whole subtree, as nothing below it can be active in the hierarchy.
SceneObject* FindActiveByName(SceneObject& from, std::string_view name) {
  Transform& t = from.transform();
  for (int i = 0; i < t.childCount(); ++i) {
    SceneObject* child = t.GetChild(i)->sceneObject();
    if (!child->activeInHierarchy()) continue;
    if (child->GetName() == name) return child;
    if (SceneObject* found = FindActiveByName(*child, name)) return found;
  }
  return nullptr;
}

// Only gathers the subtree, parents before children; DestroyNow does the marking once the list is
// complete.
void MarkSubtreeDestroyed(SceneObject& object, std::vector<Object*>& out) {
  out.push_back(&object);
  for (int i = 0; i < object.componentCount(); ++i) out.push_back(object.GetComponentAt(i));
  Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) MarkSubtreeDestroyed(*t.GetChild(i)->sceneObject(), out);
}

// Collects handles rather than raw pointers because the destroy hooks run over this list may free
// components that come later in it.
void CollectComponents(SceneObject& object, std::vector<Ref<Component>>& out) {
  for (int i = 0; i < object.componentCount(); ++i) out.emplace_back(object.GetComponentAt(i));
  Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) CollectComponents(*t.GetChild(i)->sceneObject(), out);
}

}  // namespace

SceneObject::SceneObject(std::string name) : Object(std::move(name)), m_data(this) {}

// The exchange empties m_children before the first delete, so a destructor running below cannot
// reach an already freed sibling through this list.
SceneObject::~SceneObject() {
  MarkDestroyed();
  // Children first, deepest first, then this object's own components, last added first.
  for (Transform* child : std::exchange(m_data.transform.m_children, {})) delete child->sceneObject();
  while (!m_data.components.empty()) {
    // Taken out of the list before it is freed, so a lookup made from its destructor meets only
    // components that are still alive.
    std::unique_ptr<Component> component = std::move(m_data.components.back());
    m_data.components.pop_back();
    component->MarkDestroyed();
    component.reset();
  }
}

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
  if (parent != nullptr && parent->IsInDestroyedSubtree()) {
    Log::Error("SceneObject::Create: parent '" + parent->GetName() + "' of '" + name +
               "' is being destroyed; create the object under a live parent");
    return nullptr;
  }
  auto* object = new SceneObject(std::move(name));
  Transform& t = object->m_data.transform;
  t.m_parent = parent != nullptr ? &parent->transform() : nullptr;
  // Siblings() picks its list from m_parent, so the parent must be set first. From here on that
  // list is what keeps the new object reachable for its later deletion.
  t.Siblings().push_back(&t);
  // Set directly instead of through UpdateActiveInHierarchy: there are no components or children
  // yet, so there is nobody to notify.
  object->m_data.activeInHierarchy = parent == nullptr || parent->activeInHierarchy();
  return object;
}

SceneObject* SceneObject::Find(std::string_view pathOrName) {
  // Decided before leading slashes are stripped, so "/Main" is a path and matches roots only,
  // while "Main" searches the whole active hierarchy.
  const bool isPath = pathOrName.find('/') != std::string_view::npos;
  while (!pathOrName.empty() && pathOrName.front() == '/') pathOrName.remove_prefix(1);
  if (pathOrName.empty()) return nullptr;
  const std::vector<Transform*> roots = detail::RootTransforms();
  if (isPath) {
    size_t slash = pathOrName.find('/');
    std::string_view head = pathOrName.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : pathOrName.substr(slash + 1);
    for (Transform* root : roots) {
      SceneObject* object = root->sceneObject();
      if (!object->activeInHierarchy() || object->GetName() != head) continue;
      if (SceneObject* found = FindActiveByPath(*object, rest)) return found;
    }
    return nullptr;
  }
  // Two passes make a root win over a nested object of the same name, even when the nested one
  // sits under an earlier root.
  for (Transform* root : roots) {
    SceneObject* object = root->sceneObject();
    if (object->activeInHierarchy() && object->GetName() == pathOrName) return object;
  }
  for (Transform* root : roots) {
    SceneObject* object = root->sceneObject();
    if (!object->activeInHierarchy()) continue;
    if (SceneObject* found = FindActiveByName(*object, pathOrName)) return found;
  }
  return nullptr;
}

SceneObject* SceneObject::parent() const {
  return m_data.transform.m_parent != nullptr ? m_data.transform.m_parent->sceneObject() : nullptr;
}

Component* SceneObject::AddComponent(std::string_view typeName) {
  if (!CanAddComponent()) return nullptr;
  return ComponentRegistry::Instance().Create(typeName, *this);
}

Component* SceneObject::GetComponentAt(int index) const {
  if (index < 0 || index >= componentCount()) return nullptr;
  return m_data.components[static_cast<size_t>(index)].get();
}

// The flag may be set on an ancestor alone, so the whole parent chain is checked, starting with
// this object.
bool SceneObject::IsInDestroyedSubtree() const {
  for (const SceneObject* o = this; o != nullptr; o = o->parent()) {
    if (o->IsBeingDestroyed()) return true;
  }
  return false;
}

bool SceneObject::CanAddComponent() const {
  if (IsInDestroyedSubtree()) {
    Log::Error("SceneObject::AddComponent: '" + GetName() +
               "' is being destroyed; add components to a live scene object");
    return false;
  }
  return true;
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Owner, hooks and preparer must be in place before RefreshState, which may run the component's
  // first hooks.
  raw->m_data.owner = this;
  raw->m_data.hooks = raw->hooks();
  raw->m_data.preparer = raw->framePreparer();
  m_data.components.push_back(std::move(component));
  // Those hooks may destroy the component; the handle then reads null, and the AddComponent
  // template turns that into a null result.
  Ref<Component> ref(raw);
  raw->RefreshState();
  return ref.Get();
}

void SceneObject::RemoveComponent(Component* component) {
  auto it = std::find_if(m_data.components.begin(), m_data.components.end(),
                         [component](const std::unique_ptr<Component>& c) { return c.get() == component; });
  if (it == m_data.components.end()) return;
  // Out of the list before it is freed, so its destructor never sees itself listed.
  std::unique_ptr<Component> owned = std::move(*it);
  m_data.components.erase(it);
  // Marked while still alive, so handles stop resolving before `owned` frees it at the end of the
  // function.
  owned->MarkDestroyed();
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("SceneObject.layer: " + std::to_string(layer) + " is not a layer; layers are 0 to 31");
    return;
  }
  m_data.layer = layer;
}

void SceneObject::SetActive(bool active) {
  if (m_data.activeSelf == active) return;
  m_data.activeSelf = active;
  UpdateActiveInHierarchy();
}

void SceneObject::UpdateActiveInHierarchy() {
  const SceneObject* p = parent();
  // Being destroyed counts as inactive whatever activeSelf says, which lets DestroyNow disable a
  // subtree through this same call.
  const bool now = m_data.activeSelf && !IsBeingDestroyed() && (p == nullptr || p->m_data.activeInHierarchy);
  // Descendants depend on this flag alone, so an unchanged value ends the walk. A child with
  // activeSelf false stays false when its parent is toggled, and its subtree is not visited.
  if (now == m_data.activeInHierarchy) return;
  m_data.activeInHierarchy = now;

  // Hooks may add, remove or destroy anything, this object included: walk snapshots of handles
  // and recompute from the current state at each step.
  Ref<SceneObject> self(this);
  std::vector<Ref<Component>> components;
  components.reserve(m_data.components.size());
  for (const auto& c : m_data.components) components.emplace_back(c.get());
  for (const auto& ref : components) {
    Component* c = ref.Get();
    if (c == nullptr) continue;
    // Reads the stored flag, not `now`, since a hook of an earlier component may have called
    // SetActive and flipped it.
    if (!m_data.activeInHierarchy) c->StopAllRoutines();
    c->RefreshState();
    if (!self) return;
  }
  std::vector<Ref<SceneObject>> children;
  children.reserve(m_data.transform.m_children.size());
  for (Transform* t : m_data.transform.m_children) children.emplace_back(t->sceneObject());
  for (const auto& ref : children) {
    SceneObject* child = ref.Get();
    // A child that a hook moved elsewhere is skipped: SetParent has already updated it against its
    // new parent.
    if (child != nullptr && child->parent() == this) child->UpdateActiveInHierarchy();
    if (!self) return;
  }
}

void SceneObject::DestroyNow() {
  Ref<SceneObject> self(this);
  // 1. The subtree reads as inactive from now on: OnDisable runs and routines stop.
  UpdateActiveInHierarchy();
  if (!self) return;
  // 2. OnDestroy of every component that was created, this object first, then its children.
  std::vector<Ref<Component>> components;
  CollectComponents(*this, components);
  for (const auto& ref : components) {
    Component* c = ref.Get();
    if (c == nullptr) continue;
    c->StopAllRoutines();
    c->RunDestroyHook();
    if (!self) return;
  }
  // 3. Every handle into the subtree reads null before any destructor runs; then free it.
  std::vector<Object*> subtree;
  // Gathered afresh, because OnDestroy hooks may have added or removed objects since the
  // components were collected.
  MarkSubtreeDestroyed(*this, subtree);
  for (Object* o : subtree) {
    // The list holds only scene objects and components, so whatever fails this cast is a
    // Component.
    if (auto* so = dynamic_cast<SceneObject*>(o)) {
      so->MarkDestroyed();
    } else {
      static_cast<Component*>(o)->MarkDestroyed();
    }
  }
  // The destructor does not unlink the object from its parent or the root list, so leaving this
  // out would keep a dangling pointer there.
  std::erase(m_data.transform.Siblings(), &m_data.transform);
  delete this;
}

void SceneObject::DontDestroyOnLoad() { m_data.transform.root()->sceneObject()->m_data.keptAcrossScenes = true; }

// The answer is the current root's flag, so it can change when the object is moved under another
// root.
bool SceneObject::IsKeptAcrossScenes() const {
  const SceneObject* root = this;
  while (root->parent() != nullptr) root = root->parent();
  return root->m_data.keptAcrossScenes;
}

}  // namespace engine
