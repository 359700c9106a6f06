#pragma once
// Reading published CDN trees back: `zvpack diff` (what a new version changes) and `zvpack
// verify` (a tree, and optionally the server in front of it, is what the player can download).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/version_manifest.h"

namespace zvpack {

struct CdnTree {
  std::string versionNumber;  // the text of version_num.txt, blanks trimmed
  std::vector<uint8_t> manifestBytes;
  std::vector<ZvFramework::ManifestEntry> entries;
};

// Throws PackError when `dir` holds no version_num.txt and version.txt that parse.
CdnTree ReadCdnTree(const std::filesystem::path& dir);

struct ArchiveChange {
  enum class Kind { Added, Changed, Removed };
  Kind kind;
  std::string name;
  int64_t oldSize = 0;  // 0 for Added
  int64_t newSize = 0;  // 0 for Removed
};

// Archives of `newer` missing from `older` (added), with another MD5 (changed), and of `older`
// missing from `newer` (removed); in manifest order of `newer`, then the removed ones.
std::vector<ArchiveChange> DiffCdnTrees(const CdnTree& older, const CdnTree& newer);

// Every fault found: archives missing, of the wrong size or MD5, byte ranges outside the data
// file or whose bytes differ from the archive, and, with `url`, what the server answers (the
// version number, and 206 with the right bytes for a ranged request). Empty when all is well.
std::vector<std::string> VerifyCdnTree(const std::filesystem::path& dir, const std::optional<std::string>& url);

// The resource version number of `text`: a whole number from 1 up, digits only; nothing otherwise.
std::optional<int64_t> ParseVersionNumber(const std::string& text);

}  // namespace zvpack
