#pragma once
// The texts the shell shows outside the Lua screens, in the player's language. The word lists
// are JSON text assets of the bundle "arts/language".

#include <set>
#include <string>
#include <unordered_map>

#include "core/base.h"
#include "engine/text/composite_format.h"

namespace ZvFramework {

class LocalizationManager : public Manager {
 public:
  static constexpr const char* LANGUAGE_SETTING_KEY = "LANGUAGE_SETTING_KEY";

  std::string CurrentLanguageCode();
  void SetCurrentLanguageCode(const std::string& value);

  void UpdateLanguageConfig(const std::string& defaultCode_);
  std::string GetRealCode() const;
  // Null for a missing key; an empty key raises "Key is invalid.".
  const std::string* GetRawString(const std::string& key) const;
  std::string GetString(const std::string& key) const;
  template <class T>
  std::string GetString(const std::string& key, const T& arg) const {
    const std::string* text = GetRawString(key);
    return text != nullptr ? engine::Format(*text, arg) : std::string();
  }

  const std::set<std::string>& ValidCodes() const { return validCode; }
  const std::string& DefaultCode() const { return defaultCode; }

 private:
  // The system culture's name ("en-US"), from the process locale.
  static std::string SystemCultureName();

  std::set<std::string> validCode;
  std::unordered_map<std::string, std::string> wordDictionary;
  std::string defaultCode = "en";
  std::string langCode;
};

}  // namespace ZvFramework
