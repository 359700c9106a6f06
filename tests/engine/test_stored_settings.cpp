// Stored settings: typed values, persistence, atomic saves and corrupt files.

#include <nlohmann/json.hpp>

#include "engine/storage/stored_settings.h"
#include "test_support.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class StoredSettingsTest : public enginetest::EngineTest {
 protected:
  fs::path file() const { return writable() / "stored_settings.json"; }
};

TEST_F(StoredSettingsTest, ValuesPersistAcrossAReload) {
  StoredSettings::SetInt("ZvUpdataUrlIndex", 2);
  StoredSettings::SetFloat("BgmVal", 0.35f);
  StoredSettings::SetString("LANGUAGE_SETTING_KEY", "zh-CN");
  ASSERT_TRUE(StoredSettings::Save());

  StoredSettings::Reset();  // forget everything in memory, as a new process would
  EXPECT_EQ(StoredSettings::GetInt("ZvUpdataUrlIndex"), 2);
  // 0.35 has no exact binary form, so strict equality shows that the float survives the trip
  // through text unchanged.
  EXPECT_EQ(StoredSettings::GetFloat("BgmVal"), 0.35f);
  EXPECT_EQ(StoredSettings::GetString("LANGUAGE_SETTING_KEY"), "zh-CN");

  // The file is plain JSON with each value's type.
  auto json = nlohmann::json::parse(ReadFile(file()));
  // The number kinds must stay distinct in the file, because after a reload the getters tell an
  // int from a float by them.
  EXPECT_TRUE(json["ZvUpdataUrlIndex"].is_number_integer());
  EXPECT_TRUE(json["BgmVal"].is_number_float());
  EXPECT_EQ(json["LANGUAGE_SETTING_KEY"], "zh-CN");
  // Written through a temporary that is gone afterwards.
  for (const auto& entry : fs::directory_iterator(writable())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(StoredSettingsTest, TypesKeysAndDefaults) {
  EXPECT_EQ(StoredSettings::GetInt("missing", 7), 7);
  EXPECT_EQ(StoredSettings::GetString("missing"), "");
  StoredSettings::SetInt("n", 5);
  // A whole number on purpose: stored as a float, it must not be readable as the int 2.
  StoredSettings::SetFloat("f", 2.0f);
  StoredSettings::SetString("s", "text");
  // A getter of another type yields its default.
  EXPECT_EQ(StoredSettings::GetFloat("n", -1.0f), -1.0f);
  EXPECT_EQ(StoredSettings::GetInt("f", -1), -1);
  EXPECT_EQ(StoredSettings::GetInt("s", -1), -1);
  EXPECT_EQ(StoredSettings::GetString("n", "d"), "d");
  // A setter replaces both the value and its type, so the former int is now read as a string.
  StoredSettings::SetString("n", "now text");
  EXPECT_EQ(StoredSettings::GetString("n"), "now text");

  EXPECT_TRUE(StoredSettings::HasKey("f"));
  StoredSettings::DeleteKey("f");
  EXPECT_FALSE(StoredSettings::HasKey("f"));
  StoredSettings::DeleteAll();
  EXPECT_FALSE(StoredSettings::HasKey("n"));
  // Saving after DeleteAll makes the removal last: the reload that follows must not bring the old
  // entries back.
  ASSERT_TRUE(StoredSettings::Save());
  StoredSettings::Reset();
  EXPECT_FALSE(StoredSettings::HasKey("s"));
}

TEST_F(StoredSettingsTest, ACorruptFileIsKeptAsideAndTheSettingsStartEmpty) {
  const std::string garbage = "{\"ZvUpdataUrlIndex\": 3, truncated";
  // Must be in place before the first getter, since the settings load on first use.
  WriteFile(file(), garbage);
  EXPECT_EQ(StoredSettings::GetInt("ZvUpdataUrlIndex", -1), -1);
  EXPECT_EQ(log().Count(LogType::Error, "unreadable"), 1);
  // The unreadable file is kept byte for byte, so its content can still be recovered by hand.
  EXPECT_EQ(ReadFile(writable() / "stored_settings.json.corrupt"), garbage);

  // The store stays usable after the failure and writes a new, valid file under the usual name.
  StoredSettings::SetInt("ZvUpdataUrlIndex", 4);
  ASSERT_TRUE(StoredSettings::Save());
  StoredSettings::Reset();
  EXPECT_EQ(StoredSettings::GetInt("ZvUpdataUrlIndex"), 4);

  // Valid JSON that is not an object is just as unusable.
  StoredSettings::Reset();
  // Written after the Reset, so the next access loads this file and not the values still held in
  // memory.
  WriteFile(file(), "[1, 2, 3]");
  EXPECT_FALSE(StoredSettings::HasKey("ZvUpdataUrlIndex"));
  // A newer corrupt file replaces the one kept aside earlier.
  EXPECT_EQ(ReadFile(writable() / "stored_settings.json.corrupt"), "[1, 2, 3]");
}

TEST_F(StoredSettingsTest, LoadsLazilyOnceTheWritableDirectoryIsKnown) {
  Application::SetWritableDataPath("");
  StoredSettings::SetInt("early", 1);  // kept in memory for now
  // Without a directory there is nowhere to write, so the save fails and logs, but the value stays
  // in memory.
  EXPECT_FALSE(StoredSettings::Save());
  EXPECT_EQ(log().Count(LogType::Error, "SetWritableDataPath"), 1);

  WriteFile(file(), R"({"fromFile": "yes"})");
  Application::SetWritableDataPath(writable().string());
  // The load was put off until now. It merges the file with what was set before: "fromFile" comes
  // from disk and "early" from memory.
  EXPECT_EQ(StoredSettings::GetString("fromFile"), "yes");
  EXPECT_EQ(StoredSettings::GetInt("early"), 1);
  ASSERT_TRUE(StoredSettings::Save());
  StoredSettings::Reset();
  EXPECT_EQ(StoredSettings::GetInt("early"), 1);

  // Another directory has settings of its own; unsaved changes go to the directory they were
  // made for.
  StoredSettings::SetInt("late", 9);
  const fs::path other = dir() / "other";
  // Switching directories first writes the unsaved "late" to the old one, which is why it is found
  // again after switching back.
  Application::SetWritableDataPath(other.string());
  // "early" was saved in the first directory, so it must not show through in this one.
  EXPECT_FALSE(StoredSettings::HasKey("early"));
  Application::SetWritableDataPath(writable().string());
  EXPECT_EQ(StoredSettings::GetInt("late"), 9);
}

TEST_F(StoredSettingsTest, ShutdownSavesPendingChanges) {
  StoredSettings::SetString("cur_web_ip_index", "1");
  // The test never calls Save itself, so this shutdown is what writes the value.
  Player::Instance().Shutdown();
  // Empties the memory, so the value below can only come from the file.
  StoredSettings::Reset();
  EXPECT_EQ(StoredSettings::GetString("cur_web_ip_index"), "1");
}

}  // namespace
