/*
 * Records the language code asked for and logs the call; an empty code keeps the earlier request,
 * and no word list is loaded.
 */
#include "app/localization_manager.h"

#include "diag/zv_debug.h"

namespace ZvFramework {

void LocalizationManager::UpdateLanguageConfig(const std::string& defaultCode_) {
  if (!defaultCode_.empty()) m_requested = defaultCode_;
  ZvGame::ZvDebug::Log("res", "LocalizationManager.UpdateLanguageConfig(" + defaultCode_ +
                                  "): no language lists loaded (bundles are not supported by this player yet)");
}

}  // namespace ZvFramework
