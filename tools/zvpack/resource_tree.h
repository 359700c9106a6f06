#pragma once
// The resource tree the packer reads:
//   package/        files copied into the package as they are (config.txt, keys.json, templates/...)
//   lua/            scripts; lua/Main.lua is the asset "Main.lua" of the bundle "lua",
//                   lua/Game/View/Login.lua the asset "Login.lua" of the bundle "lua_game_view"
//   assets/<path>/  the folder path names the bundle (assets/Arts/Language -> "arts_language");
//                   the file ending gives the asset type, the file name the asset name
//   assets/<path>/bundle.json   optional {"dependencies": ["arts_common", ...]} of that bundle
// Names that start with "." (files and folders) are not part of the tree. Scanning only lists
// files and reads the bundle.json files; asset contents are read when the package is written.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"

namespace zvpack {

inline constexpr const char* kScriptRootBundle = "lua";
inline constexpr const char* kScriptBundleList = "luabundle.txt";
inline constexpr const char* kManifestBundle = "StreamingAssets";
inline constexpr const char* kManifestAsset = "AssetBundleManifest";
inline constexpr const char* kBundleSuffix = ".assetbundle";
inline constexpr const char* kBundleSettings = "bundle.json";

struct AssetSource {
  std::string name;
  engine::AssetType type;
  std::filesystem::path file;
};

enum class BundleKind { Script, Asset };

struct BundleSource {
  std::string name;
  BundleKind kind;
  std::string folder;                     // relative to the tree, "/"-separated, for messages ("assets/Arts/UI")
  std::vector<AssetSource> assets;        // sorted by asset name
  std::vector<std::string> dependencies;  // direct dependencies, in bundle.json order
};

struct ResourceTree {
  std::filesystem::path root;
  std::vector<std::filesystem::path> packageFiles;  // relative to root/"package", sorted
  std::vector<BundleSource> bundles;                // sorted by name; the script bundle "lua" is always there
  std::vector<std::string> warnings;                // things skipped or replaced, one line each

  const BundleSource* Find(const std::string& bundle) const;
  // The script bundles besides "lua", as "luabundle.txt" lists them.
  std::vector<std::string> ScriptBundlesBesidesRoot() const;
};

// Throws PackError for a tree that cannot be packed: a missing folder, a name collision, a
// file that is not a regular file, a bad bundle.json, a dependency on an unknown bundle.
ResourceTree ScanTree(const std::filesystem::path& root);

// The bundle of a folder path ("Arts/Language" -> "arts_language"): ASCII lower case, "/" -> "_".
std::string FolderBundleName(const std::string& folder);
// The script bundle of a folder below lua/ ("" -> "lua", "Game/View" -> "lua_game_view").
std::string ScriptBundleName(const std::string& folder);

struct AssetNaming {
  std::string name;
  engine::AssetType type;
};
// The asset a file of assets/ becomes: ".prefab.json" -> Template without that suffix,
// ".mat.json" -> Material, .png .jpg .jpeg -> Texture, .wav .ogg .mp3 -> AudioClip,
// .mp4 .webm -> VideoClip, "<name>.paths.json" -> Text "<name>.bytes" (the binary path file
// written from that description), anything else -> Text. Endings match in any letter case.
AssetNaming NameAsset(const std::string& fileName);

}  // namespace zvpack
