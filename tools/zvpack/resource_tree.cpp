/*
 * Turns a folder on disk into the sorted list of bundles and assets the packer works from.
 * ScanTree lists the three top folders through ListFiles and hands the scripts and assets to one
 * Builder, which groups them by bundle name and refuses a name that two folders or two files would
 * share. Dependencies are read only after both scans, so a bundle may depend on one that is found
 * later. A tree that breaks a rule ends the scan with a PackError, while things merely left out
 * become warnings.
 */
#include "resource_tree.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "pack_error.h"
#include "path_file_writer.h"

namespace zvpack {

namespace fs = std::filesystem;

namespace {

// Bytes outside A to Z pass unchanged, so multi-byte UTF-8 characters in folder names survive and
// the result does not depend on the locale.
std::string Lower(std::string text) {
  // ASCII only, as the shell lower-cases bundle names.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

// `suffix` must already be lower case, since only `text` is folded. The size test has to come
// first: for a text shorter than the suffix the unsigned subtraction would wrap around.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && Lower(text.substr(text.size() - suffix.size())) == suffix;
}

// Exact letter case, unlike EndsWithNoCase: "Login.lua" is a script for ScanTree, "Login.LUA" is
// not.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Looks at the last path component only. ListFiles does not descend into a hidden folder, so the
// parents need no test.
bool Hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// A regular file found below one of the tree's folders.
struct Found {
  fs::path file;
  std::string relative;  // to the folder scanned, "/"-separated
};

struct Listing {
  std::vector<Found> files;
  std::vector<std::string> warnings;
};

// Every regular file below `folder` (tree-relative name `shown`), hidden names left out.
Listing ListFiles(const fs::path& folder, const std::string& shown) {
  // Names in messages start with `shown`, names in the result do not: for assets/Arts/a.png the
  // result holds "Arts/a.png" and a message says "assets/Arts/a.png".
  Listing listing;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) throw PackError("cannot list " + shown + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) throw PackError("cannot list " + shown + ": " + ec.message());
    const fs::directory_entry& entry = *it;
    // Works on the path text alone and resolves no link, so a linked file keeps the name it has in
    // the tree. generic_string gives "/" on Windows too, which ParentOf and FileNameOf count on.
    const std::string relative = entry.path().lexically_relative(folder).generic_string();
    const std::string name = shown + "/" + relative;
    // Tested before the file type, so a broken link with a hidden name is passed over instead of
    // stopping the scan. `continue` alone would skip just the folder's own entry; the iterator
    // must also be told not to enter it.
    if (Hidden(entry.path())) {
      if (entry.is_directory(ec) && !entry.is_symlink(ec)) it.disable_recursion_pending();
      continue;
    }
    if (entry.is_directory(ec)) {
      // is_directory looks through a link, so a link to a folder arrives here. The iterator does
      // not enter it by default, and the warning tells the user that its files are absent.
      if (entry.is_symlink(ec)) listing.warnings.push_back(name + " is a link to a folder, which is not followed");
      continue;
    }
    if (!entry.is_regular_file(ec)) {
      throw PackError(
          name +
          " is not a readable regular file (a broken link or a special file); remove it or put the file itself there");
    }
    listing.files.push_back({entry.path(), relative});
  }
  // Directory order is unspecified, so sorting is what makes the same tree give the same list, and
  // the same pair of names in a collision message, on each machine.
  std::sort(listing.files.begin(), listing.files.end(),
            [](const Found& a, const Found& b) { return a.relative < b.relative; });
  return listing;
}

// "Game/View/Login.lua" gives "Game/View" and "Main.lua" gives "". ScanTree takes the empty result
// as the root script bundle below lua/ and as an error below assets/.
std::string ParentOf(const std::string& relative) {
  const auto slash = relative.find_last_of('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string FileNameOf(const std::string& relative) {
  const auto slash = relative.find_last_of('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

std::string ReadText(const fs::path& file, const std::string& shown) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError("cannot read " + shown);
  std::ostringstream text;
  // An empty file inserts nothing, which sets the failbit of `text` alone. The result is then an
  // empty string, which ReadDependencies refuses as no JSON object.
  text << in.rdbuf();
  if (in.bad()) throw PackError("cannot read " + shown);
  return text.str();
}

std::vector<std::string> ReadDependencies(const fs::path& file, const std::string& shown) {
  const std::string text = ReadText(file, shown);
  // The `false` turns exceptions off: broken JSON comes back as a discarded value, so it shares
  // one message with JSON that is no object.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    throw PackError(shown + " is not a JSON object; write {\"dependencies\": [\"bundle_name\", ...]}");
  }
  std::vector<std::string> dependencies;
  const auto it = doc.find("dependencies");
  // A settings file without the key is valid and means the same as having no settings file.
  if (it == doc.end()) return dependencies;
  if (!it->is_array()) throw PackError(shown + ": \"dependencies\" must be a list of bundle names");
  for (const auto& dependency : *it) {
    if (!dependency.is_string()) throw PackError(shown + ": \"dependencies\" must be a list of bundle names");
    std::string name = dependency.get<std::string>();
    // Repeats are dropped and the first position counts: ["a", "b", "a"] becomes a, b. A set would
    // lose the order the file gives.
    if (std::find(dependencies.begin(), dependencies.end(), name) == dependencies.end())
      dependencies.push_back(std::move(name));
  }
  return dependencies;
}

// Bundle names are written one per line into "init.txt" and "luabundle.txt".
void CheckBundleName(const std::string& name, const std::string& folder) {
  // The loop variable is unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass
  // for control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) {
      throw PackError("the folder " + folder +
                      " has a control character in its name, which a bundle name cannot hold; rename it");
    }
  }
}

