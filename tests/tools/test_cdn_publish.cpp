// The CDN tree of a resource version: archives, the concatenated data file, the manifest with
// byte ranges, the version number and the package's seed copies.

#include <gtest/gtest.h>
#include <zip.h>

#include "app/game_manager.h"
#include "cdn_publisher.h"
#include "crypto/cipher_keys.h"
#include "crypto/zv_util.h"
#include "formats/version_manifest.h"
#include "pack_error.h"
#include "package_writer.h"
#include "shell/shell_fixture.h"

namespace fs = std::filesystem;
using namespace zvpack;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::vector<uint8_t> ReadAll(const fs::path& file) { return Bytes(zvtest::ReadFile(file)); }

// The single entry of a zip archive made in memory, read back with libzip.
std::pair<std::string, std::vector<uint8_t>> OnlyEntry(const std::vector<uint8_t>& zipBytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 before the error argument leaves the buffer with the caller. libzip reads zipBytes in
  // place, so the vector must stay unchanged until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  // Anything but a readable archive with exactly one entry gives an empty name, which then fails
  // the caller's comparison of inner + ".zip" with the file name.
  if (archive == nullptr || zip_get_num_entries(archive, 0) != 1) return {};
  zip_stat_t stat;
  zip_stat_index(archive, 0, 0, &stat);
  // stat.size is the uncompressed size, so this holds the bundle as it is after extraction.
  std::vector<uint8_t> bytes(stat.size);
  zip_file_t* file = zip_fopen_index(archive, 0, 0);
  zip_fread(file, bytes.data(), bytes.size());
  zip_fclose(file);
  // stat.name points into memory owned by the archive, so it is copied before zip_close releases
  // it.
  std::string name = stat.name;
  zip_close(archive);
  return {name, bytes};
}

// Each test publishes a small tree under its own m_root: one script and two asset folders. A
// folder's path becomes its bundle name in lower case with underscores, so assets/Ui/Main is
// published as ui_main.zip.
class CdnPublishTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const fs::path examples = fs::path(ZV_SOURCE_DIR) / "examples" / "game" / "package";
    // This process and the tree get the same key file, so encoding and decoding work from one set
    // of keys.
    ZvFramework::CipherKeys::Apply(ZvFramework::CipherKeys::LoadFile((examples / "keys.json").string()));
    zvtest::WriteFile(tree() / "package" / "keys.json", zvtest::ReadFile(examples / "keys.json"));
    zvtest::WriteFile(tree() / "lua" / "Main.lua", "function Main() end");
    zvtest::WriteFile(tree() / "assets" / "Ui" / "Main" / "title.txt", "the title");
    // A dependency is given by bundle name (fx_extra), not by folder path (Fx/Extra).
    zvtest::WriteFile(tree() / "assets" / "Ui" / "Main" / "bundle.json", R"({"dependencies": ["fx_extra"]})");
    zvtest::WriteFile(tree() / "assets" / "Fx" / "Extra" / "glow.txt", "module content");
    // This is the one bundle with a module number; the manifest must report 0 for the others.
    zvtest::WriteFile(tree() / "assets" / "Fx" / "Extra" / "bundle.json", R"({"module": 4})");
  }
  fs::path tree() const { return m_root / "tree"; }
  fs::path cdn() const { return m_root / "cdn"; }

  PublishOptions Options(BundleEncoding encoding = BundleEncoding::Full) const {
    PublishOptions options;
    options.tree = tree();
    options.out = cdn();
    options.version = "7";
    options.encoding = encoding;
    return options;
  }
};

// Walks the manifest in order and checks every entry against its own zip, against its slice of the
// data file and against the bundle inside the zip.
TEST_F(CdnPublishTest, ManifestRangesAndArchivesAgree) {
  const auto summary = PublishCdn(Options());
  const auto entries = ZvFramework::VersionManifest::Read(ReadAll(cdn() / "version.txt"));
  ASSERT_EQ(entries.size(), 4u);  // fx_extra, lua, ui_main, StreamingAssets
  EXPECT_EQ(summary.archives, 4u);
  EXPECT_EQ(zvtest::ReadFile(cdn() / "version_num.txt"), "7");  // exactly, no line end
  const auto data = ReadAll(cdn() / "res_bundle_data.dat");
  EXPECT_EQ(summary.dataBytes, data.size());
  // Ranges include both ends and leave no gaps: a first archive of 100 bytes takes 0 to 99, and
  // the next must start at 100.
  uint32_t expectedStart = 0;
  for (const auto& e : entries) {
    const auto zipBytes = ReadAll(cdn() / e.fileName);
    EXPECT_EQ(e.size, static_cast<int64_t>(zipBytes.size())) << e.fileName;
    EXPECT_EQ(e.md5, ZvFramework::ZVUtil::md5(std::string(zipBytes.begin(), zipBytes.end()))) << e.fileName;
    EXPECT_EQ(e.startPos, expectedStart) << e.fileName;
    EXPECT_EQ(e.endPos - e.startPos + 1, zipBytes.size()) << e.fileName;
    EXPECT_TRUE(std::equal(zipBytes.begin(), zipBytes.end(), data.begin() + e.startPos)) << e.fileName;
    expectedStart = e.endPos + 1;
    const auto [inner, bundleFile] = OnlyEntry(zipBytes);
    EXPECT_EQ(inner + ".zip", e.fileName);
    // An entry carries two hashes: md5 covers the zip as downloaded, check covers the bundle file
    // inside it.
    EXPECT_EQ(e.check, ZvFramework::ZVUtil::md5(std::string(bundleFile.begin(), bundleFile.end())));
    EXPECT_EQ(e.module, inner == "fx_extra" ? 4 : 0) << inner;
  }
  // The last range must end at the last byte, so the data file holds nothing after the final
  // archive.
  EXPECT_EQ(expectedStart, data.size());
}

