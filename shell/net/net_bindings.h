#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers NetworkManager and ByteBuffer with a fresh machine (called by BindShellClasses).
void BindNetClasses(lua::Vm& vm);

}  // namespace ZvFramework
