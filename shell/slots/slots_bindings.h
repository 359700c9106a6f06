#pragma once

namespace lua {
class Vm;
}

namespace Slots {

// Registers the slot machine descriptions with a fresh machine.
void BindSlotClasses(lua::Vm& vm);

}  // namespace Slots
