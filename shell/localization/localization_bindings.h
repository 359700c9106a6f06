#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers LocalizationManager with a fresh machine.
void BindLocalizationClasses(lua::Vm& vm);

}  // namespace ZvFramework