// Collects both scans before anything goes into the ResourceTree. The ordered map gives the
// bundles their final order by name, and inserting into it leaves references returned by Claim
// valid.
struct Builder {
  // Keyed by bundle name; `folder` of the first claimer is kept for the collision message.
  std::map<std::string, BundleSource> bundles;
  // Filled in step with settingsPaths under the same key: this one holds the name for messages,
  // the other the file to open.
  std::map<std::string, std::string> settingsFiles;  // bundle -> tree-relative bundle.json
  std::map<std::string, fs::path> settingsPaths;

  // Gives the bundle of that name, making it on the first call. Each file of a folder claims
  // again, so a repeat from the same folder is normal and only a different folder is an error.
  // Script and asset folders share the names: lua/Game and assets/lua/game both make "lua_game".
  BundleSource& Claim(const std::string& name, BundleKind kind, const std::string& folder) {
    auto it = bundles.find(name);
    if (it == bundles.end()) {
      CheckBundleName(name, folder);
      if (name == Lower(kManifestBundle)) {
        throw PackError("the folder " + folder + " makes the bundle \"" + name +
                        "\", which clashes with the manifest bundle \"" + kManifestBundle + "\"; rename the folder");
      }
      return bundles.emplace(name, BundleSource{name, kind, folder, {}, {}}).first->second;
    }
    if (it->second.folder != folder) {
      throw PackError(it->second.folder + " and " + folder + " both make the bundle \"" + name +
                      "\"; rename one of the folders");
    }
    return it->second;
  }

  void AddAsset(BundleSource& bundle, AssetSource asset, const std::string& shown) {
    // Compares the final asset names, not the file names: "fish.paths.json" and "fish.bytes" in
    // one folder both become "fish.bytes". Letter case counts here, so "A.png" and "a.png" are two
    // assets.
    for (const auto& existing : bundle.assets) {
      if (existing.name == asset.name) {
        throw PackError(bundle.folder + "/" + existing.file.filename().string() + " and " + shown +
                        " both make the asset \"" + asset.name + "\" of the bundle \"" + bundle.name +
                        "\"; rename one of them");
      }
    }
    bundle.assets.push_back(std::move(asset));
  }
};

}  // namespace

