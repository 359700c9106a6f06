// The version manifest parser on arbitrary bytes: it returns entries or throws its format error,
// and what it returns writes back to bytes that parse to the same entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/version_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<ZvFramework::ManifestEntry> entries;
  try {
    entries = ZvFramework::VersionManifest::Read(std::vector<uint8_t>(data, data + size));
  } catch (const ZvFramework::ManifestFormatError&) {
    return 0;
  }
  const auto again = ZvFramework::VersionManifest::Read(ZvFramework::VersionManifest::Write(entries));
  if (again.size() != entries.size()) std::abort();
  for (size_t i = 0; i < entries.size(); ++i)
    if (again[i].fileName != entries[i].fileName || again[i].md5 != entries[i].md5) std::abort();
  return 0;
}
