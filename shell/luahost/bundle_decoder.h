#pragma once
// Opens the bundle files of the package and the data directory: the 8-byte header tells whether
// the body is plain, scrambled and encrypted, or scrambled with an encrypted head.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "formats/bundle_format.h"

namespace ZvFramework {

class BundleDecoder {
 public:
  // The resource-decoding secret; a setting of the keys file.
  static std::string ResSecretKey();

  static std::shared_ptr<engine::AssetBundle> LoadAndDecode(const std::string& path);
  static std::vector<uint8_t> Decrypt(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix);
  // A plain bundle read in place past its header; null when the file is missing.
  static std::shared_ptr<engine::AssetBundle> LoadFromFile(const std::string& path);
  // A bundle container without a header.
  static std::shared_ptr<engine::AssetBundle> ZvLoadFromFile(const std::string& path);
  static int GetBuffKeyLen() { return BundleFormat::HeaderLength; }
};

}  // namespace ZvFramework
