/*
 * Turns a folder path and asset name into a bundle name, opens that bundle after its dependencies,
 * and keeps one counted entry per open bundle in a shared table. A load runs from the asset call
 * through LoadAssetBundle to loadOneBundle, which reuses an entry or has realLoadBundle read the
 * file. An unload walks the same dependency list and lowers the same counts. The manifest must be
 * read first through InitStartUp or UpdateMainifest, since without it the dependency steps log an
 * error and do nothing.
 */
#include "luahost/resource_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/text/composite_format.h"
#include "luahost/bundle_decoder.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace fs = std::filesystem;

namespace {
constexpr const char* kNoManifest = "ResourceManager: the bundle manifest is not loaded; call UpdateMainifest first";
}

// For "Arts/UI" and "Login" the name becomes "arts_ui", or "arts_ui_login" when isPrefab is set,
// before Util::GetABName has the last word. Without isPrefab the asset name plays no part, so all
// such assets of a folder share one bundle.
std::string ResourceManager::BundleNameOf(const std::string& path, const std::string& assetname, bool isPrefab) {
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '_');
  if (isPrefab) name += "_" + assetname;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return Util::GetABName(name);
}

void ResourceManager::OnCreate() {
  residentBundleNames["arts_sound"] = true;
  residentBundleNames["arts_soundextra"] = true;
}

void ResourceManager::OnDestroy() {
  manifest = {};
  engine::Log::Info("~ResourceManager was destroy!");
}

// Takes the first asset of manifest type and ignores the rest. When the file cannot be opened,
// manifestBundle stays null, which is how UpdateMainifest knows to try the packaged copy.
void ResourceManager::OpenManifest(const std::string& path) {
  manifestBundle = BundleDecoder::LoadFromFile(path);
  if (!manifestBundle) return;
  manifestBundle->SetName(AppConst::AssetDir);
  for (const auto& asset : manifestBundle->GetAllAssetNames()) {
    if (manifestBundle->GetAssetType(asset) != engine::AssetType::Manifest) continue;
    std::string error;
    manifest =
        engine::Ref<engine::AssetBundleManifest>(manifestBundle->LoadAsset<engine::AssetBundleManifest>(asset, &error));
    if (!manifest) engine::Log::Error("UpdateMainifest e = " + error);
    return;
  }
  engine::Log::Error("UpdateMainifest e = " + path + " holds no manifest");
}

void ResourceManager::UpdateMainifest() {
  if (!AppConst::ResBundleMode && !AppConst::ZvLoadingTest) return;
  // The previous manifest bundle is let go with its objects before another is opened. After
  // InitStartUp there is none left, so this step is skipped.
  if (manifestBundle) {
    manifestBundle->Unload(true);
    manifestBundle.reset();
  }
  const std::string packaged = engine::Application::packageDataPath() + "/" + AppConst::AssetDir + ".assetbundle";
  // Anything thrown here, such as a file system error from fs::exists, leads to the packaged
  // manifest. An exception from that second attempt reaches the caller.
  try {
    const std::string path = Util::DataPath() + "/" + AppConst::AssetDir;
    if (fs::exists(path)) {
      engine::Log::Info("加载 " + path);
      OpenManifest(path);
      if (manifestBundle) return;
    }
    engine::Log::Info("加载 Assets/StreamingAssets/StreamingAssets.assetbundle");
    OpenManifest(packaged);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("UpdateMainifest e = ") + e.what());
    engine::Log::Info("catch中加载 Assets/StreamingAssets/StreamingAssets.assetbundle");
    OpenManifest(packaged);
  }
}

void ResourceManager::InitStartUp() {
  UpdateMainifest();
  // The manifest object stays; the file behind it is let go until StartGame reopens it.
  if (manifestBundle) {
    manifestBundle->Unload(false);
    manifestBundle.reset();
  }
}

// A successful bundle load adds one reference to the bundle and to each dependency that opens, so
// it is to be balanced by one UnLoadAsset with the same arguments.
engine::Asset* ResourceManager::LoadAssetObject(const std::string& path, const std::string& assetname, bool isPrefab) {
  const std::string name = BundleNameOf(path, assetname, isPrefab);
  ZvGame::ZvDebug::Log("res", "LoadAsset, path=" + path + ", assetname=" + assetname);
  if (!AppConst::ResBundleMode) {
    engine::Log::Error(engine::Format("update mode not load {0}, {1}", path, assetname));
    return nullptr;
  }
  auto bundle = LoadAssetBundle(name);
  if (!bundle) return nullptr;
  return bundle->LoadAsset(assetname);
}

