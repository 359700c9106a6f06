// Extraction of arbitrary archives into a scratch folder: an archive extracts or is refused as a
// whole, and nothing is ever written outside the folder (no entry, link or temporary file).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "update/zip_extractor.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() {
  static const fs::path root = fs::temp_directory_path() / ("zvfuzz-zip-" + std::to_string(::getpid()));
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path root = Scratch();
  const fs::path level = root / "level";  // an entry that climbs out of `out` lands beside it
  const fs::path out = level / "out";
  const fs::path archive = root / "archive.zip";
  fs::remove_all(root);
  fs::create_directories(out);
  {
    std::ofstream file(archive, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    ZvFramework::ZipExtractor::Extract(archive.string(), out.string());
  } catch (const ZvFramework::ZipExtractError&) {
  }
  // Only the archive and the output folder may exist below the scratch root, and the output holds
  // regular files and folders only (no link, no leftover temporary file outside it).
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path() != level && entry.path() != archive) std::abort();
  for (const auto& entry : fs::directory_iterator(level))
    if (entry.path() != out) std::abort();
  for (const auto& entry : fs::recursive_directory_iterator(out))
    if (!entry.is_regular_file() && !entry.is_directory()) std::abort();
  fs::remove_all(root);
  return 0;
}
