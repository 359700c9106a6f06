#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers DESEncrypt and UEncrypt with a fresh machine.
void BindCryptoClasses(lua::Vm& vm);

}  // namespace ZvFramework