engine::Sprite* ResourceManager::LoadSprite(const std::string& path, const std::string& assetname) {
  const std::string name = BundleNameOf(path, assetname, false);
  ZvGame::ZvDebug::Log("res", "LoadAsset, path=" + path + ", assetname=" + assetname);
  if (!AppConst::ResBundleMode) {
    engine::Log::Error(engine::Format("update mode not load {0}, {1}", path, assetname));
    return nullptr;
  }
  auto bundle = LoadAssetBundle(name);
  return bundle ? bundle->LoadSprite(assetname) : nullptr;
}

// Dependencies open first so that they are in place when assets are read from this bundle. One
// that fails is only logged, and the requested bundle is still tried.
std::shared_ptr<engine::AssetBundle> ResourceManager::LoadAssetBundle(const std::string& abname) {
  LoadDependencies(abname);
  auto entry = loadOneBundle(abname);
  return entry ? entry->bundle : nullptr;
}

// Only looks the bundle up: it neither loads nor retains. Holding the returned pointer does not
// stop a later unload from closing the bundle.
std::shared_ptr<engine::AssetBundle> ResourceManager::GetAssetBundle(const std::string& bundleName) const {
  auto it = bundles.find(bundleName);
  return it == bundles.end() ? nullptr : it->second->bundle;
}

bool ResourceManager::HasManifest(const char* operation) const {
  if (manifest) return true;
  engine::Log::Error(std::string(kNoManifest) + " (" + operation + ")");
  return false;
}

// Walks depth first and lists each bundle once, so one load adds one reference per dependency. If
// A needs B and C, and B needs C, the result for A is B, C; the second C is skipped.
void ResourceManager::FindDependencies(const std::string& name, std::vector<std::string>& deps) const {
  if (!HasManifest("FindDependencies")) return;
  for (const auto& d : manifest->GetDirectDependencies(name)) {
    if (std::find(deps.begin(), deps.end(), d) != deps.end()) continue;
    // Recorded before the recursion so that cycles end. With A needing B and B needing A, the walk
    // from A adds B, then A, then finds B already listed and stops.
    deps.push_back(d);
    FindDependencies(d, deps);
  }
}

std::vector<std::string> ResourceManager::GetAllDependencies(const std::string& name) const {
  std::vector<std::string> deps;
  FindDependencies(name, deps);
  std::erase(deps, name);  // a cycle leads back to the bundle itself
  return deps;
}

void ResourceManager::LoadDependencies(const std::string& name) {
  if (!HasManifest("LoadDependencies")) return;
  for (const auto& d : GetAllDependencies(name)) loadOneBundle(d);
}

// The list is worked out again from the current manifest, not remembered from the load, so both
// sides match only while the manifest gives the same dependencies.
void ResourceManager::UnLoadDependencies(const std::string& name, bool unloadAllLoadedObjects) {
  if (!HasManifest("UnLoadDependencies")) return;
  for (const auto& d : GetAllDependencies(name)) realUnLoad(d, unloadAllLoadedObjects);
}

// A new entry starts with a count of one, so only a reused entry is retained. A dirty entry with a
// count of two is reopened, keeps its two and leaves with three. If reopening fails, the entry is
// dropped whatever its count.
std::shared_ptr<AssetBundleRefrence> ResourceManager::loadOneBundle(const std::string& abname) {
  if (auto it = bundles.find(abname); it != bundles.end()) {
    auto entry = it->second;
    if (entry->isDirty) {
      // Objects loaded from the replaced file go with it; the count carries over.
      entry->Unload(true);
      entry->bundle.reset();
      auto reopened = realLoadBundle(abname);
      if (!reopened) {
        bundles.erase(abname);
        engine::Log::Error("Update Bundle Fail, ab=" + abname);
        return nullptr;
      }
      entry->bundle = std::move(reopened);
      entry->isDirty = false;
    }
    entry->Retain();
    return entry;
  }
  auto bundle = realLoadBundle(abname);
  if (!bundle) {
    engine::Log::Error("Load Bundle Fail, ab=" + abname);
    return nullptr;
  }
  auto entry = std::make_shared<AssetBundleRefrence>(abname, std::move(bundle));
  bundles[abname] = entry;
  return entry;
}

