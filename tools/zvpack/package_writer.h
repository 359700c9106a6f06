#pragma once
// Writes a package (what ships inside the app) from a resource tree: every bundle as
// "<name>.assetbundle" with the plain header, the manifest bundle "StreamingAssets.assetbundle",
// "init.txt" listing every bundle for the first-start copy-out, the package/ files, and a
// "version.txt" / "version_num.txt" when the tree brings none.
//
// The package is built in a temporary folder next to the output folder and renamed into place
// at the end, so a failure leaves no half-written package behind (and an earlier package at the
// output folder stays as it was).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crypto/cipher_keys.h"
#include "resource_tree.h"

namespace zvpack {

struct PackageOptions {
  std::filesystem::path tree;
  std::filesystem::path out;
  bool encryptScripts = false;
  std::optional<std::filesystem::path> keys;  // default: <tree>/package/keys.json
};

struct PackageSummary {
  std::size_t bundles = 0;  // the manifest bundle included
  std::size_t scriptBundles = 0;
  std::size_t assets = 0;  // scripts and assets of the tree
  std::size_t packageFiles = 0;
  uint64_t bytes = 0;  // every file written into the package
  std::vector<std::string> warnings;
};

// Throws PackError (one line) for bad input or a failed write; nothing is left at `out` then
// but what was there before.
PackageSummary WritePackage(const PackageOptions& options);

// The keys a package is written with: `file`, or <tree>/package/keys.json. Throws PackError
// when there is no usable keys file.
ZvFramework::CipherKeys LoadKeys(const std::filesystem::path& tree, const std::optional<std::filesystem::path>& file);

// The bytes of the bundle container of `bundle` as it goes into the package: scripts encrypted
// when asked, "luabundle.txt" added to the root script bundle, templates, textures and
// materials checked to decode. Throws PackError.
std::vector<uint8_t> BuildBundleContainer(const ResourceTree& tree, const BundleSource& bundle, bool encryptScripts,
                                          const ZvFramework::CipherKeys& keys);

}  // namespace zvpack
