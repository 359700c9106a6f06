/*
 * Fills and serves the map of swim paths by id. File bytes go through ParseData, which reads
 * record after record, drops unusable ones and stretches those it adds; scripts or code can also
 * register a path directly with AddPath. The two routes treat a repeated id differently: the file
 * keeps the first record, AddPath replaces it. Records are handed out as shared pointers, so
 * clearing or replacing an entry does not destroy a path still held elsewhere.
 */
#include "fish/path_mgr.h"

#include <cstdio>

#include "core/facade.h"
#include "core/manager_name.h"
#include "diag/log.h"
#include "luahost/resource_manager.h"

namespace ZvFramework {

bool PathMgr::s_upSideDown = false;
int32_t PathMgr::curveInterpolationMode = static_cast<int32_t>(InterpolationMode::Hermite);
int32_t PathMgr::subdivisionsXSegment = 10;
engine::Vector2 PathMgr::screenRatio{1.0f, 1.0f};
bool PathMgr::isStretchPath = true;
engine::Ref<engine::Camera> PathMgr::faceCamera;

namespace {

// Created on first use. After ResetForTests empties it the next request builds a new instance,
// while anyone holding the old handle keeps the old one.
std::shared_ptr<PathMgr>& Slot() {
  static std::shared_ptr<PathMgr> instance;
  return instance;
}

// A count read from the file, checked against the bytes that can still hold it, so a corrupt
// count fails the load instead of reserving gigabytes.
int32_t ReadCount(PathReader& reader, std::size_t bytesEach, const char* what) {
  const int32_t count = reader.ReadInt32();
  if (count < 0) throw PathReader::Malformed(std::string("a negative ") + what + " count " + std::to_string(count));
  // Widened to 64 bits so the product cannot overflow. A count of 1000 waypoints at 12 bytes needs
  // 12000 bytes and fails at once if 5000 are left.
  if (static_cast<uint64_t>(count) * bytesEach > reader.remaining()) {
    throw PathReader::Malformed(std::string("the path file ends inside ") + std::to_string(count) + " " + what);
  }
  return count;
}

}  // namespace

PathMgr& PathMgr::Instance() { return *SharedInstance(); }

std::shared_ptr<PathMgr> PathMgr::SharedInstance() {
  auto& slot = Slot();
  if (!slot) slot = std::make_shared<PathMgr>();
  return slot;
}

void PathMgr::ResetForTests() {
  Slot().reset();
  // These values repeat the initialisers at the top, so a changed default has to be changed in
  // both places.
  s_upSideDown = false;
  curveInterpolationMode = static_cast<int32_t>(InterpolationMode::Hermite);
  subdivisionsXSegment = 10;
  screenRatio = {1.0f, 1.0f};
  isStretchPath = true;
  faceCamera.Reset();
}

void PathMgr::InitData() {
  auto* resources = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource);
  // A missing manager and a missing asset end in the same logged failure, with IsInit left as it
  // was.
  engine::TextAsset* asset = resources != nullptr ? resources->LoadText(PATH_BUNDLE, PATH_ASSET) : nullptr;
  if (asset == nullptr) {
    LOG::Error("Error！读取路径文件失败，不存在路径文件 arts/pathbin/paths ");
    return;
  }
  PathReader reader(asset->bytes());
  if (ParseData(reader)) m_isInit = true;
}

void PathMgr::InitByBytes(const std::vector<uint8_t>& bytes) {
  PathReader reader(bytes);
  ParseData(reader);
}

bool PathMgr::ParseData(PathReader& reader) {
  try {
    const uint32_t sig = reader.ReadUInt32();
    if (sig != SIGNATURE) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(sig));
      LOG::Error(std::string("PathList parse sig ERROR sig = ") + hex);
    }
    const int32_t count = reader.ReadInt32();
    for (int32_t i = 0; i < count; ++i) {
      // An unusable record comes back null after its bytes have been consumed, so the loop can go
      // straight on to the next one.
      std::shared_ptr<PathData> data = ReadRecord(reader);
      if (!data) continue;
      if (m_pathDataDic.count(data->id) > 0) {
        LOG::Error("alread exist pathID = " + std::to_string(data->id));
        continue;  // the first record stays; stretching the dropped one would change nothing
      }
      m_pathDataDic.emplace(data->id, data);
      // The map shares this record, so the stretch shows there too. Only a record added just now
      // is scaled; paths from an earlier parse are not stretched a second time.
      if (isStretchPath) StretchPath(*data);
    }
    return true;
  } catch (const PathReader::Malformed& error) {
    LOG::Error(std::string("PathList parse failed: ") + error.what() + "; the paths read before it stay");
    return false;
  }
}

