#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers Abonormal and SecondTipView with a fresh machine.
void BindDialogClasses(lua::Vm& vm);

}  // namespace ZvFramework