// Tries the data folder first, where files have no extension and go through LoadAndDecode, then
// the packaged ".assetbundle" file. Counts and the bundle table are left to the caller.
std::shared_ptr<engine::AssetBundle> ResourceManager::realLoadBundle(const std::string& abname) {
  std::shared_ptr<engine::AssetBundle> bundle;
  std::string path = Util::DataPath() + "/" + abname;
  if (fs::exists(path)) {
    ZvGame::ZvDebug::Log("res", "加载ab1 abname=" + abname + ": GameManager.LoadAndDecode bundleurl=" + path);
    bundle = BundleDecoder::LoadAndDecode(path);
  }
  // Also reached when the data folder copy exists but could not be decoded.
  if (!bundle) {
    path = engine::Application::packageDataPath() + "/" + abname + ".assetbundle";
    ZvGame::ZvDebug::Log("res", "加载ab2 abname=" + abname + ": GameManager.LoadFromFile bundleurl=" + path);
    bundle = BundleDecoder::LoadFromFile(path);
  }
  if (!bundle) {
    engine::Log::Error("加载ab3 load ab fail " + abname);
    return nullptr;
  }
  bundle->SetName(abname);
  return bundle;
}

void ResourceManager::UnLoadAsset(const std::string& path, const std::string& assetname, bool isPrefab,
                                  bool unloadAllLoadedObjects) {
  if (!AppConst::ResBundleMode) return;
  UnLoad(BundleNameOf(path, assetname, isPrefab), unloadAllLoadedObjects);
}

// The table check comes before the dependency step, so unloading a bundle that is not open cannot
// lower the counts of bundles others still use.
void ResourceManager::UnLoad(const std::string& abname, bool unloadAllLoadedObjects) {
  if (!AppConst::ResBundleMode || bundles.count(abname) == 0) return;
  UnLoadDependencies(abname, unloadAllLoadedObjects);
  // The requested bundle keeps the objects loaded from it; only its dependencies get the flag.
  realUnLoad(abname, false);
}

void ResourceManager::realUnLoad(const std::string& abname, bool unloadAllLoadedObjects) {
  if (IsResident(abname)) return;
  auto it = bundles.find(abname);
  if (it == bundles.end()) return;
  // This copy keeps the entry alive after the erase below, which removes the table's own pointer
  // before Unload is called.
  auto entry = it->second;
  entry->Release();
  if (entry->referenceCount < 1) {
    bundles.erase(it);
    entry->Unload(unloadAllLoadedObjects);
  }
}

// Closes non-resident bundles whatever their counts, but leaves the objects loaded from them
// alive; ForceClear takes those objects too.
void ResourceManager::Clear() {
  if (!AppConst::ResBundleMode) return;
  for (auto it = bundles.begin(); it != bundles.end();) {
    if (IsResident(it->first)) {
      ++it;
      continue;
    }
    it->second->Unload(false);
    it = bundles.erase(it);
  }
}

void ResourceManager::ForceClear() {
  if (!AppConst::ResBundleMode) return;
  for (auto it = bundles.begin(); it != bundles.end();) {
    if (IsResident(it->first)) {
      ++it;
      continue;
    }
    it->second->Unload(true);
    it = bundles.erase(it);
  }
}

// Only marks the entry; the file is reopened at the next loadOneBundle. A name that is not open
// needs no mark, because its first load reads the file anyway.
void ResourceManager::SetDirty(const std::string& abname) {
  if (!AppConst::ResBundleMode) return;
  if (auto it = bundles.find(abname); it != bundles.end()) it->second->isDirty = true;
}

void ResourceManager::AddResidentBundleName(const std::string& bundleName) {
  if (bundleName.empty()) {
    engine::Log::Error("AddResidentBundleName bundleName is null or empty");
    return;
  }
  residentBundleNames[bundleName] = true;
}

// The bundle is not closed here. It becomes subject to unloads and clearing again, starting from
// the count it has now.
void ResourceManager::RemoveResidentBundleName(const std::string& bundleName) {
  if (bundleName.empty()) {
    engine::Log::Error("RemoveResidetBundleName bundleName is null or empty");
    return;
  }
  residentBundleNames.erase(bundleName);
}

void ResourceManager::PrintTestAllDeps() const {
  if (!HasManifest("PrintTestAllDeps")) return;
  std::string text;
  for (const auto& bundle : manifest->GetAllAssetBundles()) {
    text += bundle + "\n";
    for (const auto& d : manifest->GetDirectDependencies(bundle)) text += "    " + d + "\n";
  }
  engine::Log::Info(text);
}

}  // namespace ZvFramework
