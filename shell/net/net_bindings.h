#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers NetworkManager and ByteBuffer with a fresh machine (the boot layer adds it to every new machine).
void BindNetClasses(lua::Vm& vm);

}  // namespace ZvFramework
