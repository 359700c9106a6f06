#pragma once
// Scene lookups that also see inactive objects (SceneObject::Find sees only active ones), for
// code that must find an object in order to switch it on.

#include <string_view>

namespace engine {

class SceneObject;

class SceneLookup {
 public:
  // A path "Root/child/grandchild" walks from a root object through children of those names,
  // active or not (several objects of one name are all tried). A plain name finds the first
  // object of that name: roots first, then the whole hierarchy depth first. Null when nothing
  // matches.
  static SceneObject* FindIncludingInactive(std::string_view pathOrName);
};

}  // namespace engine
