#pragma once
// Loads every asset that lives in bundles: reads the bundle manifest, loads a bundle with all it
// depends on, counts references per bundle, releases bundles at zero, keeps resident bundles
// for good, and reopens bundles the hot update replaced.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite.h"
#include "engine/core/ref.h"

namespace ZvFramework {

// Holds one open bundle and its count. Changing the count closes nothing by itself: realUnLoad
// compares it with one and then calls Unload.
class AssetBundleRefrence {
 public:
  AssetBundleRefrence(std::string name, std::shared_ptr<engine::AssetBundle> loaded)
      : bundle(std::move(loaded)), bundleName(std::move(name)) {}

  void Unload(bool unloadAllLoadedObjects) {
    // The pointer is empty while loadOneBundle swaps a dirty bundle for its new file.
    if (bundle) bundle->Unload(unloadAllLoadedObjects);
  }
  void Retain() { ++referenceCount; }
  void Release() { --referenceCount; }

  // Starts at one for the load that creates the entry, so a second load makes it two and two
  // unloads bring it to zero.
  int32_t referenceCount = 1;
  std::shared_ptr<engine::AssetBundle> bundle;
  std::string bundleName;
  bool isDirty = false;
};

class ResourceManager : public Manager {
 public:
  // The bundle an asset lives in: the folder path with "/" -> "_" (plus "_" + the asset name
  // for templates loaded as their own bundle), lower-cased.
  static std::string BundleNameOf(const std::string& path, const std::string& assetname, bool isPrefab);

  // Reads the manifest and then closes its file, while UpdateMainifest alone leaves the manifest
  // bundle open.
  void InitStartUp();
  void UpdateMainifest();

  template <class T>
  T* LoadAsset(const std::string& path, const std::string& assetname, bool isPrefab) {
    // An asset of another type gives null, as does a failed load. The bundle reference taken by
    // the load remains in the first case, so it still has to be unloaded.
    return dynamic_cast<T*>(LoadAssetObject(path, assetname, isPrefab));
  }
  engine::Asset* LoadAsset(const std::string& path, const std::string& assetname) {
    return LoadAssetObject(path, assetname, false);
  }
  // isPrefab chooses between a bundle of the template's own and the folder's shared one, so the
  // unload must pass the same value.
  engine::TemplateAsset* LoadPrefab(const std::string& path, const std::string& assetname, bool isPrefab) {
    return LoadAsset<engine::TemplateAsset>(path, assetname, isPrefab);
  }
  engine::Sprite* LoadSprite(const std::string& path, const std::string& assetname);
  engine::Texture2D* LoadTexture(const std::string& path, const std::string& assetname) {
    return LoadAsset<engine::Texture2D>(path, assetname, false);
  }
  engine::AudioClip* LoadAudioClip(const std::string& path, const std::string& assetname) {
    return LoadAsset<engine::AudioClip>(path, assetname, false);
  }
  engine::Material* LoadMaterial(const std::string& path, const std::string& assetname) {
    return LoadAsset<engine::Material>(path, assetname, false);
  }
  engine::VideoClip* LoadVideoClip(const std::string& path, const std::string& assetname) {
    return LoadAsset<engine::VideoClip>(path, assetname, false);
  }
  engine::TextAsset* LoadText(const std::string& path, const std::string& assetname) {
    return LoadAsset<engine::TextAsset>(path, assetname, false);
  }

  // The last flag reaches the dependencies only; the asset's own bundle is closed without
  // destroying what was loaded from it.
  void UnLoadAsset(const std::string& path, const std::string& assetname, bool isPrefab, bool unloadAllLoadedObjects);
  void UnLoadPrefab(const std::string& path, const std::string& assetname, bool isPrefab, bool unloadAllLoadedObjects) {
    UnLoadAsset(path, assetname, isPrefab, unloadAllLoadedObjects);
  }
  // These unloads do not check the asset type or name, because the count belongs to the folder's
  // bundle. Two textures loaded from one folder make its count two, and two unloads for that
  // folder bring it back to zero.
  void UnLoadSprite(const std::string& p, const std::string& a, bool all) { UnLoadAsset(p, a, false, all); }
  void UnLoadTexture(const std::string& p, const std::string& a, bool all) { UnLoadAsset(p, a, false, all); }
  void UnLoadAudioClip(const std::string& p, const std::string& a, bool all) { UnLoadAsset(p, a, false, all); }
  void UnLoadMaterial(const std::string& p, const std::string& a, bool all) { UnLoadAsset(p, a, false, all); }
  void UnLoadVideoClip(const std::string& p, const std::string& a, bool all) { UnLoadAsset(p, a, false, all); }
  void UnLoadText(const std::string& p, const std::string& a, bool all) { UnLoadAsset(p, a, false, all); }

  std::shared_ptr<engine::AssetBundle> LoadAssetBundle(const std::string& abname);
  std::shared_ptr<engine::AssetBundle> GetAssetBundle(const std::string& bundleName) const;
  void UnLoad(const std::string& abname, bool unloadAllLoadedObjects);
  // Still lowers the count by one and closes the bundle only when none remain; the forced part
  // applies to objects of dependencies whose counts run out.
  void ForceUnLoad(const std::string& abname) { UnLoad(abname, true); }
  void Clear();
  void ForceClear();
  void SetDirty(const std::string& abname);
  void AddResidentBundleName(const std::string& bundleName);
  void RemoveResidentBundleName(const std::string& bundleName);
  void RemoveResidetBundleName(const std::string&) {}

  std::vector<std::string> GetAllDependencies(const std::string& name) const;
  void FindDependencies(const std::string& name, std::vector<std::string>& deps) const;
  void LoadDependencies(const std::string& name);
  void UnLoadDependencies(const std::string& name, bool unloadAllLoadedObjects);
  void PrintTestAllDeps() const;

  // Works on a single bundle without touching its dependencies, and so does realUnLoad;
  // LoadAssetBundle and UnLoad add that step.
  std::shared_ptr<AssetBundleRefrence> loadOneBundle(const std::string& abname);
  std::shared_ptr<engine::AssetBundle> realLoadBundle(const std::string& abname);
  void realUnLoad(const std::string& abname, bool unloadAllLoadedObjects);

  // Read access for the scripts' diagnostics and the tests.
  engine::AssetBundleManifest* Manifest() const { return manifest.Get(); }
  const std::shared_ptr<engine::AssetBundle>& ManifestBundle() const { return manifestBundle; }
  const std::map<std::string, std::shared_ptr<AssetBundleRefrence>>& Bundles() const { return bundles; }
  bool IsResident(const std::string& name) const { return residentBundleNames.count(name) > 0; }
  const std::map<std::string, bool>& ResidentBundleNames() const { return residentBundleNames; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Asset* LoadAssetObject(const std::string& path, const std::string& assetname, bool isPrefab);
  void OpenManifest(const std::string& path);
  bool HasManifest(const char* operation) const;

  // Held apart from manifestBundle so that dependency lookups keep working after InitStartUp has
  // closed the file.
  engine::Ref<engine::AssetBundleManifest> manifest;
  std::shared_ptr<engine::AssetBundle> manifestBundle;
  std::map<std::string, std::shared_ptr<AssetBundleRefrence>> bundles;
  // Only the presence of a key counts; the bool is not consulted.
  std::map<std::string, bool> residentBundleNames;
};

}  // namespace ZvFramework
