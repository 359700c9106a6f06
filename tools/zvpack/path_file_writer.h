#pragma once
// Swim paths: a JSON description of the paths of a fish game, turned into the binary path file
// the player's path registry reads (see README.md, "Swim paths"). A description that would make
// a path the player cannot follow is refused here, with the file and the path id.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvpack {

inline constexpr const char* kPathDescriptionEnding = ".paths.json";

struct PathRecord {
  int32_t id = 0;
  float pathTime = 0.0f;
  std::vector<float> wayPoints;         // x, y, z per waypoint
  std::vector<std::string> pathEvents;  // empty, or one per waypoint ("" for none)
  std::vector<float> animSpeeds;        // one per waypoint
  bool is3D = false;
};

// Whether a file of assets/ is a path description ("<name>.paths.json", any letter case).
bool IsPathDescription(const std::string& fileName);
// The asset a path description becomes: "<name>.bytes".
std::string PathFileAssetName(const std::string& fileName);

// Throws PackError naming `shown` (the file as the user knows it) and the path at fault.
std::vector<PathRecord> ParsePathDescription(const std::string& text, const std::string& shown);
std::vector<uint8_t> WritePathFile(const std::vector<PathRecord>& paths);
// ParsePathDescription, then WritePathFile.
std::vector<uint8_t> BuildPathFile(const std::vector<uint8_t>& description, const std::string& shown);

}  // namespace zvpack
