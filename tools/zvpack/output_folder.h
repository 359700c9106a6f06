#pragma once
// Reading and writing the packer's files, and output folders that are built beside their
// target and renamed into place, so a failure never leaves half an output behind.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_error.h"

namespace zvpack {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file, const std::string& shown);
uint64_t WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
uint64_t WriteText(const std::filesystem::path& file, const std::string& text);
std::string RandomSuffix();
// True when `path` is `folder` or lies below it (both absolute and normalised).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder);
std::filesystem::path Normalised(const std::filesystem::path& path);

// Refuses an output folder that is the root, lies inside the tree's sources or holds the tree,
// or exists with content that is not an earlier output (`markers`: files every earlier output
// has). `what` names the output in messages ("package", "CDN tree").
void CheckOutputFolder(const std::filesystem::path& out, const std::filesystem::path& tree,
                       const std::vector<std::string>& markers, const std::string& what);

// Removes the temporary folder unless it was moved into place.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::filesystem::path& out) {
    std::error_code ec;
    const std::filesystem::path parent = out.parent_path();
    std::filesystem::create_directories(parent, ec);
    if (ec) throw PackError("cannot create the folder " + parent.string() + ": " + ec.message());
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::filesystem::path candidate = parent / ("." + out.filename().string() + ".zvpack-" + RandomSuffix());
      if (std::filesystem::create_directory(candidate, ec)) {
        m_path = candidate;
        return;
      }
      if (ec) throw PackError("cannot create a temporary folder in " + parent.string() + ": " + ec.message());
    }
    throw PackError("cannot create a temporary folder in " + parent.string());
  }
  ~TemporaryFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }

  // Renames the folder to `out`, replacing an earlier output there. Returns a warning when the
  // earlier output could not be removed afterwards.
  std::string MoveTo(const std::filesystem::path& out) {
    std::error_code ec;
    if (!std::filesystem::exists(out, ec)) {
      std::filesystem::rename(m_path, out, ec);
      if (ec) throw PackError("cannot move the output into " + out.string() + ": " + ec.message());
      m_path.clear();
      return {};
    }
    const std::filesystem::path earlier =
        out.parent_path() / ("." + out.filename().string() + ".zvpack-old-" + RandomSuffix());
    std::filesystem::rename(out, earlier, ec);
    if (ec) throw PackError("cannot replace the earlier output " + out.string() + ": " + ec.message());
    std::filesystem::rename(m_path, out, ec);
    if (ec) {
      std::error_code back;
      std::filesystem::rename(earlier, out, back);
      throw PackError("cannot move the output into " + out.string() + ": " + ec.message());
    }
    m_path.clear();
    std::filesystem::remove_all(earlier, ec);
    return ec ? "the earlier output was kept at " + earlier.string() + " (" + ec.message() + ")" : std::string();
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace zvpack
