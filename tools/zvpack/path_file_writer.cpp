#include "path_file_writer.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "pack_error.h"

namespace zvpack {

namespace {

using nlohmann::json;

constexpr uint32_t kSignature = 0x7461705F;  // "_pat" in little-endian order

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = text[text.size() - suffix.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
  }
  return true;
}

class Writer {
 public:
  void UInt32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<uint8_t>(v >> shift));
  }
  void Int32(int32_t v) { UInt32(static_cast<uint32_t>(v)); }
  void Single(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    UInt32(bits);
  }
  void Byte(uint8_t v) { m_bytes.push_back(v); }
  // Length in 7-bit groups, low group first, the high bit set while more follow.
  void String(const std::string& text) {
    uint32_t length = static_cast<uint32_t>(text.size());
    while (length >= 0x80) {
      m_bytes.push_back(static_cast<uint8_t>(length | 0x80));
      length >>= 7;
    }
    m_bytes.push_back(static_cast<uint8_t>(length));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

// Where a path's problems are reported: the file and the path id (or its place in the list while
// the id is not known).
class PathContext {
 public:
  PathContext(const std::string& shown, std::size_t index)
      : m_shown(shown), m_where("path #" + std::to_string(index + 1)) {}
  void SetId(int32_t id) { m_where = "path id " + std::to_string(id); }
  [[noreturn]] void Fail(const std::string& why) const { throw PackError(m_shown + ": " + m_where + ": " + why); }

 private:
  std::string m_shown;
  std::string m_where;
};

float FiniteFloat(const json& value, const PathContext& at, const std::string& what) {
  if (!value.is_number()) at.Fail(what + " is not a number");
  const double d = value.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) at.Fail(what + " is not a finite float");
  return static_cast<float>(d);
}

PathRecord ParsePath(const json& entry, const PathContext& start) {
  PathContext at = start;
  if (!entry.is_object()) at.Fail("is not an object");
  static const std::set<std::string> kKeys{"id", "pathTime", "wayPoints", "pathEvents", "animSpeeds", "is3D"};
  PathRecord path;
  const auto id = entry.find("id");
  if (id == entry.end() || !id->is_number_integer()) at.Fail("has no integer \"id\"");
  const auto idValue = id->get<int64_t>();
  if (idValue < std::numeric_limits<int32_t>::min() || idValue > std::numeric_limits<int32_t>::max()) {
    at.Fail("\"id\" " + std::to_string(idValue) + " does not fit in 32 bits");
  }
  path.id = static_cast<int32_t>(idValue);
  at.SetId(path.id);
  for (const auto& [key, value] : entry.items()) {
    if (kKeys.count(key) == 0)
      at.Fail("unknown key \"" + key + "\" (known: id, pathTime, wayPoints, pathEvents, animSpeeds, is3D)");
  }

  if (!entry.contains("pathTime")) at.Fail("has no \"pathTime\"");
  path.pathTime = FiniteFloat(entry["pathTime"], at, "\"pathTime\"");
  if (!(path.pathTime > 0)) at.Fail("\"pathTime\" must be more than 0 seconds");

  const auto points = entry.find("wayPoints");
  if (points == entry.end() || !points->is_array()) at.Fail("has no \"wayPoints\" array");
  if (points->size() < 2) {
    at.Fail("has " + std::to_string(points->size()) + " waypoints; a path needs at least 2");
  }
  for (std::size_t k = 0; k < points->size(); ++k) {
    const json& p = (*points)[k];
    const std::string what = "waypoint " + std::to_string(k);
    if (!p.is_array() || p.size() < 2 || p.size() > 3) at.Fail(what + " is not [x, y] or [x, y, z]");
    path.wayPoints.push_back(FiniteFloat(p[0], at, what + " x"));
    path.wayPoints.push_back(FiniteFloat(p[1], at, what + " y"));
    path.wayPoints.push_back(p.size() == 3 ? FiniteFloat(p[2], at, what + " z") : 0.0f);
  }
  const std::size_t n = points->size();

  const auto speeds = entry.find("animSpeeds");
  if (speeds == entry.end() || !speeds->is_array()) at.Fail("has no \"animSpeeds\" array (one speed per waypoint)");
  if (speeds->size() != n) {
    at.Fail("has " + std::to_string(speeds->size()) + " animSpeeds for " + std::to_string(n) +
            " waypoints; give one per waypoint");
  }
  for (std::size_t k = 0; k < n; ++k)
    path.animSpeeds.push_back(FiniteFloat((*speeds)[k], at, "animSpeeds[" + std::to_string(k) + "]"));

  if (const auto events = entry.find("pathEvents"); events != entry.end() && !events->is_null()) {
    if (!events->is_array()) at.Fail("\"pathEvents\" is not an array");
    if (!events->empty() && events->size() != n) {
      at.Fail("has " + std::to_string(events->size()) + " pathEvents for " + std::to_string(n) +
              " waypoints; give none or one per waypoint");
    }
    for (const json& e : *events) {
      if (e.is_null()) {
        path.pathEvents.emplace_back();
      } else if (e.is_string()) {
        path.pathEvents.push_back(e.get<std::string>());
      } else {
        at.Fail("a pathEvents entry is neither a string nor null");
      }
    }
  }

  if (const auto is3D = entry.find("is3D"); is3D != entry.end()) {
    if (!is3D->is_boolean()) at.Fail("\"is3D\" is not true or false");
    path.is3D = is3D->get<bool>();
  }
  return path;
}

}  // namespace

bool IsPathDescription(const std::string& fileName) {
  return fileName.size() > std::strlen(kPathDescriptionEnding) && EndsWithNoCase(fileName, kPathDescriptionEnding);
}

std::string PathFileAssetName(const std::string& fileName) {
  return fileName.substr(0, fileName.size() - std::strlen(kPathDescriptionEnding)) + ".bytes";
}

std::vector<PathRecord> ParsePathDescription(const std::string& text, const std::string& shown) {
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) throw PackError(shown + ": not a JSON document");
  if (!document.is_object() || !document.contains("paths") || !document["paths"].is_array()) {
    throw PackError(shown + ": needs an object with a \"paths\" array");
  }
  std::vector<PathRecord> paths;
  std::set<int32_t> ids;
  const json& list = document["paths"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    PathRecord path = ParsePath(list[i], PathContext(shown, i));
    if (!ids.insert(path.id).second) {
      throw PackError(shown + ": path id " + std::to_string(path.id) + ": the id is used twice; ids must be unique");
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<uint8_t> WritePathFile(const std::vector<PathRecord>& paths) {
  Writer out;
  out.UInt32(kSignature);
  out.Int32(static_cast<int32_t>(paths.size()));
  for (const PathRecord& path : paths) {
    out.Int32(path.id);
    out.Single(path.pathTime);
    out.Int32(static_cast<int32_t>(path.wayPoints.size() / 3));
    for (float v : path.wayPoints) out.Single(v);
    out.Int32(static_cast<int32_t>(path.pathEvents.size()));
    for (const std::string& e : path.pathEvents) out.String(e);
    out.Int32(static_cast<int32_t>(path.animSpeeds.size()));
    for (float s : path.animSpeeds) out.Single(s);
    out.Byte(path.is3D ? 1 : 0);
  }
  return out.Take();
}

std::vector<uint8_t> BuildPathFile(const std::vector<uint8_t>& description, const std::string& shown) {
  return WritePathFile(ParsePathDescription(std::string(description.begin(), description.end()), shown));
}

}  // namespace zvpack
