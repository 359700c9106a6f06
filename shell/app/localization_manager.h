#pragma once
// The language tables. The word lists live in the bundle "arts/language"; until bundles are
// supported the manager only records the language code it was asked for.

#include <string>

#include "app/base.h"

namespace ZvFramework {

class LocalizationManager : public Manager {
 public:
  void UpdateLanguageConfig(const std::string& defaultCode_);
  const std::string& RequestedLanguage() const { return m_requested; }

 private:
  std::string m_requested;
};

}  // namespace ZvFramework
