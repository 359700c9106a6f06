/*
 * Finds scene objects by path or by name without testing whether they are active. A path picks its
 * root by the first segment and leaves the rest to Transform::Find; a plain name is compared with
 * the roots and then searched for in their subtrees.
 */
#include "engine/scene/scene_lookup.h"

#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"

namespace engine {
namespace {

SceneObject* FindByName(SceneObject& from, std::string_view name) {
  Transform& t = from.transform();
  for (int i = 0; i < t.childCount(); ++i) {
    SceneObject* child = t.GetChild(i)->sceneObject();
    if (child->GetName() == name) return child;
    if (SceneObject* found = FindByName(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

SceneObject* SceneLookup::FindIncludingInactive(std::string_view pathOrName) {
  // Decided before leading slashes are stripped, so "/Menu" matches just a root named Menu, while
  // "Menu" can also match a descendant.
  const bool isPath = pathOrName.find('/') != std::string_view::npos;
  while (!pathOrName.empty() && pathOrName.front() == '/') pathOrName.remove_prefix(1);
  if (pathOrName.empty()) return nullptr;
  const std::vector<SceneObject*> roots = SceneManager::RootObjects();
  if (isPath) {
    const size_t slash = pathOrName.find('/');
    const std::string_view head = pathOrName.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : pathOrName.substr(slash + 1);
    for (SceneObject* root : roots) {
      if (root->GetName() != head) continue;
      if (rest.empty()) return root;
      if (Transform* found = root->transform().Find(rest)) return found->sceneObject();
    }
    return nullptr;
  }
  // All roots are compared before any subtree is searched, so a root wins over a nested namesake
  // under an earlier root.
  for (SceneObject* root : roots) {
    if (root->GetName() == pathOrName) return root;
  }
  for (SceneObject* root : roots) {
    if (SceneObject* found = FindByName(*root, pathOrName)) return found;
  }
  return nullptr;
}

}  // namespace engine
