#pragma once
// How a value of the scripts reads in a log line or as an argument of a composite format: the
// log calls that Lua makes take any value, not only text.

#include <string>

#include "engine/text/format_arg.h"
#include "lua/value.h"

namespace ZvFramework {

// Numbers with an integral value format as integers ("{0}" of 3 is "3", and "{0:D4}" works);
// other numbers as doubles; nil as the empty argument; booleans as True / False; tables,
// functions and userdata by their kind ("table", "function", "userdata").
engine::FormatArg ToFormatArg(const lua::Value& value);
// The value's text as "{0}" formats it.
std::string ToLogText(const lua::Value& value);

}  // namespace ZvFramework
