// The localization manager as the scripts see it.

#include "localization/localization_bindings.h"

#include <optional>

#include "core/base.h"
#include "diag/lua_values.h"
#include "localization/localization_manager.h"
#include "lua/class_builder.h"
#include "lua/value.h"

namespace ZvFramework {

using std::string;

void BindLocalizationClasses(lua::Vm& vm) {
  lua::Class<LocalizationManager>(vm, "ZvFramework.LocalizationManager", "LocalizationManager")
      .Base<Manager>()
      .Constant("LANGUAGE_SETTING_KEY", string(LocalizationManager::LANGUAGE_SETTING_KEY))
      .Property("CurrentLanguageCode", &LocalizationManager::CurrentLanguageCode,
                &LocalizationManager::SetCurrentLanguageCode)
      .Method("UpdateLanguageConfig", &LocalizationManager::UpdateLanguageConfig)
      .Method("GetRealCode", &LocalizationManager::GetRealCode)
      .Method("GetString", [](LocalizationManager& m, const string& key) { return m.GetString(key); })
      // Null for a missing key; an empty key raises "Key is invalid.".
      .Method("GetRawString",
              [](LocalizationManager& m, const string& key) -> std::optional<string> {
                const string* text = m.GetRawString(key);
                return text != nullptr ? std::optional<string>(*text) : std::nullopt;
              })
      // The argument keeps its kind, so "{0:N0}" formats a number as a number.
      .Method("GetString", [](LocalizationManager& m, const string& key, const lua::Value& arg) {
        return m.GetString(key, ToFormatArg(arg));
      });
}

}  // namespace ZvFramework
