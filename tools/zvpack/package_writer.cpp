#include "package_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "bundle_encoding.h"
#include "crypto/crypto_error.h"
#include "engine/assets/asset.h"
#include "output_folder.h"
#include "pack_error.h"
#include "path_file_writer.h"
#include "script_encryption.h"

namespace zvpack {

namespace fs = std::filesystem;
using ZvFramework::CipherKeys;

namespace {

constexpr const char* kInitList = "init.txt";
constexpr const char* kVersionFile = "version.txt";
constexpr const char* kVersionNumFile = "version_num.txt";
constexpr const char* kKeysFile = "keys.json";

// Tells the player that its scripts are encrypted ("EncryptedScripts": "true" in config.txt), so it
// refuses plain scripts from an update. A package without config.txt gets one with that key.
void MarkScriptsEncrypted(const fs::path& config) {
  // The ordered form keeps the keys of an existing config.txt in the order its author gave them.
  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
  std::error_code ec;
  if (fs::exists(config, ec)) {
    std::ifstream in(config, std::ios::binary);
    // Parsing without exceptions yields a discarded value for bad JSON, which is not an object, so
    // the next check refuses it along with arrays and plain values.
    settings = nlohmann::ordered_json::parse(in, nullptr, false);
    if (!settings.is_object()) throw PackError("package/config.txt is not a JSON object");
  }
  settings["EncryptedScripts"] = "true";
  WriteText(config, settings.dump(2) + "\n");
}

// An earlier package may be replaced; any other folder is the user's and is left alone.
void CheckOutput(const fs::path& out, const fs::path& tree) {
  // WritePackage writes both markers every time, even for a tree without bundles, so its own
  // output can be replaced later.
  CheckOutputFolder(out, tree, {std::string(kManifestBundle) + kBundleSuffix, kInitList}, "package");
}

// Picks the types that BuildBundleContainer tries to decode before packing; assets of other types
// are packed without that test.
bool Decodes(engine::AssetType type) {
  return type == engine::AssetType::Template || type == engine::AssetType::Texture ||
         type == engine::AssetType::Material;
}

}  // namespace

CipherKeys LoadKeys(const fs::path& tree, const std::optional<fs::path>& file) {
  // A file given by the caller replaces the default path entirely; there is no fallback when it is
  // missing.
  const fs::path path = file ? *file : tree / "package" / kKeysFile;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    if (file) throw PackError("the keys file " + path.string() + " does not exist");
    throw PackError("no keys: " + path.string() +
                    " does not exist; put the package's keys.json there or name one with --keys");
  }
  try {
    CipherKeys keys = CipherKeys::LoadFile(path.string());
    // The keys also stay installed as the process's current set for the encryption that follows.
    UseKeys(keys);  // checks every value
    return keys;
  } catch (const ZvFramework::CryptoError& error) {
    throw PackError(std::string("cannot use the keys: ") + error.what());
  }
}

std::vector<uint8_t> BuildBundleContainer(const ResourceTree& tree, const BundleSource& bundle, bool encryptScripts,
                                          const CipherKeys& keys) {
  engine::AssetBundleWriter writer;
  try {
    for (const auto& asset : bundle.assets) {
      const std::string shown = bundle.folder + "/" + asset.file.filename().string();
      std::vector<uint8_t> bytes = ReadBytes(asset.file, shown);
      if (bundle.kind == BundleKind::Script) {
        if (encryptScripts) bytes = EncryptScript(bytes, asset.name, keys);
      } else if (IsPathDescription(asset.file.filename().string())) {
        bytes = BuildPathFile(bytes, shown);
      } else if (Decodes(asset.type)) {
        // A bundle that ships an asset the player cannot decode fails only on the phone.
        std::string why;
        if (!engine::Asset::Create(asset.name, asset.type, bytes, &why)) throw PackError(shown + ": " + why);
      }
      writer.Add(asset.name, asset.type, std::move(bytes));
    }
    if (bundle.name == kScriptRootBundle) {
      std::string list;
      for (const auto& name : tree.ScriptBundlesBesidesRoot()) list += name + "\n";
      writer.AddText(kScriptBundleList, list);
    }
  } catch (const std::invalid_argument& error) {
    throw PackError(bundle.folder + ": " + error.what());
  } catch (const ZvFramework::CryptoError& error) {
    throw PackError(bundle.folder + ": cannot encrypt a script: " + error.what());
  }
  return writer.Write();
}

