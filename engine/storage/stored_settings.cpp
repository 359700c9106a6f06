/*
 * Keeps settings as plain JSON text by giving SettingsFile a codec that passes bytes through, and
 * forwards the static calls to one shared table that does the locking, loading and saving.
 */
#include "engine/storage/stored_settings.h"

#include "engine/storage/settings_file.h"

namespace engine {
namespace {

class PlainSettingsFile final : public detail::SettingsFile {
 public:
  PlainSettingsFile() : SettingsFile("StoredSettings", StoredSettings::kFileName, 0644) {}

 protected:
  // Neither direction can fail, so error stays untouched. Damaged content is caught later, when
  // EnsureLoadedLocked parses the text.
  std::optional<std::string> Encode(const std::string& text, std::string* error) override { return text; }
  std::optional<std::string> Decode(const std::string& bytes, std::string* error) override { return bytes; }
};

// Created at the first call, so the table exists before whichever static method needs it, and
// initialized once even when several threads arrive together.
PlainSettingsFile& File() {
  static PlainSettingsFile file;
  return file;
}

}  // namespace

int StoredSettings::GetInt(const std::string& key, int defaultValue) { return File().GetInt(key, defaultValue); }
void StoredSettings::SetInt(const std::string& key, int value) { File().SetInt(key, value); }
float StoredSettings::GetFloat(const std::string& key, float defaultValue) {
  return File().GetFloat(key, defaultValue);
}
void StoredSettings::SetFloat(const std::string& key, float value) { File().SetFloat(key, value); }
std::string StoredSettings::GetString(const std::string& key, const std::string& defaultValue) {
  return File().GetString(key, defaultValue);
}
void StoredSettings::SetString(const std::string& key, const std::string& value) { File().SetString(key, value); }
bool StoredSettings::HasKey(const std::string& key) { return File().HasKey(key); }
void StoredSettings::DeleteKey(const std::string& key) { File().DeleteKey(key); }
void StoredSettings::DeleteAll() { File().DeleteAll(); }
bool StoredSettings::Save() { return File().Save(); }
void StoredSettings::Reset() { File().Reset(); }

}  // namespace engine
