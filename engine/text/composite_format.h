#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/text/date_time.h"
#include "engine/text/format_arg.h"
#include "engine/text/number_format.h"

// The composite formatter: "{index[,alignment][:format]}" items in a text, "{{" and "}}" for
// literal braces, with the invariant culture's rules for numbers and dates.
//
// Numbers: standard formats N, F, D, X/x, E/e, P, G/g, R with an optional precision ("N2", "D4",
// "X8") and custom patterns ("0,0", "#,##0.00", "0.0%", sections split by ";"). Rounding is decimal
// rounding of the exact binary value: midpoints go away from zero, or to even when the caller asks.
// A value that rounds to zero prints without a minus sign ("{0:N1}" of -0.04 is "0.0").
// Without a format, a double prints its shortest text that reads back as the same value, in fixed
// notation unless its decimal exponent is 15 or more or below -4 ("0.1", "0.0001", "1E+20", "1E-05";
// 7 instead of 15 for a float); an integer prints its decimal digits, a bool "True" or "False", a DateTime its
// "G" form "MM/dd/yyyy HH:mm:ss", and an empty argument the empty text. Bools and texts ignore a
// format. Alignment pads with blanks to that many characters (UTF-8 code points), on the left for a
// positive width and on the right for a negative one.
//
// Errors raise std::invalid_argument with the system's texts: a malformed item or a stray brace
// "Input string was not in a correct format.", an index past the arguments "Index (zero based) must
// be greater than or equal to zero and less than the size of the argument list.", and a format a
// value cannot take (such as "D" of a fraction) "Format specifier was invalid.".
namespace engine {

std::string Format(std::string_view format, std::span<const FormatArg> args,
                   MidpointRounding rounding = MidpointRounding::AwayFromZero);

std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg()};  // one extra keeps the array non-empty
  return Format(format, std::span<const FormatArg>(list, sizeof...(A)));
}

// The same with midpoints rounded to even ("{0:F1}" of 2.25 is "2.2").
std::string FormatRoundToEven(std::string_view format, std::initializer_list<FormatArg> args);

template <class... A>
std::string FormatRoundToEven(std::string_view format, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg()};
  return Format(format, std::span<const FormatArg>(list, sizeof...(A)), MidpointRounding::ToEven);
}

// One value with one format, as the text of a single "{0:format}" item.
std::string FormatValue(const FormatArg& value, std::string_view format,
                        MidpointRounding rounding = MidpointRounding::AwayFromZero);

// `value` rounded to `decimals` fractional digits (decimals >= 0) by decimal rounding of its exact
// binary value: RoundToEven(2.675, 2) is 2.67 (the double is just below 2.675), RoundToEven(0.125, 2)
// is 0.12 and RoundAwayFromZero(0.125, 2) is 0.13.
double RoundToEven(double value, int decimals);
double RoundAwayFromZero(double value, int decimals);

}  // namespace engine