PackageSummary WritePackage(const PackageOptions& options) {
  // Everything that can be checked without writing is checked first.
  const ResourceTree tree = ScanTree(options.tree);
  const CipherKeys keys = LoadKeys(options.tree, options.keys);

  PackageSummary summary;
  summary.warnings = tree.warnings;
  // Names the packer writes itself. A bundle called ui reserves ui plus the bundle suffix, and a
  // package file with that relative path is refused below.
  std::set<std::string> generated{kInitList, std::string(kManifestBundle) + kBundleSuffix};
  for (const auto& bundle : tree.bundles) generated.insert(bundle.name + kBundleSuffix);
  std::vector<fs::path> copies;
  bool packageHasKeys = false;
  for (const auto& file : tree.packageFiles) {
    const std::string relative = file.generic_string();
    if (relative == kKeysFile) packageHasKeys = true;
    // Tested before the collision check because init.txt is in that set too, yet a supplied copy
    // only deserves a warning.
    if (relative == kInitList) {
      summary.warnings.push_back("package/init.txt is replaced by the generated list of every bundle");
      continue;
    }
    if (generated.count(relative) > 0) {
      throw PackError("package/" + relative +
                      " and the bundle written under that name collide; remove or rename the file");
    }
    copies.push_back(file);
  }
  // These checks matter only for keys named by the caller. By default the keys were read from
  // package/keys.json itself, so there is nothing to compare.
  if (options.keys && !packageHasKeys) {
    summary.warnings.push_back("the package gets no keys.json; the player reads its keys from there");
  } else if (options.keys) {
    try {
      const CipherKeys packaged = CipherKeys::LoadFile((options.tree / "package" / kKeysFile).string());
      // Compares the two secrets and the AES settings, not the whole set. A difference is reported
      // but does not stop the packing.
      if (packaged.LuaSecretKey != keys.LuaSecretKey || packaged.AesIVBase64 != keys.AesIVBase64 ||
          packaged.AesSaltBase64 != keys.AesSaltBase64 || packaged.ResSecretKey != keys.ResSecretKey) {
        summary.warnings.push_back(
            "the keys given with --keys differ from package/keys.json, which the player will use");
      }
    } catch (const ZvFramework::CryptoError&) {
      summary.warnings.push_back("package/keys.json cannot be read as a keys file; the player will refuse it");
    }
  }

  // Both paths are normalised, since the check compares them component by component.
  const fs::path out = Normalised(options.out);
  CheckOutput(out, Normalised(options.tree));

  // From here on any exception removes the half-built folder through the destructor, and an
  // earlier package stays untouched until the final move.
  TemporaryFolder temporary(out);
  const fs::path& dir = temporary.path();

  std::map<std::string, std::vector<std::string>> dependencies;
  std::string initList;
  for (const auto& bundle : tree.bundles) {
    const auto container = BuildBundleContainer(tree, bundle, options.encryptScripts, keys);
    summary.bytes +=
        WriteBytes(dir / (bundle.name + kBundleSuffix), EncodeBundleFile(container, BundleEncoding::Plain, keys));
    dependencies[bundle.name] = bundle.dependencies;
    initList += bundle.name + "\n";
    ++summary.bundles;
    if (bundle.kind == BundleKind::Script) ++summary.scriptBundles;
    summary.assets += bundle.assets.size();
  }
  // Needs the dependencies gathered by the whole loop. The manifest counts as a bundle and takes
  // the last line of init.txt, but has no entry in its own dependency map.
  engine::AssetBundleWriter manifest;
  manifest.Add(kManifestAsset, engine::AssetType::Manifest, engine::AssetBundleManifest::Serialize(dependencies));
  summary.bytes += WriteBytes(dir / (std::string(kManifestBundle) + kBundleSuffix),
                              EncodeBundleFile(manifest.Write(), BundleEncoding::Plain, keys));
  ++summary.bundles;
  initList += std::string(kManifestBundle) + "\n";
  summary.bytes += WriteText(dir / kInitList, initList);

  bool hasVersion = false, hasVersionNum = false;
  for (const auto& file : copies) {
    const fs::path target = dir / file;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Runs only when the folder was made, so the error reported next belongs to the step that
    // failed first.
    if (!ec) fs::copy_file(options.tree / "package" / file, target, fs::copy_options::overwrite_existing, ec);
    if (ec) throw PackError("cannot copy package/" + file.generic_string() + ": " + ec.message());
    summary.bytes += fs::file_size(target, ec);
    ++summary.packageFiles;
    // Compares the whole relative path: version.txt inside a subfolder does not count as the
    // package's manifest.
    hasVersion |= file == kVersionFile;
    hasVersionNum |= file == kVersionNumFile;
  }
  // Has to follow the copying, so that it edits the copied config.txt and leaves the one in the
  // tree alone.
  if (options.encryptScripts) MarkScriptsEncrypted(dir / "config.txt");
  // Stand-ins until a publishing step writes real ones: an empty version manifest (a 4-byte
  // zero count) and the first version number.
  if (!hasVersion) summary.bytes += WriteBytes(dir / kVersionFile, std::vector<uint8_t>(4, 0));
  if (!hasVersionNum) summary.bytes += WriteText(dir / kVersionNumFile, "1\n");

  // A returned text means that only the removal of the old package failed. The new one is already
  // in place, so this is a warning and not an error.
  if (std::string warning = temporary.MoveTo(out); !warning.empty()) summary.warnings.push_back(warning);
  return summary;
}

}  // namespace zvpack
