/*
 * Picks the player's language and answers text lookups from one word list held in memory. The code
 * comes from the stored setting, the native side or the process locale, in that order;
 * UpdateLanguageConfig then matches it against the codes the bundle lists and loads the matching
 * words. GetRealCode reads the cached code alone, so CurrentLanguageCode or its setter has to run
 * before UpdateLanguageConfig for the player's choice to count.
 */
#include "localization/localization_manager.h"

#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/storage/stored_settings.h"
#include "luahost/resource_manager.h"
#include "platform/native_bridge.h"

namespace ZvFramework {

namespace {

constexpr const char* kPath = "arts/language";
constexpr const char* kLanguageList = "main_word_list.json";

}  // namespace

// Turns a POSIX locale into a culture name: "pt_BR.UTF-8" is cut at the dot and becomes "pt-BR".
// LC_ALL wins over LANG unless it is unset or empty.
std::string LocalizationManager::SystemCultureName() {
  const char* lang = std::getenv("LC_ALL");
  if (lang == nullptr || *lang == '\0') lang = std::getenv("LANG");
  std::string name = lang != nullptr ? lang : "";
  name = name.substr(0, name.find('.'));
  if (name.empty() || name == "C" || name == "POSIX") return "en-US";
  for (auto& c : name)
    if (c == '_') c = '-';
  return name;
}

std::string LocalizationManager::CurrentLanguageCode() {
  if (!langCode.empty()) return langCode;
  langCode = engine::StoredSettings::GetString(LANGUAGE_SETTING_KEY, "");
  if (langCode.empty()) {
    std::string code;
    NativeBridge* bridge = NativeBridge::Instance();
    try {
      // GetLocale is asked for only from this SDK version on. An older version, a missing bridge
      // or a throw leaves code empty, and the process locale decides.
      if (bridge != nullptr && NativeBridge::VersionString2Int(bridge->NativeCallArgs1("GetSDKVersion", "")) >= 10006)
        code = bridge->NativeCallArgs1("GetLocale", "");
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("GetLocale: ") + e.what());
    }
    if (code.empty()) code = SystemCultureName();
    langCode = code;
    // Storing the detected code fixes it for later starts, which then no longer follow the system
    // locale.
    engine::StoredSettings::SetString(LANGUAGE_SETTING_KEY, langCode);
  }
  return langCode;
}

void LocalizationManager::SetCurrentLanguageCode(const std::string& value) {
  langCode = value;
  engine::StoredSettings::SetString(LANGUAGE_SETTING_KEY, langCode);
}

void LocalizationManager::UpdateLanguageConfig(const std::string& defaultCode_) {
  ResourceManager* resources = resourceManager();
  engine::TextAsset* mainAssets = resources != nullptr ? resources->LoadText(kPath, kLanguageList) : nullptr;
  if (mainAssets == nullptr) {
    engine::Log::Error("Error！mainAssets == null");
    return;
  }
  validCode.clear();
  const std::string listText = mainAssets->text();
  try {
    const auto list = nlohmann::json::parse(listText);
    if (!list.contains("default")) engine::Log::Error("word_list not found default");
    if (!list.contains("list")) engine::Log::Error("word_list not found list");
    engine::Log::Info(listText);
    defaultCode = defaultCode_.empty() ? list.at("default").get<std::string>() : defaultCode_;
    for (const auto& code : list.at("list")) validCode.insert(code.get<std::string>());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("word_list: ") + e.what());
    return;
  }

  const std::string code = GetRealCode();
  const std::string wordListName = code + "_cs_word_list.json";
  engine::TextAsset* wordListAssets = resources->LoadText(kPath, wordListName);
  if (wordListAssets == nullptr) {
    engine::Log::Error(engine::Format("Error！wordListAssets == null, code:{0}", code));
    return;
  }
  try {
    // Filled aside and moved in at the end, so a list that fails to parse leaves the previous
    // words in use.
    std::unordered_map<std::string, std::string> words;
    const auto list = nlohmann::json::parse(wordListAssets->text());
    for (const auto& [key, value] : list.items())
      words[key] = value.is_string() ? value.get<std::string>() : value.dump();
    wordDictionary = std::move(words);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("word list ") + wordListName + ": " + e.what());
  }
  resources->UnLoadAsset(kPath, wordListName, false, true);
  resources->UnLoadAsset(kPath, kLanguageList, false, true);
}

// Tries the full code, then the part before the dash, then the default: with "en" and "pt" valid,
// "pt-BR" gives "pt" and "fr-FR" gives the default.
std::string LocalizationManager::GetRealCode() const {
  if (validCode.count(langCode)) return langCode;
  const auto dash = langCode.find('-');
  if (dash != std::string::npos && dash > 0 && validCode.count(langCode.substr(0, dash)))
    return langCode.substr(0, dash);
  return defaultCode;
}

// The pointer leads into the dictionary and is valid until UpdateLanguageConfig next replaces it.
const std::string* LocalizationManager::GetRawString(const std::string& key) const {
  if (key.empty()) throw std::invalid_argument("Key is invalid.");
  auto it = wordDictionary.find(key);
  return it == wordDictionary.end() ? nullptr : &it->second;
}

std::string LocalizationManager::GetString(const std::string& key) const {
  const std::string* text = GetRawString(key);
  return text != nullptr ? *text : std::string();
}

}  // namespace ZvFramework
