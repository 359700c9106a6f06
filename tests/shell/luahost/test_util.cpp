// The Util facade's conversions, digests, files and scene helpers.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "engine/scene/scene_object.h"
#include "luahost/util.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// Checks the Util facade group by group: text and number conversions, digests, random values,
// files, device state, scene helpers and the data directory layout. Most calls are static and
// stand alone, with expected values written out. The file tests work under the fixture's temporary
// root, and the layout test sets the update mode and platform before asking for paths, since the
// answers depend on both.
class UtilTest : public zvtest::ShellTest {};

TEST_F(UtilTest, TextAndNumberConversions) {
  // The part after the last underscore is the result; a name without one comes back whole.
  EXPECT_EQ(Util::Uid("ab_cd_12"), "12");
  EXPECT_EQ(Util::Uid("abc"), "abc");
  // The lowest byte is printed first: 127 sits in the low byte and the 1, shifted by 24, in the
  // top one.
  EXPECT_EQ(Util::IP2String((1LL << 24) | 127), "127.0.0.1");
  // Zero is shown as 0.1, so a size never reads as nothing; 1572864 is 1.5 times 1048576.
  EXPECT_EQ(Util::ToByteUnitFormat(0), "0.1");
  EXPECT_EQ(Util::ToByteUnitFormat(1572864), "1.5");
  // The division by 1024 drops the remainder, so 2047 is still 1.
  EXPECT_EQ(Util::ToByteUnit(2047), 1);
  EXPECT_EQ(Util::FormatForMoney(1234567), "1,234,567");
  EXPECT_EQ(Util::PathNormalize("a\\b"), "a/b");
  // Double slashes are replaced in a single pass, so three become two and not one.
  EXPECT_EQ(Util::PathNormalize("a///b"), "a//b");
  // The double nearest to 2.675 lies slightly below it, so two decimals give 2.67 and not 2.68.
  EXPECT_FLOAT_EQ(Util::Float(2.675), 2.67f);
  EXPECT_FLOAT_EQ(Util::Float(0.125), 0.12f);  // midpoint to even
  EXPECT_EQ(Util::Int("42"), 42);
  EXPECT_EQ(Util::Int(2.5), 2);
  // Trailing characters and values beyond 32 bits raise instead of being cut; Long accepts the
  // larger number.
  EXPECT_ANY_THROW(Util::Int("4x"));
  EXPECT_ANY_THROW(Util::Int("99999999999"));
  EXPECT_EQ(Util::Long("99999999999"), 99999999999LL);
  // An empty optional adds nothing to the text.
  EXPECT_EQ(Util::BuildString("a", "b", std::optional<std::string>()), "ab");
  EXPECT_EQ(Util::BuildString("a", "b", "c", std::optional<std::string>("d")), "abcd");
}

TEST_F(UtilTest, PatternsAreNotAnchored) {
  EXPECT_FALSE(Util::CheckIsUrlFormat(" "));
  EXPECT_FALSE(Util::CheckIsUrlFormat(""));
  // The address may stand anywhere in the text, so a true result does not mean that the whole
  // string is an address.
  EXPECT_TRUE(Util::CheckIsUrlFormat("see cdn.example.com/pkg/a.zip now"));
  EXPECT_FALSE(Util::CheckIsUrlFormat("no host here"));
}

TEST_F(UtilTest, BytesAndDigests) {
  // The 0xEE filler makes an unwritten byte visible; the value 1 is stored lowest byte first and
  // overwrites all four.
  std::vector<uint8_t> data(4, 0xEE);
  EXPECT_TRUE(Util::Int32ToBytes(1, data, 0));
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 0, 0}));
  // Four bytes from offset 1 would need five, so the call returns false.
  EXPECT_FALSE(Util::Int32ToBytes(1, data, 1));
  EXPECT_EQ(Util::ToMD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Util::To16String(Util::ToMD5Bytes({'a', 'b', 'c'})), "900150983cd24fb0d6963f7d28e17f72");
  zvtest::WriteFile(m_root / "f.bin", "abc");
  EXPECT_EQ(Util::md5file((m_root / "f.bin").string()), "900150983cd24fb0d6963f7d28e17f72");
  try {
    Util::md5file((m_root / "missing").string());
    // Without this line the test would pass when nothing is thrown at all.
    FAIL() << "a missing file raises";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u);
  }
  EXPECT_TRUE(Util::IsByteArrayStartWith({1, 2, 3}, {1, 2}));
  // A prefix longer than the data is simply no match.
  EXPECT_FALSE(Util::IsByteArrayStartWith({1}, {1, 2}));
}

