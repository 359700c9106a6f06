#pragma once
// The process-wide registry of swim paths: parses the path file into PathData records keyed by
// path id, stretches them to the screen shape at load time, and hands them to the followers.
//
// Path file (little-endian): uint32 signature 0x7461705F ("_pat"), int32 path count, then per
// path: int32 id, float32 pathTime, int32 N, N x (float32 x, y, z), int32 E (0 or N), E strings
// (7-bit-group length prefix + UTF-8), int32 S (N), S x float32 speed, 1 byte is3D.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/vector2.h"
#include "fish/path_data.h"
#include "fish/path_reader.h"

namespace ZvFramework {

class PathMgr {
 public:
  static constexpr uint32_t SIGNATURE = 0x7461705F;
  static constexpr const char* PATH_BUNDLE = "arts/pathbin";
  static constexpr const char* PATH_ASSET = "paths.bytes";

  static PathMgr& Instance();
  // The same instance as a shared handle, as the scripts hold it.
  static std::shared_ptr<PathMgr> SharedInstance();

  bool IsInit() const { return m_isInit; }
  // Loads "paths.bytes" of bundle "arts/pathbin" through the resource manager and parses it;
  // IsInit is set only when the whole file was read.
  void InitData();
  // Parses the bytes; IsInit is left as it is.
  void InitByBytes(const std::vector<uint8_t>& bytes);
  // Reads the path file format from `reader` into the map. False (logged) when the file ends
  // early or holds a negative count; the records read completely before that stay.
  bool ParseData(PathReader& reader);

  std::shared_ptr<PathData> GetPathData(int32_t id) const;
  // Registers a path built from the arrays (kept, not copied), replacing an earlier one with the
  // same id; no stretch. Null (logged) when the arrays cannot make a path.
  std::shared_ptr<PathData> AddPath(int32_t id, float pathTime, SharedPoints wayPoints,
                                    std::vector<std::optional<std::string>> pathEvents, std::vector<float> animSpeeds,
                                    bool is3D);
  void Clear() { m_pathDataDic.clear(); }
  int Count() const { return static_cast<int>(m_pathDataDic.size()); }

  // Scales every waypoint's x by screenRatio.x when screenRatio.x >= screenRatio.y, else its y by
  // screenRatio.y: one axis only.
  static void StretchPath(PathData& data);

  static bool s_upSideDown;
  static int32_t curveInterpolationMode;
  static int32_t subdivisionsXSegment;
  static engine::Vector2 screenRatio;
  static bool isStretchPath;
  static engine::Ref<engine::Camera> faceCamera;

  // Back to an empty map, IsInit false and the switches at their defaults.
  static void ResetForTests();

 private:
  // One record; null when the record is well formed but unusable (logged with its id).
  std::shared_ptr<PathData> ReadRecord(PathReader& reader);

  std::map<int32_t, std::shared_ptr<PathData>> m_pathDataDic;
  bool m_isInit = false;
};

}  // namespace ZvFramework
