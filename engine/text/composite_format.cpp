/*
 * Expands numbered items in a format text into the texts of the arguments. The main Format
 * overload walks the text once, copying literals and parsing each item in place, then has
 * FormatValue turn the argument into text and pads the result. FormatValue picks a formatter by
 * the type held in the argument. The other entry points only choose the rounding mode or wrap
 * their arguments in a span.
 */
#include "engine/text/composite_format.h"

#include <stdexcept>

#include "engine/text/date_format.h"

namespace engine {

namespace {

constexpr const char* kFormatError = "Input string was not in a correct format.";
constexpr const char* kIndexError =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
// Index and alignment stop here, as the system's own parser does.
constexpr int kLimit = 1'000'000;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). The two bytes C3 A9 count as
// one, because A9 & C0 is 80.
size_t CodePoints(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

// Merges the call operators of several lambdas into one object, so std::visit picks the lambda by
// the type of the held value.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Null gives an empty text, which Format still pads to the item's width. Rounding reaches only the
// number formatters; a date takes just the format.
std::string FormatValue(const FormatArg& value, std::string_view format, MidpointRounding rounding) {
  return std::visit(Overloaded{
                        [](const FormatArg::Null&) { return std::string(); },
                        [&](const FormatArg::Integer& v) { return text_detail::FormatInteger(v, format, rounding); },
                        [&](const FormatArg::Unsigned& v) { return text_detail::FormatUnsigned(v, format, rounding); },
                        [&](double v) { return text_detail::FormatDouble(v, format, rounding); },
                        [&](float v) { return text_detail::FormatFloat(v, format, rounding); },
                        [](bool v) { return std::string(v ? "True" : "False"); },
                        [](const std::string& v) { return v; },
                        [&](const DateTime& v) { return text_detail::FormatDate(v, format); },
                    },
                    value.value());
}

// Scans left to right, so "{0}}}" is the item {0} followed by an escaped brace. An error throws,
// and the text built so far is lost.
std::string Format(std::string_view format, std::span<const FormatArg> args, MidpointRounding rounding) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  const size_t length = format.size();
  size_t pos = 0;
  while (pos < length) {
    const char c = format[pos];
    if (c == '}') {
      if (pos + 1 < length && format[pos + 1] == '}') {
        out.push_back('}');
        pos += 2;
        continue;
      }
      throw std::invalid_argument(kFormatError);
    }
    if (c != '{') {
      out.push_back(c);
      ++pos;
      continue;
    }
    if (pos + 1 < length && format[pos + 1] == '{') {
      out.push_back('{');
      pos += 2;
      continue;
    }

    // An item: index, optional ",alignment", optional ":format", then '}'. Blanks may follow
    // the index and the alignment.
    ++pos;
    if (pos >= length || format[pos] < '0' || format[pos] > '9') {
      throw std::invalid_argument(kFormatError);
    }
    int index = 0;
    while (pos < length && format[pos] >= '0' && format[pos] <= '9') {
      index = index * 10 + (format[pos] - '0');
      // Checked after each digit, so the value stays below 1000000 before the next multiplication
      // and cannot overflow an int. 999999 is the largest index accepted.
      if (index >= kLimit) {
        throw std::invalid_argument(kFormatError);
      }
      ++pos;
    }
    while (pos < length && format[pos] == ' ') {
      ++pos;
    }
    int width = 0;
    bool leftAlign = false;
    if (pos < length && format[pos] == ',') {
      ++pos;
      while (pos < length && format[pos] == ' ') {
        ++pos;
      }
      if (pos < length && format[pos] == '-') {
        leftAlign = true;
        ++pos;
      }
      if (pos >= length || format[pos] < '0' || format[pos] > '9') {
        throw std::invalid_argument(kFormatError);
      }
      while (pos < length && format[pos] >= '0' && format[pos] <= '9') {
        width = width * 10 + (format[pos] - '0');
        if (width >= kLimit) {
          throw std::invalid_argument(kFormatError);
        }
        ++pos;
      }
      while (pos < length && format[pos] == ' ') {
        ++pos;
      }
    }
    std::string_view itemFormat;
    if (pos < length && format[pos] == ':') {
      const size_t start = ++pos;
      // The format ends at the first '}' and may not contain '{', so an item cannot hold a literal
      // brace. "{0:}" gives an empty format, the same as none.
      while (pos < length && format[pos] != '}') {
        if (format[pos] == '{') {
          throw std::invalid_argument(kFormatError);
        }
        ++pos;
      }
      itemFormat = format.substr(start, pos - start);
    }
    if (pos >= length || format[pos] != '}') {
      throw std::invalid_argument(kFormatError);
    }
    ++pos;
    // Tested only once the whole item has parsed, so "{5" reports a format error even when there
    // is no argument 5.
    if (static_cast<size_t>(index) >= args.size()) {
      throw std::invalid_argument(kIndexError);
    }

    const std::string text = FormatValue(args[static_cast<size_t>(index)], itemFormat, rounding);
    const size_t shown = CodePoints(text);
    // The comparison keeps the unsigned subtraction from wrapping. "abc" at width 6 gets three
    // blanks; at width 2 it gets none and is not cut.
    const size_t padding = shown < static_cast<size_t>(width) ? static_cast<size_t>(width) - shown : 0;
    if (!leftAlign) {
      out.append(padding, ' ');
    }
    out += text;
    if (leftAlign) {
      out.append(padding, ' ');
    }
  }
  return out;
}

// The span points into the list's own array, which lives until the call returns.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, std::span<const FormatArg>(args.begin(), args.size()));
}

std::string FormatRoundToEven(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, std::span<const FormatArg>(args.begin(), args.size()), MidpointRounding::ToEven);
}

double RoundToEven(double value, int decimals) {
  return text_detail::RoundDecimal(value, decimals, MidpointRounding::ToEven);
}

double RoundAwayFromZero(double value, int decimals) {
  return text_detail::RoundDecimal(value, decimals, MidpointRounding::AwayFromZero);
}

}  // namespace engine
