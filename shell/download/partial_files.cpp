/*
 * Builds the hidden names from the archive path alone, so each download method can find what
 * another one left, and removes them on request.
 */
#include "download/partial_files.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"

namespace VuRaRu::Download {

namespace fs = std::filesystem;

namespace {

// The suffix goes after the full file name, extension included: "zip/a.zip" with ".download" gives
// "zip/.a.zip.download".
std::string Hidden(const std::string& archivePath, const char* suffix) {
  const fs::path p(archivePath);
  return (p.parent_path() / ("." + p.filename().string() + suffix)).string();
}

}  // namespace

std::string PartialFiles::ResumedPath(const std::string& archivePath) { return Hidden(archivePath, ".download"); }

std::string PartialFiles::RangedPath(const std::string& archivePath) { return Hidden(archivePath, ".ranged"); }

std::string PartialFiles::RangedRecordPath(const std::string& archivePath) {
  return RangedPath(archivePath) + ".parts";
}

void PartialFiles::RemoveAll(const std::string& archivePath) {
  for (const std::string& path : {ResumedPath(archivePath), RangedPath(archivePath), RangedRecordPath(archivePath)}) {
    // The error code, fresh for each path, keeps remove from throwing, so one failure does not
    // stop the others from being removed.
    std::error_code ec;
    if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory)
      engine::Log::Warning("cannot remove the partial download " + path + ": " + ec.message());
  }
}

}  // namespace VuRaRu::Download