TEST_F(UtilTest, RandomRanges) {
  for (int i = 0; i < 200; ++i) {
    const int v = Util::Random(3, 6);
    EXPECT_GE(v, 3);
    // The integer form excludes its upper bound, giving 3, 4 or 5, while the float form may return
    // its upper bound.
    EXPECT_LT(v, 6);
    const float f = Util::Random(0.5f, 0.75f);
    EXPECT_GE(f, 0.5f);
    EXPECT_LE(f, 0.75f);
  }
  const std::string key = Util::GetVKey(32);
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
}

TEST_F(UtilTest, FilesAndDirectories) {
  zvtest::WriteFile(m_root / "src/a.txt", "A");
  zvtest::WriteFile(m_root / "src/sub/b.txt", "B");
  // Copying goes into subfolders but skips .meta files, which the missing target below confirms.
  zvtest::WriteFile(m_root / "src/sub/b.txt.meta", "skip");
  EXPECT_TRUE(Util::CopyDirectory((m_root / "src").string() + "/", (m_root / "dst").string() + "/"));
  EXPECT_EQ(zvtest::ReadFile(m_root / "dst/sub/b.txt"), "B");
  EXPECT_FALSE(std::filesystem::exists(m_root / "dst/sub/b.txt.meta"));
  EXPECT_TRUE(Util::IsFileExist((m_root / "dst/a.txt").string()));
  EXPECT_FALSE(Util::IsFileExist(""));
  EXPECT_EQ(Util::GetFileSize((m_root / "dst/a.txt").string()), 1);
  EXPECT_EQ(Util::ReadAllText((m_root / "dst/a.txt").string()).value_or(""), "A");
  EXPECT_FALSE(Util::ReadAllText((m_root / "none").string()).has_value());
  // ReadFile and ReadAllText report a missing file as no value, whereas ReadAllBytes raises, so
  // callers must handle the two differently.
  EXPECT_FALSE(Util::ReadFile("").has_value());
  EXPECT_FALSE(Util::ReadFile((m_root / "none").string()).has_value());
  EXPECT_ANY_THROW(Util::ReadAllBytes((m_root / "none").string()));
}

TEST_F(UtilTest, DeviceAndNetworkState) {
  // Carrier data counts as available but not as Wi-Fi.
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_TRUE(Util::NetAvailable());
  EXPECT_FALSE(Util::IsWifi());
  engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
  EXPECT_FALSE(Util::NetAvailable());
  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  EXPECT_FALSE(Util::IsShowUploadLog());
  AppConst::ZvGPRM = false;
  EXPECT_TRUE(Util::IsShowVersion());
  Util::SetDeviceInformation(1, 2);
  EXPECT_EQ(Util::GetDeviceName(), 1);
  EXPECT_EQ(Util::GetDeviceType(), 2);
}

TEST_F(UtilTest, ChildPeerAndClear) {
  engine::SceneObject* root = engine::SceneObject::Create("root");
  engine::SceneObject* a = engine::SceneObject::Create("a", root);
  engine::SceneObject* b = engine::SceneObject::Create("b", a);
  engine::SceneObject::Create("c", root);
  EXPECT_EQ(Util::Child(root, "a/b"), b);
  EXPECT_EQ(Util::Child(root, "x"), nullptr);
  EXPECT_EQ(Util::Child(nullptr, "a"), nullptr);
  // Peer looks among the siblings of a, so it finds c under root.
  EXPECT_EQ(Util::Peer(a, "c")->GetName(), "c");
  Util::ClearChild(root);
  // The children are counted after a frame, when their destruction has finished.
  StepFrames(1);
  EXPECT_EQ(root->transform().childCount(), 0);
}

TEST_F(UtilTest, DataDirectoryLayout) {
  // Without updates the packaged folder itself is the data path; with them it becomes
  // StreamingAssets in the data directory, and Zips sits beside it rather than inside it.
  AppConst::UpdateMode = false;
  EXPECT_EQ(Util::DataPath(), package().string());
  EXPECT_EQ(Util::DataZipPath(), package().string() + "/Zips");
  AppConst::UpdateMode = true;
  EXPECT_EQ(Util::DataPath(), data().string() + "/StreamingAssets");
  EXPECT_EQ(Util::DataZipPath(), data().string() + "/Zips");
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
  // On the Windows player the last folder of the package path is replaced:
  // /games/demo/StreamingAssets leads to /games/demo/_Data, with update mode still on.
  engine::Application::SetPackageDataPath("/games/demo/StreamingAssets");
  EXPECT_EQ(Util::DataPath(), "/games/demo/_Data/VuRaRu");
  EXPECT_EQ(Util::DataZipPath(), "/games/demo/_Data/Zips");
  EXPECT_EQ(Util::GetStreamingAssetUrl(), "/games/demo/StreamingAssets/");
}

}  // namespace
