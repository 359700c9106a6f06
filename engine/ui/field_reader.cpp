/*
 * Turns JSON values into typed component fields. Each read goes through Find, which notes the key
 * with the thread's innermost FieldKeyRecorder and yields null for a missing or null value, so the
 * caller's default survives. A value that is present has its shape checked before anything is
 * assigned, and a mismatch ends in Reject, which throws. Object references take a separate route:
 * ResolveFieldReference climbs the scene hierarchy and returns null when nothing matches.
 */
#include "engine/ui/field_reader.h"

#include <stdexcept>

#include "engine/scene/scene_object.h"

namespace engine {
namespace {

using nlohmann::json;

[[noreturn]] void Reject(const char* key, const char* shape) {
  throw std::invalid_argument(std::string("\"") + key + "\" must be " + shape);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes `out` only once every digit has parsed. The length check guarantees whole digit pairs, so
// text[i + 1] stays in range. "#FF8000" gives 255/255, 128/255 and 0/255, about (1, 0.502, 0), and
// alpha keeps its initial 1.
bool ParseHexColor(const std::string& text, Color& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

bool AllNumbers(const json& value, size_t minCount, size_t maxCount) {
  if (!value.is_array() || value.size() < minCount || value.size() > maxCount) return false;
  for (const auto& v : value) {
    if (!v.is_number()) return false;
  }
  return true;
}

// Head of a per-thread stack of live recorders, linked through m_previous; only the innermost one
// receives keys.
thread_local FieldKeyRecorder* t_recorder = nullptr;

}  // namespace

FieldKeyRecorder::FieldKeyRecorder() : m_previous(t_recorder) { t_recorder = this; }

// Restores the outer recorder, so nested recorders must be destroyed in reverse order of creation,
// on the thread that created them.
FieldKeyRecorder::~FieldKeyRecorder() { t_recorder = m_previous; }

void FieldKeyRecorder::Note(const char* key) {
  if (t_recorder != nullptr) t_recorder->m_keys.insert(key);
}

const json* FieldReader::Find(const char* key) const {
  // Noted before the lookup, so that absent keys count as known too.
  FieldKeyRecorder::Note(key);
  if (!m_fields.is_object()) return nullptr;
  auto it = m_fields.find(key);
  return it == m_fields.end() || it->is_null() ? nullptr : &*it;
}

bool FieldReader::Read(const char* key, bool& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  if (!v->is_boolean()) Reject(key, "true or false");
  out = v->get<bool>();
  return true;
}

bool FieldReader::Read(const char* key, int& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  // Tests the stored JSON type, not the value: 3.0 is held as a float and is rejected.
  if (!v->is_number_integer()) Reject(key, "a whole number");
  out = v->get<int>();
  return true;
}

bool FieldReader::Read(const char* key, float& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  if (!v->is_number()) Reject(key, "a number");
  out = v->get<float>();
  return true;
}

bool FieldReader::Read(const char* key, std::string& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  if (!v->is_string()) Reject(key, "a string");
  out = v->get<std::string>();
  return true;
}

bool FieldReader::Read(const char* key, Vector2& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  if (!AllNumbers(*v, 2, 2)) Reject(key, "an array of two numbers");
  out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
  return true;
}

bool FieldReader::Read(const char* key, Color& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  if (v->is_string()) {
    if (!ParseHexColor(v->get<std::string>(), out)) Reject(key, "a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    return true;
  }
  // Array channels are taken as written, neither divided by 255 nor clamped.
  if (!AllNumbers(*v, 3, 4)) Reject(key, "a colour: [r, g, b], [r, g, b, a] or \"#RRGGBBAA\"");
  out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
         v->size() == 4 ? (*v)[3].get<float>() : 1.0f};
  return true;
}

bool FieldReader::Read(const char* key, Rect& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  if (!AllNumbers(*v, 4, 4)) Reject(key, "an array of four numbers [x, y, width, height]");
  out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
  return true;
}

// The match is exact and case-sensitive: with names {"A", "B"}, "B" sets `out` to 1. A value that
// is not a string falls through to the same error as an unknown name.
bool FieldReader::ReadChoice(const char* key, std::initializer_list<const char*> names, int& out) const {
  const json* v = Find(key);
  if (v == nullptr) return false;
  if (v->is_string()) {
    const std::string text = v->get<std::string>();
    int index = 0;
    for (const char* name : names) {
      if (text == name) {
        out = index;
        return true;
      }
      ++index;
    }
  }
  std::string shape = "one of";
  for (const char* name : names) shape += std::string(" \"") + name + "\"";
  Reject(key, shape.c_str());
}

SceneObject* ResolveFieldReference(const Component& from, const std::string& path) {
  if (path.empty() || from.sceneObject() == nullptr) return nullptr;
  for (SceneObject* base = from.sceneObject(); base != nullptr; base = base->parent()) {
    // A path that resolves to the base itself doesn't count as a match; the search goes on from
    // the parent. The nearest base with a match wins.
    if (Transform* found = base->transform().Find(path); found != nullptr && found != &base->transform()) {
      return found->sceneObject();
    }
  }
  return nullptr;
}

}  // namespace engine
