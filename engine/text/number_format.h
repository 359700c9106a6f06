#pragma once

#include <string>
#include <string_view>

#include "engine/text/format_arg.h"

// Number formatting behind the composite formatter, with the invariant culture's symbols: group
// separator ",", decimal point ".", minus "-", groups of three, "NaN", "Infinity", "-Infinity".
namespace engine {

enum class MidpointRounding {
  AwayFromZero,  // 2.25 -> 2.3 and -2.25 -> -2.3 at one decimal (the formatter's default)
  ToEven,        // 2.25 -> 2.2 and 2.75 -> 2.8
};

namespace text_detail {

// Formats one number with a standard (a letter and an optional precision: "N2", "D4", "X", "E",
// "G", "R", "F1", "P0") or custom ("0,0", "#,##0.00", "0.0%", sections split by ";") numeric
// format; an empty `pattern` gives the general form. Throws std::invalid_argument for a format the
// value cannot take ("D" or "X" of a fraction) or that is not supported.
std::string FormatInteger(const FormatArg::Integer& value, std::string_view pattern, MidpointRounding rounding);
std::string FormatUnsigned(const FormatArg::Unsigned& value, std::string_view pattern, MidpointRounding rounding);
std::string FormatDouble(double value, std::string_view pattern, MidpointRounding rounding);
std::string FormatFloat(float value, std::string_view pattern, MidpointRounding rounding);

// `value` rounded to `decimals` fractional digits by decimal rounding of its exact binary value.
double RoundDecimal(double value, int decimals, MidpointRounding rounding);

}  // namespace text_detail
}  // namespace engine
