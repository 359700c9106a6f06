#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/text/date_time.h"

namespace engine {

// One argument of a composite format: an integer (signed or unsigned, with its width in bits, which
// hexadecimal output of negative values needs), a double, a float, a bool, a text, a DateTime or
// nothing (printed as the empty text). Texts are copied, so an argument may outlive its source.
class FormatArg {
 public:
  struct Integer {
    int64_t value;
    int bits;
  };
  struct Unsigned {
    uint64_t value;
    int bits;
  };
  struct Null {};

  FormatArg() = default;
  FormatArg(std::nullptr_t) {}

  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
           !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>) FormatArg(T value) {
    if constexpr (std::is_signed_v<T>) {
      m_value = Integer{static_cast<int64_t>(value), static_cast<int>(sizeof(T) * 8)};
    } else {
      m_value = Unsigned{static_cast<uint64_t>(value), static_cast<int>(sizeof(T) * 8)};
    }
  }
  FormatArg(bool value) : m_value(value) {}
  FormatArg(double value) : m_value(value) {}
  FormatArg(float value) : m_value(value) {}
  FormatArg(char value) : m_value(std::string(1, value)) {}
  FormatArg(const char* value) : m_value(value != nullptr ? std::string(value) : std::string()) {}
  FormatArg(std::string_view value) : m_value(std::string(value)) {}
  FormatArg(const std::string& value) : m_value(value) {}
  FormatArg(std::string&& value) : m_value(std::move(value)) {}
  FormatArg(const DateTime& value) : m_value(value) {}

  using Value = std::variant<Null, Integer, Unsigned, double, float, bool, std::string, DateTime>;
  const Value& value() const { return m_value; }

 private:
  Value m_value;
};

}  // namespace engine
