#pragma once
// The CDN folder: maps a request path below /cdn/ to a file inside the folder and refuses every
// path that would reach outside it ("..", absolute paths, links that point out of the folder).

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zvserve {

class CdnFiles {
 public:
  enum class Outcome { Found, NotFound, Refused };

  struct Resolution {
    Outcome outcome = Outcome::NotFound;
    std::filesystem::path file;  // set when found
    uint64_t size = 0;
  };

  // Throws ConfigError when `root` is not a folder.
  explicit CdnFiles(const std::filesystem::path& root);

  // `relative` is the decoded request path below /cdn/ (no query).
  Resolution Resolve(std::string_view relative) const;

  // True when the path may name a file below the folder at all: no empty, "." or ".." parts,
  // not absolute, no backslashes or NUL bytes. Checked before the file system is asked.
  static bool IsPlainRelativePath(std::string_view relative);

  const std::filesystem::path& Root() const { return m_root; }

 private:
  std::filesystem::path m_root;  // canonical
};

// A Range header applied to a body of a given size. Only single byte ranges are served; a list
// of ranges or another unit is answered with the whole body, which HTTP allows.
struct ByteRange {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  uint64_t first = 0;
  uint64_t last = 0;  // inclusive

  static ByteRange Parse(std::string_view header, uint64_t size);
};

}  // namespace zvserve