// The reads follow the file's field order exactly; moving one would shift every value after it.
std::shared_ptr<PathData> PathMgr::ReadRecord(PathReader& reader) {
  auto data = std::make_shared<PathData>();
  data->id = reader.ReadInt32();
  data->pathTime = reader.ReadSingle();
  // Three 4-byte floats per waypoint make 12 bytes.
  const int32_t points = ReadCount(reader, 12, "waypoint");
  data->wayPoints->reserve(points);
  for (int32_t k = 0; k < points; ++k) {
    const float x = reader.ReadSingle();
    const float y = reader.ReadSingle();
    const float z = reader.ReadSingle();
    data->wayPoints->push_back({x, y, z});
  }
  // An event takes at least 1 byte, the length prefix of an empty string, so this bound is the
  // loosest that holds.
  const int32_t events = ReadCount(reader, 1, "event");
  data->pathEvents.reserve(events);
  for (int32_t k = 0; k < events; ++k) {
    std::string text = reader.ReadString();
    // The file has no separate mark for a missing event; empty text stands for it.
    data->pathEvents.push_back(text.empty() ? std::nullopt : std::optional<std::string>(std::move(text)));
  }
  const int32_t speeds = ReadCount(reader, 4, "speed");
  data->animSpeeds.reserve(speeds);
  for (int32_t k = 0; k < speeds; ++k) data->animSpeeds.push_back(reader.ReadSingle());
  data->is3D = reader.ReadByte() != 0;
  // The counts kept the reader in step, so an unusable record is skipped and the rest still load.
  if (const std::string problem = data->Problem(); !problem.empty()) {
    LOG::Error("PathList pathID = " + std::to_string(data->id) + " is skipped: it " + problem);
    return nullptr;
  }
  return data;
}

std::shared_ptr<PathData> PathMgr::GetPathData(int32_t id) const {
  const auto it = m_pathDataDic.find(id);
  return it != m_pathDataDic.end() ? it->second : nullptr;
}

std::shared_ptr<PathData> PathMgr::AddPath(int32_t id, float pathTime, SharedPoints wayPoints,
                                           std::vector<std::optional<std::string>> pathEvents,
                                           std::vector<float> animSpeeds, bool is3D) {
  auto data = std::make_shared<PathData>();
  data->id = id;
  data->pathTime = pathTime;
  // A null array becomes an empty one, which Problem then refuses for having 0 waypoints.
  data->wayPoints = wayPoints ? std::move(wayPoints) : std::make_shared<PointArray>();
  data->pathEvents = std::move(pathEvents);
  data->animSpeeds = std::move(animSpeeds);
  data->is3D = is3D;
  if (const std::string problem = data->Problem(); !problem.empty()) {
    LOG::Error("AddPath id = " + std::to_string(id) + " is refused: the path " + problem);
    return nullptr;
  }
  if (m_pathDataDic.count(id) > 0) LOG::Warn("AddPath Alread exist id = " + std::to_string(id));
  // Followers that already hold the earlier record stay on it; only later lookups get the new one.
  m_pathDataDic[id] = data;
  return data;
}

// Scales in place, so a second call would compound. A ratio of (1.2, 1) moves x 5 to 6 and leaves
// y; a ratio of (1, 1.5) moves y 4 to 6 and leaves x.
void PathMgr::StretchPath(PathData& data) {
  for (Vector3& p : *data.wayPoints) {
    if (screenRatio.x >= screenRatio.y) {
      p.x *= screenRatio.x;
    } else {
      p.y *= screenRatio.y;
    }
  }
}

}  // namespace ZvFramework
