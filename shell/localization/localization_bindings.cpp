// The localization manager as the scripts see it.

#include "localization/localization_bindings.h"

#include "core/base.h"
#include "localization/localization_manager.h"
#include "lua/class_builder.h"

namespace ZvFramework {

using std::string;

// GetString is overloaded, one form being a template, so lambdas pick the two forms scripts get;
// the format argument is taken as a string. Reading CurrentLanguageCode is more than a plain read:
// with no language known yet, the getter detects one and stores it.
void BindLocalizationClasses(lua::Vm& vm) {
  lua::Class<LocalizationManager>(vm, "ZvFramework.LocalizationManager", "LocalizationManager")
      .Base<Manager>()
      .Property("CurrentLanguageCode", &LocalizationManager::CurrentLanguageCode,
                &LocalizationManager::SetCurrentLanguageCode)
      .Method("UpdateLanguageConfig", &LocalizationManager::UpdateLanguageConfig)
      .Method("GetRealCode", &LocalizationManager::GetRealCode)
      .Method("GetString", [](LocalizationManager& m, const string& key) { return m.GetString(key); })
      .Method("GetString",
              [](LocalizationManager& m, const string& key, const string& arg) { return m.GetString(key, arg); });
}

}  // namespace ZvFramework
