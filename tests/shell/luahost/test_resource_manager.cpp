// Reference counts with dependencies and residents, dirty reloads, lookup order and naming.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "engine/scene/scene_object.h"
#include "luahost/resource_manager.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// Checks how the resource manager turns asset paths into bundle names, loads bundles with their
// dependencies, and counts references until they can be unloaded. The fixture writes a manifest
// and packaged bundles to disk and then starts the manager, so each test begins with nothing
// counted. Tests load texts through LoadText and watch the effect through Count and references
// that turn false when an object is destroyed. Files in the data directory override packaged ones,
// and changing a bundle that is already open takes SetDirty before the next load.
class ResourceManagerTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::UpdateMode = true;  // the data directory is <data>/StreamingAssets
    std::filesystem::create_directories(tree());
    // The graph covers a chain (ui_main, ui_common, arts_font), a cycle, and broken, whose
    // dependency has no file. arts_sound also behaves as a resident bundle, though nothing in the
    // manifest says so.
    zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"ui_main", {"ui_common", "arts_sound"}},
                                                                            {"ui_common", {"arts_font"}},
                                                                            {"arts_font", {}},
                                                                            {"arts_sound", {}},
                                                                            {"cycle_a", {"cycle_b"}},
                                                                            {"cycle_b", {"cycle_a"}},
                                                                            {"arts_ui_login", {}},
                                                                            {"broken", {"not_there"}}});
    // Every text names its bundle and says packaged, so a test can tell from the content which
    // copy was served.
    for (const char* name : {"ui_main", "ui_common", "arts_font", "arts_sound", "cycle_a", "cycle_b", "broken"})
      zvtest::WriteTextBundle(package() / (std::string(name) + ".assetbundle"),
                              {{"a.txt", std::string("packaged ") + name}});
    engine::AssetBundleWriter prefab;
    // The template's inner name is L while the asset is stored as Login, so the naming test can
    // see which of the two the loaded prefab reports.
    prefab.Add("Login", engine::AssetType::Template, {'{', '"', 'n', 'a', 'm', 'e', '"', ':', '"', 'L', '"', '}'});
    zvtest::WriteBytes(package() / "arts_ui_login.assetbundle", zvtest::PlainBundleFile(prefab));
    resources = engine::SceneObject::Create("host")->AddComponent<ResourceManager>();
    // Start-up comes last, once the manifest and the bundles are on disk.
    resources->InitStartUp();
  }

  std::filesystem::path tree() const { return data() / "StreamingAssets"; }
  // A bundle that is not loaded counts as 0, so a zero alone does not prove that the entry is
  // gone; tests that care ask Bundles() or GetAssetBundle.
  int Count(const std::string& name) {
    auto it = resources->Bundles().find(name);
    return it == resources->Bundles().end() ? 0 : it->second->referenceCount;
  }

  ResourceManager* resources = nullptr;
};

TEST_F(ResourceManagerTest, NamesFollowThePathAndThePrefabFlag) {
  // With the prefab flag the asset name becomes part of the bundle name; without it the folder
  // alone does. Either way slashes turn into underscores and letters are lowered.
  EXPECT_EQ(ResourceManager::BundleNameOf("Arts/UI", "Login", true), "arts_ui_login");
  EXPECT_EQ(ResourceManager::BundleNameOf("Arts/UI", "Login", false), "arts_ui");
  EXPECT_EQ(ResourceManager::BundleNameOf("arts/language", "main_word_list.json", false), "arts_language");
  auto* prefab = resources->LoadPrefab("Arts/UI", "Login", true);
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->GetName(), "Login");
}