TEST_F(CdnPublishTest, EveryEncodingDecodesThroughTheShellAndScriptsStayPlain) {
  for (auto encoding : {BundleEncoding::Plain, BundleEncoding::Full, BundleEncoding::Head}) {
    auto options = Options(encoding);
    options.force = true;  // the same version in each encoding
    PublishCdn(options);
    const auto [name, file] = OnlyEntry(ReadAll(cdn() / "ui_main.zip"));
    zvtest::WriteBytes(m_root / "ui_main", file);
    // The loader is not told which encoding was used; the same call must open all three.
    auto bundle = ZvFramework::GameManager::LoadAndDecode((m_root / "ui_main").string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->LoadText("title.txt").value_or(""), "the title");

    const auto [script, scriptFile] = OnlyEntry(ReadAll(cdn() / "lua.zip"));
    // The script bundle must begin with the same eight characters whichever encoding was asked
    // for.
    EXPECT_EQ(std::string(scriptFile.begin(), scriptFile.begin() + 8), "JpAcyz87");
    const auto [manifest, manifestFile] = OnlyEntry(ReadAll(cdn() / "StreamingAssets.zip"));
    zvtest::WriteBytes(m_root / "manifest", manifestFile);
    // The manifest bundle is opened with LoadFromFile rather than LoadAndDecode in all three
    // rounds.
    auto opened = ZvFramework::GameManager::LoadFromFile((m_root / "manifest").string());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetAssetType("AssetBundleManifest"), engine::AssetType::Manifest);
  }
}

// The data file joins all the archives, so a changed time stamp, entry order or compression result
// in one of them would show here. The second run needs no force, although the version is already
// published.
TEST_F(CdnPublishTest, TheSameTreeGivesTheSameBytes) {
  PublishCdn(Options());
  const auto first = ReadAll(cdn() / "res_bundle_data.dat");
  PublishCdn(Options());
  EXPECT_EQ(ReadAll(cdn() / "res_bundle_data.dat"), first);
}

TEST_F(CdnPublishTest, SeedsGoIntoAnExistingPackageOnly) {
  auto options = Options();
  options.package = m_root / "package";
  // The package folder does not exist yet, and publishing must refuse rather than create it. The
  // same options succeed below once WritePackage has made the folder.
  EXPECT_THROW(PublishCdn(options), PackError);

  PackageOptions package;
  package.tree = tree();
  package.out = m_root / "package";
  WritePackage(package);
  PublishCdn(options);
  EXPECT_EQ(ReadAll(m_root / "package" / "version.txt"), ReadAll(cdn() / "version.txt"));
  EXPECT_EQ(zvtest::ReadFile(m_root / "package" / "version_num.txt"), "7");
}

TEST_F(CdnPublishTest, BadInputWritesNothing) {
  auto noVersion = Options();
  noVersion.version.clear();
  EXPECT_THROW(PublishCdn(noVersion), PackError);
  // The module must be a number; a string is refused even though the version is now valid.
  zvtest::WriteFile(tree() / "assets" / "Fx" / "Extra" / "bundle.json", R"({"module": "four"})");
  EXPECT_THROW(PublishCdn(Options()), PackError);
  // Checked after both refusals: neither may have created the output folder.
  EXPECT_FALSE(fs::exists(cdn()));
  zvtest::WriteFile(m_root / "mine" / "notes.txt", "the user's");
  auto foreign = Options();
  foreign.out = m_root / "mine";
  // The module is made valid again so that the foreign output folder is the only reason left to
  // refuse.
  zvtest::WriteFile(tree() / "assets" / "Fx" / "Extra" / "bundle.json", R"({"module": 4})");
  EXPECT_THROW(PublishCdn(foreign), PackError);
  EXPECT_EQ(zvtest::ReadFile(m_root / "mine" / "notes.txt"), "the user's");
}

}  // namespace