// Different folders can give one name: "Arts/UI" and "arts_ui" both become "arts_ui".
// Builder::Claim is what catches that.
std::string FolderBundleName(const std::string& folder) {
  std::string name = Lower(folder);
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

std::string ScriptBundleName(const std::string& folder) {
  return folder.empty() ? std::string(kScriptRootBundle)
                        : std::string(kScriptRootBundle) + "_" + FolderBundleName(folder);
}

AssetNaming NameAsset(const std::string& fileName) {
  using engine::AssetType;
  // The suffix has 12 characters, so "Login.prefab.json" (17) keeps the first 5, "Login". A name
  // that is nothing but the suffix would leave an empty asset name and falls through to Text.
  if (EndsWithNoCase(fileName, ".prefab.json") && fileName.size() > 12)
    return {fileName.substr(0, fileName.size() - 12), AssetType::Template};
  if (EndsWithNoCase(fileName, ".mat.json")) return {fileName, AssetType::Material};
  // Only the name and type change here. ScanTree still records the description itself as the
  // asset's file.
  if (IsPathDescription(fileName)) return {PathFileAssetName(fileName), AssetType::Text};
  static const std::vector<std::pair<const char*, AssetType>> kEndings = {
      {".png", AssetType::Texture},   {".jpg", AssetType::Texture},    {".jpeg", AssetType::Texture},
      {".wav", AssetType::AudioClip}, {".ogg", AssetType::AudioClip},  {".mp3", AssetType::AudioClip},
      {".mp4", AssetType::VideoClip}, {".webm", AssetType::VideoClip},
  };
  for (const auto& [ending, type] : kEndings)
    if (EndsWithNoCase(fileName, ending)) return {fileName, type};
  return {fileName, AssetType::Text};
}

// The pointer leads into `bundles` and holds until that vector changes or the tree goes away. Null
// means there is no such bundle.
const BundleSource* ResourceTree::Find(const std::string& bundle) const {
  for (const auto& source : bundles)
    if (source.name == bundle) return &source;
  return nullptr;
}

std::vector<std::string> ResourceTree::ScriptBundlesBesidesRoot() const {
  std::vector<std::string> names;
  for (const auto& bundle : bundles)
    if (bundle.kind == BundleKind::Script && bundle.name != kScriptRootBundle) names.push_back(bundle.name);
  return names;
}

ResourceTree ScanTree(const fs::path& root) {
  std::error_code ec;
  if (!fs::exists(root, ec)) throw PackError("the tree folder " + root.string() + " does not exist");
  if (!fs::is_directory(root, ec))
    throw PackError(root.string() + " is not a folder; --tree wants the folder that holds package/, lua/ and assets/");

  ResourceTree tree;
  tree.root = root;
  const fs::path packageDir = root / "package", luaDir = root / "lua", assetsDir = root / "assets";
  // Each folder may be absent as long as one is there; an absent one is simply not scanned.
  const bool hasPackage = fs::is_directory(packageDir, ec), hasLua = fs::is_directory(luaDir, ec),
             hasAssets = fs::is_directory(assetsDir, ec);
  if (!hasPackage && !hasLua && !hasAssets) {
    throw PackError(root.string() + " holds none of package/, lua/ and assets/, so it is no resource tree");
  }

  if (hasPackage) {
    Listing listing = ListFiles(packageDir, "package");
    tree.warnings.insert(tree.warnings.end(), listing.warnings.begin(), listing.warnings.end());
    for (const auto& found : listing.files) tree.packageFiles.push_back(found.relative);
  }

  Builder builder;
  // Claimed before either scan, so the root script bundle exists even without a script, and a
  // folder assets/lua collides with it in any tree.
  builder.Claim(kScriptRootBundle, BundleKind::Script, "lua");
  if (hasLua) {
    Listing listing = ListFiles(luaDir, "lua");
    tree.warnings.insert(tree.warnings.end(), listing.warnings.begin(), listing.warnings.end());
    for (const auto& found : listing.files) {
      const std::string shown = "lua/" + found.relative;
      const std::string fileName = FileNameOf(found.relative);
      // The loader asks for "<module>.lua" and nothing else.
      if (!EndsWith(fileName, ".lua")) {
        tree.warnings.push_back(shown + " is not a script (only .lua files are), skipped");
        continue;
      }
      const std::string folder = ParentOf(found.relative);
      BundleSource& bundle =
          builder.Claim(ScriptBundleName(folder), BundleKind::Script, folder.empty() ? "lua" : "lua/" + folder);
      builder.AddAsset(bundle, {fileName, engine::AssetType::Text, found.file}, shown);
    }
  }

  if (hasAssets) {
    Listing listing = ListFiles(assetsDir, "assets");
    tree.warnings.insert(tree.warnings.end(), listing.warnings.begin(), listing.warnings.end());
    for (const auto& found : listing.files) {
      const std::string shown = "assets/" + found.relative;
      const std::string folder = ParentOf(found.relative);
      if (folder.empty()) {
        throw PackError(shown + " lies directly in assets/; put it into a folder, whose path names its bundle");
      }
      // Claimed before the settings test below, so a folder that holds only a settings file still
      // makes a bundle, without assets, that others can depend on.
      BundleSource& bundle = builder.Claim(FolderBundleName(folder), BundleKind::Asset, "assets/" + folder);
      const std::string fileName = FileNameOf(found.relative);
      if (fileName == kBundleSettings) {
        builder.settingsFiles[bundle.name] = shown;
        builder.settingsPaths[bundle.name] = found.file;
        continue;
      }
      AssetNaming naming = NameAsset(fileName);
      builder.AddAsset(bundle, {std::move(naming.name), naming.type, found.file}, shown);
    }
  }

  // Runs after both scans because only now is the set of bundle names complete. Script bundles are
  // in it too, so a dependency may name one.
  for (const auto& [name, shown] : builder.settingsFiles) {
    std::vector<std::string> dependencies = ReadDependencies(builder.settingsPaths[name], shown);
    for (const auto& dependency : dependencies) {
      if (dependency == name) throw PackError(shown + ": the bundle \"" + name + "\" cannot depend on itself");
      if (builder.bundles.count(dependency) == 0) {
        throw PackError(
            shown + ": the dependency \"" + dependency +
            "\" is no bundle of this tree (bundle names are folder paths in lower case with \"_\" for \"/\")");
      }
    }
    builder.bundles.at(name).dependencies = std::move(dependencies);
  }

  for (auto& [name, bundle] : builder.bundles) {
    // The files came in path order, which is not the order of asset names: "Login.mat.json"
    // precedes "Login.prefab.json", but the latter's asset is "Login" and has to come first.
    std::sort(bundle.assets.begin(), bundle.assets.end(),
              [](const AssetSource& a, const AssetSource& b) { return a.name < b.name; });
    tree.bundles.push_back(std::move(bundle));
  }
  return tree;
}

}  // namespace zvpack
