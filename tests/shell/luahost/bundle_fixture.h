/*
 * Builds bundle files on disk for tests: assets are collected in an AssetBundleWriter, serialized,
 * put behind the fixed header and written out. Tests that need other asset types fill a writer
 * themselves and pass it to PlainBundleFile.
 */
#pragma once
// Writes bundles the way the packer does: the 8-byte header, then the container.

#include <map>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "support/temp_dir.h"

namespace zvtest {

inline std::vector<uint8_t> PlainBundleFile(const engine::AssetBundleWriter& writer) {
  std::vector<uint8_t> file{'J', 'p', 'A', 'c', 'y', 'z', '8', '7'};
  const auto container = writer.Write();
  file.insert(file.end(), container.begin(), container.end());
  return file;
}

inline void WriteTextBundle(const std::filesystem::path& file, const std::map<std::string, std::string>& texts) {
  engine::AssetBundleWriter writer;
  for (const auto& [name, text] : texts) writer.AddText(name, text);
  WriteBytes(file, PlainBundleFile(writer));
}

// Each key is a bundle name and its value lists the bundles it depends on; an empty list means
// none.
inline void WriteManifestBundle(const std::filesystem::path& file,
                                const std::map<std::string, std::vector<std::string>>& dependencies) {
  engine::AssetBundleWriter writer;
  writer.Add("AssetBundleManifest", engine::AssetType::Manifest, engine::AssetBundleManifest::Serialize(dependencies));
  WriteBytes(file, PlainBundleFile(writer));
}

}  // namespace zvtest
