#pragma once
// Reads the template fields of a UI component: each Read leaves `out` alone when the key is
// absent and throws std::invalid_argument, naming the key and the shape it needs, when the value
// has the wrong type (the template then rejects the component). Vectors are [x, y]; colours are
// [r, g, b] or [r, g, b, a] with channels in 0..1, or "#RRGGBB" / "#RRGGBBAA".

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ui/color.h"
#include "engine/ui/rect.h"
#include "engine/ui/vector2.h"

namespace engine {

class Component;
class SceneObject;

class FieldReader {
 public:
  explicit FieldReader(const nlohmann::json& fields) : m_fields(fields) {}

  bool Read(const char* key, bool& out) const;
  bool Read(const char* key, int& out) const;
  bool Read(const char* key, float& out) const;
  bool Read(const char* key, std::string& out) const;
  bool Read(const char* key, Vector2& out) const;
  bool Read(const char* key, Color& out) const;
  bool Read(const char* key, Rect& out) const;  // [x, y, width, height]
  // One of `names` (an enumeration written as text); `out` becomes its index.
  bool ReadChoice(const char* key, std::initializer_list<const char*> names, int& out) const;

 private:
  const nlohmann::json* Find(const char* key) const;
  const nlohmann::json& m_fields;
};

// Collects, while it lives, every key a FieldReader of this thread looks up, present or not: the
// fields a component knows. The packer uses it to name template fields that nothing reads.
class FieldKeyRecorder {
 public:
  FieldKeyRecorder();
  ~FieldKeyRecorder();
  FieldKeyRecorder(const FieldKeyRecorder&) = delete;
  FieldKeyRecorder& operator=(const FieldKeyRecorder&) = delete;

  const std::set<std::string>& Keys() const { return m_keys; }
  // Counts `key` as known when a component reads its fields without a FieldReader.
  static void Note(const char* key);

 private:
  friend class FieldReader;
  std::set<std::string> m_keys;
  FieldKeyRecorder* m_previous;
};

// Resolves a scene-object reference written in a template field as a path of names: the path is
// tried below the component's own object first, then below its parent, its grandparent and so
// on up to the root ("Viewport/Content" from a scroll area, "Group" for a sibling, "Fill Area/Fill"
// from a slider). Inactive objects are found too. Null when the path is empty or matches nothing.
SceneObject* ResolveFieldReference(const Component& from, const std::string& path);

}  // namespace engine
