// The manifest format, its parse into entries, and the merge written back after an update.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "formats/version_manifest.h"
#include "luahost/util.h"
#include "shell/shell_fixture.h"
#include "update/update_manager.h"

using namespace ZvFramework;

namespace {

// Pins the manifest's binary layout and the way update state is merged back to disk. Test entries
// are written to bytes and parsed into name-keyed maps, which serve as the local version, the
// remote version and the queue of pending updates. Completing a module then folds its remote
// entries into version.txt, and the tests read that file back to check it. The manager is a single
// shared instance, so its state is reset around each fixture test, and both versions must be set
// before a module is completed.
ManifestEntry Entry(std::string name, int32_t module, std::string check = "c1", int64_t size = 10) {
  return ManifestEntry{std::move(name), "0123456789abcdef0123456789abcdef", size, std::move(check), module, 0, 9};
}

TEST(VersionManifestTest, EmptyAndExactBytes) {
  EXPECT_EQ(VersionManifest::Write({}), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(VersionManifest::Read({0, 0, 0, 0}).empty());

  // The multi-byte size shows the byte order: 0x0102 must come out as 2, 1 and then six zeros, low
  // byte first in eight bytes.
  const auto bytes = VersionManifest::Write({ManifestEntry{"a.zip", "m", 0x0102, "k", 4, 7, 0x10}});
  const std::vector<uint8_t> expected = {1,    0,   0,   0,                    // count
                                         5,    'a', '.', 'z', 'i', 'p',        // fileName
                                         1,    'm',                            // md5
                                         2,    1,   0,   0,   0,   0,   0, 0,  // size
                                         1,    'k',                            // check
                                         4,    0,   0,   0,                    // module
                                         7,    0,   0,   0,                    // startPos
                                         0x10, 0,   0,   0};                   // endPos
  EXPECT_EQ(bytes, expected);
}

TEST(VersionManifestTest, LongNamesTakeATwoByteLengthAndRoundTrip) {
  const std::string name(200, 'n');
  const auto bytes = VersionManifest::Write({Entry(name, 0)});
  // Index 4 is the first byte after the count. Lengths are stored seven bits at a time, low group
  // first, with the high bit marking that more follows: 200 is 1 * 128 + 72, so 72 + 0x80 gives
  // 0xC8, then 0x01.
  EXPECT_EQ(bytes[4], 0xC8);
  EXPECT_EQ(bytes[5], 0x01);
  const auto back = VersionManifest::Read(bytes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].fileName, name);
  EXPECT_EQ(back[0].endPos, 9u);
}

TEST(VersionManifestTest, ShortOrHugeCountsFailWithoutAllocating) {
  auto bytes = VersionManifest::Write({Entry("a.zip", 0), Entry("b.zip", 0)});
  // The last four bytes are the second entry's endPos, so cutting three leaves one byte of it. The
  // intact first entry doesn't save the read: it throws instead of returning a partial list.
  bytes.resize(bytes.size() - 3);
  EXPECT_THROW(VersionManifest::Read(bytes), ManifestFormatError);
  // A count of two billion with no entries behind it: refused at the first missing byte.
  EXPECT_THROW(VersionManifest::Read({0xFF, 0xFF, 0xFF, 0x7F, 1}), ManifestFormatError);
  // A string length far past the data.
  EXPECT_THROW(VersionManifest::Read({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), ManifestFormatError);
  // Two bytes can't hold even the four-byte count.
  EXPECT_THROW(VersionManifest::Read({1, 0}), ManifestFormatError);
  // Bytes after the last entry are ignored.
  auto trailing = VersionManifest::Write({Entry("a.zip", 0)});
  trailing.push_back(0xAB);
  EXPECT_EQ(VersionManifest::Read(trailing).size(), 1u);
}

class UpdateManagerTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::UpdateMode = true;
    // Log lines are silent in production, and the duplicate-name test needs to capture one.
    AppConst::Environment = "DEV";
    std::filesystem::create_directories(Util::DataPath());
    UpdateManager::Instance().ResetForTests();
  }
  void TearDown() override {
    UpdateManager::Instance().ResetForTests();
    ShellTest::TearDown();
  }
  // Goes through real manifest bytes, so the maps carry the URL and paths that ParseVersion
  // derives.
  static FileEntityMap Parse(const std::vector<ManifestEntry>& entries) {
    return UpdateManager::ParseVersion(VersionManifest::Write(entries), "http://cdn/base");
  }
  std::vector<std::string> LocalFileNames() {
    const auto written = VersionManifest::Read(ReadBytes(Util::DataPath() + "/version.txt"));
    std::vector<std::string> names;
    // Joins name, module and check, so one comparison covers the order of entries, their module
    // bits and whether the local or remote copy won.
    for (const auto& e : written) names.push_back(e.fileName + "#" + std::to_string(e.module) + "#" + e.check);
    return names;
  }
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string text = zvtest::ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
};

TEST_F(UpdateManagerTest, ParseFillsPathsAndTheLastDuplicateWins) {
  zvtest::LogCapture log;
  auto map = Parse({Entry("a.zip", 0, "old"), Entry("b.zip", 4), Entry("a.zip", 0, "new")});
  ASSERT_EQ(map.Count(), 2u);
  auto a = map.Get("a.zip");
  EXPECT_EQ(a->check, "new");
  EXPECT_EQ(a->fileUrl, "http://cdn/base/a.zip");
  EXPECT_EQ(a->filePath, Util::DataZipPath() + "/a.zip");
  EXPECT_EQ(a->savePath, Util::DataPath());
  EXPECT_TRUE(log.Contains("ParseVersion fileName AlreadyExist = a.zip"));
  EXPECT_EQ(map.begin()->first, "a.zip");  // insertion order kept
}

