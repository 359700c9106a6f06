#include "cdn_publisher.h"

#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "cdn_compare.h"
#include "crypto/digest.h"
#include "crypto/manifest_signature.h"
#include "engine/assets/asset.h"
#include "formats/version_manifest.h"
#include "output_folder.h"
#include "pack_error.h"
#include "package_writer.h"
#include "zip_writer.h"

namespace zvpack {

namespace fs = std::filesystem;
using ZvFramework::Crypto::Md5Hex;

namespace {

// These three names are also the markers by which an earlier CDN tree is recognised. Each publish
// has to write all of them, or the next one would refuse to replace its output.
constexpr const char* kDataFile = "res_bundle_data.dat";
constexpr const char* kVersionFile = "version.txt";
constexpr const char* kVersionNumFile = "version_num.txt";

// The module bits of a bundle: "module" in its bundle.json, 0 (base resources) without one.
int32_t ModuleOf(const ResourceTree& tree, const BundleSource& bundle) {
  const fs::path settings = tree.root / bundle.folder / kBundleSettings;
  std::error_code ec;
  if (bundle.kind != BundleKind::Asset || !fs::is_regular_file(settings, ec)) return 0;
  const auto bytes = ReadBytes(settings, bundle.folder + "/" + kBundleSettings);
  const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!doc.is_object() || !doc.contains("module")) return 0;
  // Only whole JSON numbers pass, so both "2" in quotes and 2.0 are refused.
  if (!doc["module"].is_number_integer())
    throw PackError(bundle.folder + "/" + kBundleSettings + ": \"module\" must be a whole number of module bits");
  return doc["module"].get<int32_t>();
}

}  // namespace

PublishSummary PublishCdn(const PublishOptions& options) {
  const auto number = ParseVersionNumber(options.version);
  if (!number)
    throw PackError("--version \"" + options.version +
                    "\" is not a resource version number; give a whole number from 1, for example --version 2");
  const fs::path treeRoot = Normalised(options.tree);
  const fs::path out = Normalised(options.out);
  const ResourceTree tree = ScanTree(treeRoot);
  const auto keys = LoadKeys(treeRoot, options.keys);
  CheckOutputFolder(out, treeRoot, {kVersionFile, kVersionNumFile, kDataFile}, "CDN tree");
  // The tree this one replaces: players that have its version compare numbers, so the number
  // must grow whenever the content changes.
  std::optional<CdnTree> previous;
  std::error_code ec;
  if (fs::is_regular_file(out / kVersionNumFile, ec) && fs::is_regular_file(out / kVersionFile, ec)) {
    try {
      previous = ReadCdnTree(out);
    } catch (const PackError&) {
      if (!options.force) throw;
    }
  }
  if (previous && !options.force) {
    const auto old = ParseVersionNumber(previous->versionNumber);
    if (!old)
      throw PackError(out.string() + " holds version \"" + previous->versionNumber +
                      "\", which is not a number; publish into a new folder, or give --force to replace it");
    if (*number < *old)
      throw PackError("version " + options.version + " is lower than version " + previous->versionNumber + " in " +
                      out.string() + "; give a higher number (players compare them), or --force to go back");
  }

  struct Archive {
    std::string name;
    std::vector<uint8_t> zip;
    std::string check;
    int32_t module;
  };
  std::vector<Archive> archives;
  std::map<std::string, std::vector<std::string>> dependencies;
  for (const auto& bundle : tree.bundles) {
    const auto container = BuildBundleContainer(tree, bundle, options.encryptScripts, keys);
    // Script bundles are opened past their header like packaged bundles: they stay plain.
    const BundleEncoding encoding = bundle.kind == BundleKind::Script ? BundleEncoding::Plain : options.encoding;
    const auto file = EncodeBundleFile(container, encoding, keys);
    archives.push_back({bundle.name + ".zip", WriteZip({{bundle.name, file}}), Md5Hex(file), ModuleOf(tree, bundle)});
    dependencies[bundle.name] = bundle.dependencies;
  }
  engine::AssetBundleWriter manifest;
  manifest.Add(kManifestAsset, engine::AssetType::Manifest, engine::AssetBundleManifest::Serialize(dependencies));
  const auto manifestFile = EncodeBundleFile(manifest.Write(), BundleEncoding::Plain, keys);
  archives.push_back(
      {std::string(kManifestBundle) + ".zip", WriteZip({{kManifestBundle, manifestFile}}), Md5Hex(manifestFile), 0});

  TemporaryFolder temp(out);
  std::vector<uint8_t> data;
  std::vector<ZvFramework::ManifestEntry> entries;
  for (const auto& archive : archives) {
    if (data.size() + archive.zip.size() > 0xFFFFFFFFull)
      throw PackError("the data file would pass 4 GiB, which the manifest's 32-bit byte ranges cannot address");
    const auto start = static_cast<uint32_t>(data.size());
    data.insert(data.end(), archive.zip.begin(), archive.zip.end());
    entries.push_back({archive.name, Md5Hex(archive.zip), static_cast<int64_t>(archive.zip.size()), archive.check,
                       archive.module, start, static_cast<uint32_t>(data.size() - 1)});
    WriteBytes(temp.path() / archive.name, archive.zip);
  }
  const auto manifestBytes = ZvFramework::VersionManifest::Write(entries);
  if (previous && !options.force && ParseVersionNumber(previous->versionNumber) == number &&
      previous->manifestBytes != manifestBytes)
    throw PackError("version " + options.version + " in " + out.string() +
                    " has other content: players already on version " + options.version +
                    " would never fetch the change; publish it as version " + std::to_string(*number + 1) +
                    " (or give --force)");
  WriteBytes(temp.path() / kDataFile, data);
  WriteBytes(temp.path() / kVersionFile, manifestBytes);
  WriteText(temp.path() / kVersionNumFile, options.version);
  if (options.signingKey) {
    std::ifstream keyFile(*options.signingKey, std::ios::binary);
    if (!keyFile) throw PackError("the signing key " + options.signingKey->string() + " cannot be read");
    const std::string pem((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
    try {
      WriteText(temp.path() / ZvFramework::ManifestSignature::FileName,
                ZvFramework::ManifestSignature::Sign(pem, options.version, manifestBytes));
    } catch (const std::exception& error) {
      throw PackError(options.signingKey->string() + ": " + error.what());
    }
  }
  temp.MoveTo(out);

  if (options.package) {
    // The package's seeds describe exactly this version, so a first start downloads nothing
    // that the package already holds.
    const fs::path package = Normalised(*options.package);
    if (!fs::is_regular_file(package / "init.txt"))
      throw PackError(package.string() + " holds no package; write it first with zvpack package");
    WriteBytes(package / kVersionFile, manifestBytes);
    WriteText(package / kVersionNumFile, options.version);
  }
  return PublishSummary{archives.size(), data.size()};
}

}  // namespace zvpack
