#pragma once
// Writes the CDN tree of one resource version (what the update server publishes):
//   <name>.zip             every bundle file (header + body) zipped alone, under the bundle's name
//   res_bundle_data.dat    every archive back to back, in manifest order
//   version.txt            the manifest: per archive its name, MD5, size, change marker (the MD5 of
//                          the bundle file inside), module bits and byte range in the data file
//   version_num.txt        the version number
//   version.sig            with a signing key: the Ed25519 signature binding the number to the manifest
// and, when asked, the package's seed copies of "version.txt" and "version_num.txt".
// Script bundles and the manifest stay plain (the player opens them past their header); asset
// bundles take the chosen encoding.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "bundle_encoding.h"

namespace zvpack {

struct PublishOptions {
  std::filesystem::path tree;
  std::filesystem::path out;  // the CDN folder (replaced whole)
  std::string version;        // the version number text
  BundleEncoding encoding = BundleEncoding::Plain;
  bool encryptScripts = false;
  std::optional<std::filesystem::path> keys;        // default: <tree>/package/keys.json
  std::optional<std::filesystem::path> package;     // write the seed copies into this package
  std::optional<std::filesystem::path> signingKey;  // Ed25519 private key (PEM): sign the version
  // Replace a tree whose version is not lower, or that has other content under the same version.
  bool force = false;
};

struct PublishSummary {
  std::size_t archives = 0;
  uint64_t dataBytes = 0;
};

// Throws PackError for bad input: a version that is not a whole number from 1, and, unless
// `force`, a version lower than the one of the tree at `out`, or the same version with other
// content (players already on that version would never fetch it).
PublishSummary PublishCdn(const PublishOptions& options);

}  // namespace zvpack