TEST_F(UpdateManagerTest, ModuleQueriesAndTheSizeCache) {
  auto& manager = UpdateManager::Instance();
  // Module values are bit masks: 12 is 4|8, so m12.zip belongs to both modules 4 and 8.
  auto map = Parse({Entry("m4.zip", 4, "c", 100), Entry("m12.zip", 12, "c", 50), Entry("base.zip", 0, "c", 7)});
  for (const auto& [name, entity] : map) manager.InsertUpdateBundle(name, entity);
  // Module 0 shares no bit with any mask, so this is false even though base.zip is queued under 0.
  EXPECT_FALSE(manager.NeedUpdate(0));
  EXPECT_TRUE(manager.NeedUpdate(8));
  EXPECT_FALSE(manager.NeedUpdate(16));
  // m4.zip and m12.zip both carry bit 4: 100 + 50. The 7 of base.zip stays out.
  EXPECT_EQ(manager.GetUpdateModuleAssetsSize(4), 150);
  manager.update.Remove("m12.zip");
  EXPECT_EQ(manager.GetUpdateModuleAssetsSize(4), 150);  // cached until the next UpdateVersion
  // Unlike the cached size, this lookup sees the removal at once.
  EXPECT_EQ(manager.GetModuleFileEntity(4).size(), 1u);

  // An archive already downloaded intact is not counted as still to download.
  zvtest::WriteFile(Util::DataZipPath() + "/m4.zip", "abc");
  // This is the MD5 of "abc", the content just written, so the archive on disk counts as intact.
  // It is the only entry left for module 4, which brings the remaining size to 0.
  manager.update.Get("m4.zip")->md5 = "900150983cd24fb0d6963f7d28e17f72";
  EXPECT_EQ(manager.GetRealUpdateModuleSize(4), 0);
}

TEST_F(UpdateManagerTest, UpdateVersionMergesTheFinishedModulesOverTheLocalManifest) {
  auto& manager = UpdateManager::Instance();
  manager.SetLocalVersion(Parse({Entry("base.zip", 0, "old"), Entry("m4.zip", 4, "local"),
                                 Entry("shared.zip", 4, "local"), Entry("m8.zip", 8, "local")}));
  // shared.zip is under module 4 locally but module 0 remotely, so the merge has to match it by
  // name and not by module.
  manager.SetRemoteVersion(Parse({Entry("base.zip", 0, "new"), Entry("shared.zip", 0, "remote"),
                                  Entry("m48.zip", 12, "remote"), Entry("m8.zip", 8, "remote")}));
  for (const auto& [name, entity] : manager.remoteEntities) manager.InsertUpdateBundle(name, entity);
  manager.GetUpdateModuleAssetsSize(8);

  // Takes only the remote entries whose module is 0. Local entries of the same name drop out, the
  // other local ones keep their order, and the remote ones follow, so m8.zip stays local.
  manager.Complete(0);
  EXPECT_EQ(LocalFileNames(),
            (std::vector<std::string>{"m4.zip#4#local", "m8.zip#8#local", "base.zip#0#new", "shared.zip#0#remote"}));
  EXPECT_FALSE(manager.update.Contains("base.zip"));
  EXPECT_TRUE(manager.update.Contains("m48.zip"));

  // A module update takes that module's remote entries, an entry with bits 4|8 among them.
  manager.SetLocalVersion(UpdateManager::ParseVersion(ReadBytes(Util::DataPath() + "/version.txt"), "http://cdn/base"));
  // The remote version set earlier still applies. 12 & 8 is non-zero, so m48.zip is taken along
  // with m8.zip, in remote order, after the local entries that remain.
  manager.Complete(8);
  EXPECT_EQ(LocalFileNames(), (std::vector<std::string>{"m4.zip#4#local", "base.zip#0#new", "shared.zip#0#remote",
                                                        "m48.zip#12#remote", "m8.zip#8#remote"}));
  EXPECT_FALSE(manager.update.Contains("m48.zip"));
  EXPECT_FALSE(std::filesystem::exists(Util::DataPath() + "/version.txt.tmp"));
}

TEST_F(UpdateManagerTest, UpdateVersionDoesNotListEntriesSkippedAsUnsafe) {
  auto& manager = UpdateManager::Instance();
  manager.SetLocalVersion(Parse({Entry("base.zip", 0, "old")}));
  // Three ways out of the target folder: a leading "..", an absolute path, and a path that goes
  // down one level and up two. base.zip shows that skipped neighbours don't stop a valid entry
  // from merging.
  manager.SetRemoteVersion(Parse({Entry("../evil.zip", 0, "e"), Entry("/abs.zip", 0, "e"),
                                  Entry("sub/../../x.zip", 0, "e"), Entry("base.zip", 0, "new")}));
  manager.Complete(0);
  EXPECT_EQ(LocalFileNames(), (std::vector<std::string>{"base.zip#0#new"}));
}

}  // namespace