TEST_F(ResourceManagerTest, LoadsCountTheBundleAndEveryDependencyOnce) {
  auto* text = resources->LoadText("ui/main", "a.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "packaged ui_main");
  EXPECT_EQ(Count("ui_main"), 1);
  EXPECT_EQ(Count("ui_common"), 1);
  EXPECT_EQ(Count("arts_font"), 1);  // transitive
  EXPECT_EQ(Count("arts_sound"), 1);

  EXPECT_EQ(resources->LoadText("ui/main", "missing.txt"), nullptr);  // a failed lookup still counts
  EXPECT_EQ(Count("ui_main"), 2);
  EXPECT_EQ(Count("arts_font"), 2);

  // One unload takes back one load along the whole chain, so ui_main and arts_font both drop from
  // 2 to 1.
  resources->UnLoad("ui_main", false);
  EXPECT_EQ(Count("ui_main"), 1);
  EXPECT_EQ(Count("arts_font"), 1);
  resources->UnLoad("ui_main", false);
  EXPECT_EQ(Count("ui_main"), 0);
  EXPECT_EQ(Count("ui_common"), 0);
  EXPECT_EQ(Count("arts_font"), 0);
  EXPECT_EQ(Count("arts_sound"), 2);  // resident: only ever gains
  // At a count of zero the bundle is no longer available, not just marked unused.
  EXPECT_EQ(resources->GetAssetBundle("ui_main"), nullptr);
}

TEST_F(ResourceManagerTest, UnloadPassesTheFlagToDependenciesOnly) {
  engine::Ref<engine::TextAsset> own(resources->LoadText("ui/main", "a.txt"));
  engine::Ref<engine::TextAsset> dep(resources->LoadText("ui/common", "a.txt"));
  // ui_common was counted twice, once as a dependency and once directly. Dropping the direct count
  // leaves 1, so the next unload brings it to zero and really releases it.
  resources->UnLoad("ui_common", false);  // back to the count of the first load
  resources->UnLoad("ui_main", true);
  EXPECT_TRUE(own);   // the bundle itself is released keeping its objects
  EXPECT_FALSE(dep);  // its dependency with the caller's flag
}

TEST_F(ResourceManagerTest, UnloadOfABundleThatIsNotLoadedChangesNothing) {
  resources->LoadText("ui/common", "a.txt");
  // ui_main was never loaded, so its dependencies must not be touched; otherwise ui_common would
  // lose a count that belongs to someone else.
  resources->UnLoad("ui_main", true);
  EXPECT_EQ(Count("ui_common"), 1);
}

TEST_F(ResourceManagerTest, ACycleLoadsEachBundleOnce) {
  // The walk stops at bundles already seen and leaves out the starting one, although cycle_b lists
  // cycle_a.
  EXPECT_EQ(resources->GetAllDependencies("cycle_a"), (std::vector<std::string>{"cycle_b"}));
  ASSERT_NE(resources->LoadText("cycle/a", "a.txt"), nullptr);
  EXPECT_EQ(Count("cycle_a"), 1);
  EXPECT_EQ(Count("cycle_b"), 1);
}

TEST_F(ResourceManagerTest, AMissingDependencyIsLoggedAndTheBundleStillLoads) {
  zvtest::LogCapture log;
  // The manifest names not_there but no such file exists; the dependency fails with two log lines
  // while the text itself is still returned.
  auto* text = resources->LoadText("broken", "a.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(log.Contains("加载ab3 load ab fail not_there"));
  EXPECT_TRUE(log.Contains("Load Bundle Fail, ab=not_there"));
}

TEST_F(ResourceManagerTest, AMissingBundleIsNullWithBothLogLines) {
  zvtest::LogCapture log;
  EXPECT_EQ(resources->LoadText("nowhere", "a.txt"), nullptr);
  EXPECT_TRUE(log.Contains("加载ab3 load ab fail nowhere"));
  // A bundle that cannot be opened gets no count, unlike a missing asset inside a bundle that can.
  EXPECT_EQ(Count("nowhere"), 0);
}

TEST_F(ResourceManagerTest, DataDirectoryWinsAndDirtyReopens) {
  zvtest::WriteTextBundle(tree() / "arts_font", {{"a.txt", "updated once"}});
  engine::Ref<engine::TextAsset> first(resources->LoadText("arts/font", "a.txt"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(), "updated once");

  zvtest::WriteTextBundle(tree() / "arts_font", {{"a.txt", "updated twice"}});
  // Marking dirty only requests the change; the file is opened again by the next load.
  resources->SetDirty("arts_font");
  auto* second = resources->LoadText("arts/font", "a.txt");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text(), "updated twice");
  EXPECT_FALSE(first);  // objects of the replaced file are gone
  // Reopening keeps the earlier count and the new load adds to it: 1 + 1 = 2.
  EXPECT_EQ(Count("arts_font"), 2);

  // A data-directory file no longer than its header counts as absent: the package serves.
  zvtest::WriteFile(tree() / "ui_common", "JpAcyz87");
  EXPECT_EQ(resources->LoadText("ui/common", "a.txt")->text(), "packaged ui_common");
}

TEST_F(ResourceManagerTest, ADirtyBundleWhoseFileVanishedIsDropped) {
  zvtest::WriteTextBundle(tree() / "cycle_b", {{"a.txt", "data"}});
  resources->LoadText("cycle/b", "a.txt");
  // Both sources are spoiled, the package by removal and the data copy by text that is no bundle,
  // so reopening has nothing to fall back on.
  std::filesystem::remove(package() / "cycle_b.assetbundle");
  zvtest::WriteFile(tree() / "cycle_b", "not a bundle at all, just some text");
  resources->SetDirty("cycle_b");
  zvtest::LogCapture log;
  EXPECT_EQ(resources->LoadText("cycle/b", "a.txt"), nullptr);
  EXPECT_TRUE(log.Contains("Update Bundle Fail, ab=cycle_b"));
  // The entry is erased rather than left holding the old content.
  EXPECT_EQ(resources->Bundles().count("cycle_b"), 0u);
}

TEST_F(ResourceManagerTest, ClearKeepsResidentsWithTheirCounts) {
  for (int i = 0; i < 3; ++i) resources->LoadText("arts/sound", "a.txt");
  resources->LoadText("ui/common", "a.txt");
  // Clear drops ui_common but skips the resident arts_sound, which keeps all three counts.
  resources->Clear();
  EXPECT_EQ(Count("arts_sound"), 3);
  EXPECT_EQ(Count("ui_common"), 0);
  EXPECT_NE(resources->GetAssetBundle("arts_sound"), nullptr);

  resources->AddResidentBundleName("ui_common");
  resources->LoadText("ui/common", "a.txt");
  // ForceClear respects residents too; ui_common survives with 1, as its count began afresh after
  // the Clear above.
  resources->ForceClear();
  EXPECT_EQ(Count("ui_common"), 1);
  // Once the name is off the resident list, the same ForceClear removes the bundle.
  resources->RemoveResidentBundleName("ui_common");
  resources->ForceClear();
  EXPECT_EQ(Count("ui_common"), 0);
}

TEST_F(ResourceManagerTest, WithoutBundleModeLoadsRefuse) {
  // The packaged file exists, so the null result comes from the mode alone; the log repeats the
  // path as the caller gave it.
  AppConst::ResBundleMode = false;
  zvtest::LogCapture log;
  EXPECT_EQ(resources->LoadText("ui/main", "a.txt"), nullptr);
  EXPECT_TRUE(log.Contains("update mode not load ui/main, a.txt"));
}

TEST_F(ResourceManagerTest, WithoutAManifestDependenciesAreSkippedButTheBundleLoads) {
  std::filesystem::remove(package() / "StreamingAssets.assetbundle");
  // The fixture's manager was started while the manifest was still there, so a second one is
  // needed to see its absence.
  auto* other = engine::SceneObject::Create("other")->AddComponent<ResourceManager>();
  other->UpdateMainifest();
  zvtest::LogCapture log;
  ASSERT_NE(other->LoadText("ui/main", "a.txt"), nullptr);
  EXPECT_TRUE(log.Contains("the bundle manifest is not loaded"));
  // Without a manifest nothing tells the manager about ui_common, so it is not even tried.
  EXPECT_EQ(other->Bundles().count("ui_common"), 0u);
}

TEST_F(ResourceManagerTest, TheManifestOfTheDataDirectoryWins) {
  // This manifest lists ui_main without dependencies. It replaces the packaged one as a whole
  // instead of merging with it, so ui_common is not loaded and one bundle remains listed.
  zvtest::WriteManifestBundle(tree() / "StreamingAssets", {{"ui_main", {}}});
  resources->UpdateMainifest();
  resources->LoadText("ui/main", "a.txt");
  EXPECT_EQ(Count("ui_common"), 0);
  ASSERT_NE(resources->Manifest(), nullptr);
  EXPECT_EQ(resources->Manifest()->GetAllAssetBundles(), (std::vector<std::string>{"ui_main"}));
}

}  // namespace
