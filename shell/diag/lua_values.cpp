/*
 * Turns script values into format arguments by switching on their type, so log calls can take any
 * of them; ToLogText returns strings directly and formats the rest through ToFormatArg.
 */
#include "diag/lua_values.h"

#include <cmath>
#include <cstdint>

#include "engine/text/composite_format.h"

namespace ZvFramework {

engine::FormatArg ToFormatArg(const lua::Value& value) {
  switch (value.type()) {
    case lua::Value::Type::Nil:
      return engine::FormatArg();
    case lua::Value::Type::Boolean:
      return engine::FormatArg(*value.AsBoolean());
    case lua::Value::Type::Number: {
      const double number = *value.AsNumber();
      // 2^63 bounds the doubles that convert to int64_t exactly.
      if (std::trunc(number) == number && std::fabs(number) < 9223372036854775808.0)
        return engine::FormatArg(static_cast<int64_t>(number));
      return engine::FormatArg(number);
    }
    case lua::Value::Type::String:
      return engine::FormatArg(*value.AsString());
    case lua::Value::Type::Table:
      return engine::FormatArg("table");
    case lua::Value::Type::Function:
      return engine::FormatArg("function");
    case lua::Value::Type::Userdata:
      return engine::FormatArg("userdata");
  }
  return engine::FormatArg();
}

std::string ToLogText(const lua::Value& value) {
  if (const std::string* text = value.AsString()) return *text;
  return engine::Format("{0}", ToFormatArg(value));
}

}  // namespace ZvFramework
