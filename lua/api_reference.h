#pragma once
// The reference of everything bound to a VM, for script authors: every published class (its
// qualified and global names, its bases) with its constructors, constants, enumerations, fields,
// properties, methods, static functions and operators, each overload with the Lua types of its
// parameters and results, and the enumerations published on their own. Written as Markdown,
// grouped by namespace, sorted by name, with an index at the top: the same bindings give the
// same text byte for byte.

#include <string>

#include "lua/vm.h"

namespace lua {

std::string ApiReferenceMarkdown(Vm& vm);

}  // namespace lua
