// Rounding works on the exact decimal expansion of the binary value (every double has a finite
// one), so 1.005 rounds to 1.00 at two decimals (its binary value is just below the midpoint)
// while 2.25 and 0.125, which are exact, are true midpoints and follow the chosen rule.
#include "engine/text/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace engine::text_detail {

namespace {

constexpr const char* kFormatSpecifierInvalid = "Format specifier was invalid.";

// value = 0.d1 d2 d3 ... x 10^scale; digits has no leading or trailing zeros; empty means zero.
struct DecimalNumber {
  // Kept even when the value is zero, as for -0.0; Sign ignores it once digits is empty.
  bool negative = false;
  std::string digits;
  // Position of the decimal point relative to the first digit: 123.45 is "12345" with scale 3, and
  // 0.05 is "5" with scale -1.
  int scale = 0;
};

// Restores the digit rules after an edit. Dropping a leading zero moves the point, so it lowers
// the scale; dropping a trailing one does not. "00120" with scale 3 becomes "12" with scale 1,
// still 1.2. Nothing but zeros becomes the empty form with scale 0, and the sign is left alone.
void Normalise(DecimalNumber& number) {
  const size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    number.digits.clear();
    number.scale = 0;
    return;
  }
  number.digits.erase(0, first);
  number.scale -= static_cast<int>(first);
  number.digits.erase(number.digits.find_last_not_of('0') + 1);
}

// Asks to_chars for exactly as many decimals as the binary value has, so that call rounds nothing
// away. 0.375 is 3 x 2^-3, which needs three decimals: "0.375" gives "0375" with scale 1,
// normalised to "375" with scale 0. The value must be finite; the callers deal with NaN and
// infinity first.
DecimalNumber ExactDecimal(double value) {
  DecimalNumber number;
  number.negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // Zero has to leave here: its mantissa never becomes odd, so the loop below would not end.
  if (magnitude == 0) {
    return number;
  }
  // magnitude = m x 2^e with m odd: it has exactly -e fractional decimal digits when e < 0.
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  // The fraction lies in [0.5, 1) and a double has 53 significant bits, so scaling by 2^53 gives a
  // whole number without loss.
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  int e = exponent - 53;
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++e;
  }
  const int fractionalDigits = e < 0 ? -e : 0;
  // The largest double has 309 integer digits, so 330 extra characters cover them and the point.
  std::vector<char> text(static_cast<size_t>(fractionalDigits) + 330);
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, fractionalDigits);
  const std::string_view fixed(text.data(), static_cast<size_t>(result.ptr - text.data()));
  const size_t point = fixed.find('.');
  const std::string_view integerPart = fixed.substr(0, point);
  number.digits.assign(integerPart);
  if (point != std::string_view::npos) {
    number.digits.append(fixed.substr(point + 1));
  }
  number.scale = static_cast<int>(integerPart.size());
  Normalise(number);
  return number;
}

// The shortest digits that read back as the same value.
template <class T>
DecimalNumber ShortestDecimal(T value) {
  DecimalNumber number;
  number.negative = std::signbit(value);
  char text[64];
  // fabs keeps the type T, so a float gets the shortest digits for a float: 0.1f gives "1", not
  // the long expansion of its value as a double.
  const auto result = std::to_chars(std::begin(text), std::end(text), std::fabs(value), std::chars_format::scientific);
  const std::string_view scientific(text, static_cast<size_t>(result.ptr - text));
  const size_t mark = scientific.find('e');
  for (char c : scientific.substr(0, mark)) {
    if (c != '.') {
      number.digits.push_back(c);
    }
  }
  int exponent = 0;
  const std::string_view exponentText = scientific.substr(mark + 1);
  // from_chars does not accept a leading '+', so it is stepped over; a '-' is left for it to read.
  std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0), exponentText.data() + exponentText.size(),
                  exponent);
  // Scientific text has one digit before the point while this form has none, hence the 1: 1.5e+02
  // becomes "15" with scale 3.
  number.scale = exponent + 1;
  Normalise(number);
  return number;
}

// The scale is taken before the trailing zeros go, so 1200 ends as "12" with scale 4. Zero ends
// with no digits.
DecimalNumber FromMagnitude(bool negative, uint64_t magnitude) {
  DecimalNumber number;
  number.negative = negative;
  number.digits = std::to_string(magnitude);
  number.scale = static_cast<int>(number.digits.size());
  Normalise(number);
  return number;
}

// Keeps the first `keep` digits of the expansion, rounding the rest away.
void RoundNumber(DecimalNumber& number, int64_t keep, MidpointRounding rounding) {
  if (keep >= static_cast<int64_t>(number.digits.size())) {
    return;
  }
  // The first digit lies at least one place below the first dropped place, so the value is under
  // half a unit: 0.04 at no decimals has scale -1, keeps -1 digits and becomes zero. Keeping
  // exactly 0 digits goes on, because 0.6 must still round up to 1.
  if (keep < 0) {
    number.digits.clear();
    number.scale = 0;
    return;
  }
  const auto position = static_cast<size_t>(keep);
  const char next = number.digits[position];
  bool up = next > '5';
  // A lone 5 is the true midpoint. 2.25 at one decimal keeps "22": away from zero gives 2.3,
  // otherwise the even 2 stays and gives 2.2.
  if (next == '5') {
    const bool beyondHalf = position + 1 < number.digits.size();  // trailing zeros are stripped
    if (beyondHalf || rounding == MidpointRounding::AwayFromZero) {
      up = true;
    } else {
      // With no digit kept, the one before counts as an even 0, so 0.5 goes to 0 under this rule.
      const char previous = position > 0 ? number.digits[position - 1] : '0';
      up = (previous - '0') % 2 == 1;
    }
  }
  number.digits.resize(position);
  if (up) {
    // Carries through trailing nines, which are cut off rather than set to zero because trailing
    // zeros are not stored. "196" cut to "19" becomes "2". If every kept digit is a nine, the
    // value gains a place: 9.99 at one decimal turns "99" with scale 1 into "1" with scale 2,
    // which is 10.
    size_t i = position;
    while (i > 0 && number.digits[i - 1] == '9') {
      --i;
    }
    if (i == 0) {
      number.digits = "1";
      number.scale += 1;
    } else {
      number.digits.resize(i);
      ++number.digits[i - 1];
    }
  }
  // Cutting can expose trailing zeros or leave no digits at all: 1.03 at one decimal leaves "10",
  // which has to become "1".
  Normalise(number);
}

std::string Sign(const DecimalNumber& number) {
  // A value that rounds to zero prints without a sign: -0.04 at one decimal is "0.0".
  return number.negative && !number.digits.empty() ? "-" : "";
}

// Puts back the zeros that normalising removed: "12" with scale 4 gives "1200". A value below one
// gives a single "0".
std::string IntegerDigits(const DecimalNumber& number) {
  if (number.scale <= 0) {
    return "0";
  }
  std::string digits = number.digits.substr(0, static_cast<size_t>(number.scale));
  digits.append(static_cast<size_t>(number.scale) - digits.size(), '0');
  return digits;
}

std::string Grouped(const std::string& digits) {
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // Writes a comma when the digits still to come are a multiple of three: 1234567 gets one with
    // six left and one with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      text.push_back(',');
    }
    text.push_back(digits[i]);
  }
  return text;
}

// Digit `index` after the decimal point, 0-based.
char FractionDigit(const DecimalNumber& number, int64_t index) {
  // A negative scale stands for zeros right after the point: for 0.05, index 0 maps to position -1
  // and gives '0', index 1 maps to position 0 and gives '5'.
  const int64_t position = number.scale + index;
  return position >= 0 && position < static_cast<int64_t>(number.digits.size())
             ? number.digits[static_cast<size_t>(position)]
             : '0';
}

// Works on its own copy and rounds before asking for the sign, because Sign depends on whether
// digits are left. The digits to keep are those before the point plus the decimals: 12.345 at two
// decimals keeps 2 + 2 = 4.
std::string Fixed(DecimalNumber number, int decimals, bool group, MidpointRounding rounding) {
  RoundNumber(number, static_cast<int64_t>(number.scale) + decimals, rounding);
  std::string text = Sign(number);
  const std::string integer = IntegerDigits(number);
  text += group ? Grouped(integer) : integer;
  if (decimals > 0) {
    text.push_back('.');
    for (int i = 0; i < decimals; ++i) {
      text.push_back(FractionDigit(number, i));
    }
  }
  return text;
}

std::string ExponentText(int exponent, int minDigits) {
  std::string digits = std::to_string(exponent < 0 ? -static_cast<int64_t>(exponent) : exponent);
  if (digits.size() < static_cast<size_t>(minDigits)) {
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  }
  return (exponent < 0 ? "-" : "+") + digits;
}

// Rounds by significant digits, so the scale plays no part in how many are kept: 1234.5 with two
// decimals keeps "123" and prints 1.23E+003. The exponent is read after rounding, since a carry
// can raise it: 9.996 becomes 1.00E+001.
std::string Scientific(DecimalNumber number, int decimals, char exponentChar, MidpointRounding rounding) {
  RoundNumber(number, static_cast<int64_t>(decimals) + 1, rounding);
  std::string text = Sign(number);
  text.push_back(number.digits.empty() ? '0' : number.digits[0]);
  if (decimals > 0) {
    text.push_back('.');
    for (int i = 1; i <= decimals; ++i) {
      text.push_back(static_cast<size_t>(i) < number.digits.size() ? number.digits[static_cast<size_t>(i)] : '0');
    }
  }
  text.push_back(exponentChar);
  return text + ExponentText(number.digits.empty() ? 0 : number.scale - 1, 3);
}

// The general form of already rounded digits: fixed notation unless the decimal exponent is at
// least `threshold` or below -4 (so 0.0001 stays fixed and 0.00001 is 1E-05), then d.dddE+xx.
std::string General(const DecimalNumber& number, int threshold, char exponentChar) {
  if (number.digits.empty()) {
    return "0";
  }
  std::string text = Sign(number);
  // The first digit stands before the point in d.ddd, so the exponent is one less than the scale:
  // 123456 rounded to three digits has scale 6 and prints 1.23E+05.
  const int exponent = number.scale - 1;
  if (exponent >= threshold || exponent < -4) {
    text.push_back(number.digits[0]);
    if (number.digits.size() > 1) {
      text.push_back('.');
      text.append(number.digits, 1);
    }
    text.push_back(exponentChar);
    return text + ExponentText(exponent, 2);
  }
  // The value is below one, and the negative scale is the number of zeros after the point: 0.0012
  // is "12" with scale -2, giving "0." + "00" + "12".
  if (number.scale <= 0) {
    text += "0.";
    text.append(static_cast<size_t>(-number.scale), '0');
    return text + number.digits;
  }
  text += IntegerDigits(number);
  if (number.digits.size() > static_cast<size_t>(number.scale)) {
    text.push_back('.');
    text.append(number.digits, static_cast<size_t>(number.scale));
  }
  return text;
}

// ---- custom formats ("0,0", "#,##0.00", "0.0%;(0.0%);zero") ----

// The sections of a custom format, split at ";" outside quotes and escapes.
std::vector<std::string_view> Sections(std::string_view format) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      }
    } else if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  // The tail is added even when it is empty, so the result has at least one section and Custom can
  // index the first. The views point into the caller's format text.
  sections.push_back(format.substr(start));
  return sections;
}

constexpr std::string_view kPerMille = "\xE2\x80\xB0";  // U+2030

// What Scan learns from one section and ApplySection needs in order to print it. "#,##0.0#" gives
// 4 integer placeholders, firstZero 3, 2 fraction placeholders, lastZero 1, and grouping on.
struct SectionLayout {
  int integerPlaceholders = 0;
  int firstZero = -1;  // index of the first '0' among the integer placeholders
  int fractionPlaceholders = 0;
  int lastZero = 0;  // fraction placeholders up to and including the last '0'
  bool hasPoint = false;
  bool grouping = false;
  int scaleShift = 0;  // +2 per '%', +3 per per-mille sign, -3 per scaling ','
};

// Must step over quoted and escaped text just as ApplySection does, or the placeholder counts
// would not match the ones met while printing.
SectionLayout Scan(std::string_view section) {
  SectionLayout layout;
  int thousandPosition = -1;
  int thousandCount = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    switch (c) {
      case '0':
      case '#':
        if (layout.hasPoint) {
          ++layout.fractionPlaceholders;
          if (c == '0') {
            layout.lastZero = layout.fractionPlaceholders;
          }
        } else {
          if (c == '0' && layout.firstZero < 0) {
            layout.firstZero = layout.integerPlaceholders;
          }
          ++layout.integerPlaceholders;
        }
        break;
      case '.':
        layout.hasPoint = true;
        break;
      case ',':
        // Commas between integer placeholders group; commas right before the point (or
        // the end of the placeholders) divide by 1000 each.
        if (layout.integerPlaceholders > 0 && !layout.hasPoint) {
          // thousandPosition holds the placeholder count at the latest run of commas. An unchanged
          // count means the run goes on; a changed one means placeholders followed the earlier
          // run, so that run was for grouping.
          if (thousandPosition >= 0) {
            if (thousandPosition == layout.integerPlaceholders) {
              ++thousandCount;
              break;
            }
            layout.grouping = true;
          }
          thousandPosition = layout.integerPlaceholders;
          thousandCount = 1;
        }
        break;
      case '%':
        layout.scaleShift += 2;
        break;
      case '\\':
        ++i;
        break;
      case '\'':
      case '"': {
        const size_t end = section.find(c, i + 1);
        i = end == std::string_view::npos ? section.size() : end;
        break;
      }
      case 'E':
      case 'e':
        if (i + 1 < section.size() && (section[i + 1] == '0' || section[i + 1] == '+' || section[i + 1] == '-')) {
          // Exponent patterns are not used by the shell; refusing them beats printing
          // something that looks right and is not.
          throw std::invalid_argument(kFormatSpecifierInvalid);
        }
        break;
      default:
        if (section.substr(i, kPerMille.size()) == kPerMille) {
          layout.scaleShift += 3;
          i += kPerMille.size() - 1;
        }
        break;
    }
  }
  // The last run can be judged only once the section is read. With no integer placeholder after
  // it, each of its commas divides by 1000: "0,.0" shifts 12345 by -3 and prints 12.3.
  if (thousandPosition >= 0) {
    if (thousandPosition == layout.integerPlaceholders) {
      layout.scaleShift -= 3 * thousandCount;
    } else {
      layout.grouping = true;
    }
  }
  return layout;
}

// Expects a number already shifted and rounded for this section, and writes no sign; Custom does
// both.
std::string ApplySection(std::string_view section, const SectionLayout& layout, const DecimalNumber& number) {
  // A value below one has no integer digits here, so "#.##" prints 0.5 as ".5"; a '0' placeholder
  // brings the zero back through the padding below.
  std::string integer = number.scale > 0 ? IntegerDigits(number) : std::string();
  // Each integer placeholder from the first '0' onwards demands a digit: "#0#0" has 4 - 1 = 3, so
  // 5 becomes "005".
  const int minimumInteger = layout.firstZero < 0 ? 0 : layout.integerPlaceholders - layout.firstZero;
  if (integer.size() < static_cast<size_t>(minimumInteger)) {
    integer.insert(0, static_cast<size_t>(minimumInteger) - integer.size(), '0');
  }
  const int significantFraction =
      std::clamp(static_cast<int>(number.digits.size()) - number.scale, 0, layout.fractionPlaceholders);
  // Decimals run to the last '0' placeholder or to the last significant digit, whichever is
  // further: with "0.0#", 2 prints as 2.0 and 1.25 as 1.25.
  const int fractionShown = std::max(layout.lastZero, significantFraction);

  std::string text;
  int integerIndex = 0;
  int fractionIndex = 0;
  bool pastPoint = false;
  const auto emitIntegerDigit = [&](size_t digitIndex) {
    text.push_back(integer[digitIndex]);
    const size_t fromRight = integer.size() - 1 - digitIndex;
    // Commas follow the digit's own place from the right, not the place of the comma in the
    // pattern, so "0,0" prints 1234567 as 1,234,567.
    if (layout.grouping && fromRight > 0 && fromRight % 3 == 0) {
      text.push_back(',');
    }
  };
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    switch (c) {
      case '0':
      case '#':
        if (!pastPoint) {
          // Placeholder `integerIndex` stands for the digit this far from the right;
          // the first one also takes every digit the pattern has no room for.
          const int fromRight = layout.integerPlaceholders - 1 - integerIndex;
          // With "000-0000", the first placeholder is 6 from the right, so for 12345678 it takes 8
          // - 6 = 2 digits and the text is 1234-5678. A number shorter than the pattern gets
          // nothing here.
          if (integerIndex == 0) {
            const size_t extra =
                integer.size() > static_cast<size_t>(fromRight) ? integer.size() - static_cast<size_t>(fromRight) : 0;
            for (size_t d = 0; d < extra; ++d) {
              emitIntegerDigit(d);
            }
          } else if (static_cast<size_t>(fromRight) < integer.size()) {
            emitIntegerDigit(integer.size() - 1 - static_cast<size_t>(fromRight));
          }
          ++integerIndex;
        } else {
          if (fractionIndex < fractionShown) {
            text.push_back(FractionDigit(number, fractionIndex));
          }
          ++fractionIndex;
        }
        break;
      case '.':
        if (!pastPoint) {
          pastPoint = true;
          // The point is left out when no decimal follows, so "0.##" prints 3 as "3".
          if (fractionShown > 0) {
            text.push_back('.');
          }
        }
        break;
      case ',':
        break;
      case '\\':
        if (i + 1 < section.size()) {
          text.push_back(section[++i]);
        }
        break;
      case '\'':
      case '"': {
        const size_t end = section.find(c, i + 1);
        const size_t stop = end == std::string_view::npos ? section.size() : end;
        text.append(section.substr(i + 1, stop - i - 1));
        i = stop;
        break;
      }
      // Percent and per-mille signs arrive here and print as themselves; their effect on the value
      // is already in the scale.
      default:
        text.push_back(c);
        break;
    }
  }
  return text;
}

std::string Custom(const DecimalNumber& value, std::string_view format, MidpointRounding rounding) {
  const std::vector<std::string_view> sections = Sections(format);
  // Negative values use the second section when there is a non-empty one, without a sign of
  // their own; zero (also after rounding) uses the third.
  size_t chosen = 0;
  if (value.negative && !value.digits.empty() && sections.size() >= 2 && !sections[1].empty()) {
    chosen = 1;
  }
  if (value.digits.empty() && sections.size() >= 3 && !sections[2].empty()) {
    chosen = 2;
  }
  for (;;) {
    const std::string_view section = sections[chosen];
    const SectionLayout layout = Scan(section);
    // Starts again from the unshifted value on each pass, because a second section can have its
    // own shift and number of decimals.
    DecimalNumber number = value;
    // Zero must keep scale 0: with a shift of +2, "0%" would print it as "00%".
    if (!number.digits.empty()) {
      number.scale += layout.scaleShift;
    }
    RoundNumber(number, static_cast<int64_t>(number.scale) + layout.fractionPlaceholders, rounding);
    if (number.digits.empty() && chosen != 2) {
      // Rounded to zero: the zero section if there is one, else the first (without a sign).
      const size_t zeroSection = sections.size() >= 3 && !sections[2].empty() ? 2 : 0;
      // Moving on happens at most once, as the zero section is final and the first section is
      // entered again only when no zero section exists. With "0.0;(0.0);zero", -0.001 starts in
      // the second section, rounds to nothing and prints the third.
      if (zeroSection != chosen) {
        chosen = zeroSection;
        continue;
      }
    }
    // Only the first section gets an automatic minus; the second marks negatives itself, so
    // "0;(0)" prints -5 as (5).
    const bool sign = chosen == 0 && number.negative && !number.digits.empty();
    return (sign ? "-" : "") + ApplySection(section, layout, number);
  }
}

// ---- standard formats ----

struct Standard {
  char letter;
  // Empty when no digits were given, which differs from 0: "F" prints two decimals, "F0" none.
  std::optional<int> precision;
};

// A letter followed by at most nine digits is a standard format; anything else is custom.
std::optional<Standard> ParseStandard(std::string_view pattern) {
  if (pattern.empty() || !((pattern[0] >= 'A' && pattern[0] <= 'Z') || (pattern[0] >= 'a' && pattern[0] <= 'z'))) {
    return std::nullopt;
  }
  if (pattern.size() == 1) {
    return Standard{pattern[0], std::nullopt};
  }
  // Nine digits keep the precision at 999999999 or less, which fits an int.
  if (pattern.size() > 10) {
    return std::nullopt;
  }
  int precision = 0;
  for (char c : pattern.substr(1)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    precision = precision * 10 + (c - '0');
  }
  return Standard{pattern[0], precision};
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Formats shared by integers and fractions: N, F, E, P and custom ones.
std::string Common(const DecimalNumber& number, std::string_view pattern, const std::optional<Standard>& standard,
                   MidpointRounding rounding) {
  if (!standard) {
    return Custom(number, pattern, rounding);
  }
  // -1 marks a missing precision, so each letter below can apply its own default.
  const int precision = standard->precision.value_or(-1);
  switch (Upper(standard->letter)) {
    case 'F':
      return Fixed(number, precision < 0 ? 2 : precision, false, rounding);
    case 'N':
      return Fixed(number, precision < 0 ? 2 : precision, true, rounding);
    case 'E':
      return Scientific(number, precision < 0 ? 6 : precision, standard->letter, rounding);
    case 'P': {
      // Moves the decimal point instead of multiplying, so no binary error creeps in: 0.125 with
      // "P1" goes from scale 0 to 2 and prints "12.5 %". Zero is left unshifted, as in Custom.
      DecimalNumber percent = number;
      if (!percent.digits.empty()) {
        percent.scale += 2;
      }
      return Fixed(percent, precision < 0 ? 2 : precision, true, rounding) + " %";
    }
    default:
      throw std::invalid_argument(kFormatSpecifierInvalid);
  }
}

// Takes the value in two forms: X prints the bit pattern without a sign, the other formats use the
// sign and magnitude. Letters not handled here go on to Common, which throws for those it does not
// know.
std::string FormatWhole(bool negative, uint64_t magnitude, uint64_t twosComplement, std::string_view pattern,
                        MidpointRounding rounding) {
  const std::optional<Standard> standard = ParseStandard(pattern);
  const DecimalNumber number = FromMagnitude(negative, magnitude);
  if (pattern.empty()) {
    return Sign(number) + std::to_string(magnitude);
  }
  if (standard) {
    const int precision = standard->precision.value_or(0);
    switch (Upper(standard->letter)) {
      case 'D':
      case 'R': {
        std::string digits = std::to_string(magnitude);
        // The precision is a minimum digit count and leaves out the sign: -5 with "D3" is -005.
        if (digits.size() < static_cast<size_t>(precision)) {
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        }
        return Sign(number) + digits;
      }
      case 'X': {
        const char* alphabet = standard->letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        std::string digits;
        uint64_t rest = twosComplement;
        // Runs at least once, so zero prints as "0".
        do {
          digits.insert(digits.begin(), alphabet[rest & 0xF]);
          rest >>= 4;
        } while (rest != 0);
        if (digits.size() < static_cast<size_t>(precision)) {
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        }
        return digits;
      }
      case 'G': {
        DecimalNumber rounded = number;
        if (precision > 0) {
          RoundNumber(rounded, precision, rounding);
        }
        // Without a precision the threshold is out of reach, so an integer is written in full;
        // "G3" turns 12345 into 1.23E+04.
        return General(rounded, precision > 0 ? precision : std::numeric_limits<int>::max(),
                       standard->letter == 'G' ? 'E' : 'e');
      }
      default:
        break;
    }
  }
  return Common(number, pattern, standard, rounding);
}

template <class T>
std::string FormatFraction(T value, std::string_view pattern, MidpointRounding rounding, int defaultThreshold) {
  // NaN and the infinities leave before any digit work, which needs a finite value; the pattern is
  // not looked at for them.
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-Infinity" : "Infinity";
  }
  const std::optional<Standard> standard = ParseStandard(pattern);
  // An empty pattern, R, and G without a precision or with 0 print the shortest digits; the rest
  // round the exact expansion, where a float shows its binary value: 0.1f with "F10" is
  // 0.1000000015.
  if (pattern.empty() || (standard && (Upper(standard->letter) == 'R' ||
                                       (Upper(standard->letter) == 'G' && standard->precision.value_or(0) == 0)))) {
    const char exponentChar = standard && standard->letter == 'g' ? 'e' : 'E';
    return General(ShortestDecimal(value), defaultThreshold, exponentChar);
  }
  const DecimalNumber exact = ExactDecimal(static_cast<double>(value));
  if (standard && Upper(standard->letter) == 'G') {
    DecimalNumber rounded = exact;
    // The precision is present and above zero here, since the branch above took the other cases.
    RoundNumber(rounded, *standard->precision, rounding);
    return General(rounded, *standard->precision, standard->letter == 'G' ? 'E' : 'e');
  }
  if (standard && (Upper(standard->letter) == 'D' || Upper(standard->letter) == 'X')) {
    throw std::invalid_argument(kFormatSpecifierInvalid);
  }
  return Common(exact, pattern, standard, rounding);
}

}  // namespace

std::string FormatInteger(const FormatArg::Integer& value, std::string_view pattern, MidpointRounding rounding) {
  const bool negative = value.value < 0;
  // Negating in unsigned arithmetic also gives the right magnitude for the lowest int64_t, whose
  // signed negation would overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value.value) : static_cast<uint64_t>(value.value);
  // Hexadecimal shows a negative value as its two's complement at the argument's own width.
  uint64_t bits = static_cast<uint64_t>(value.value);
  // Shifting by 64 would be undefined, so full-width values skip the mask. A 16-bit -1 keeps its
  // low 16 bits and prints FFFF.
  if (value.bits < 64) {
    bits &= (uint64_t{1} << value.bits) - 1;
  }
  return FormatWhole(negative, magnitude, bits, pattern, rounding);
}

std::string FormatUnsigned(const FormatArg::Unsigned& value, std::string_view pattern, MidpointRounding rounding) {
  return FormatWhole(false, value.value, value.value, pattern, rounding);
}

// The 15 is the exponent at which shortest output turns scientific: 1e15 prints as 1E+15, while
// 123456789012345 stays in full. FormatFloat does so from 7.
std::string FormatDouble(double value, std::string_view pattern, MidpointRounding rounding) {
  return FormatFraction(value, pattern, rounding, 15);
}

std::string FormatFloat(float value, std::string_view pattern, MidpointRounding rounding) {
  return FormatFraction(value, pattern, rounding, 7);
}

// Rounds the exact decimal digits and reads the result back as the nearest double. 2.25 at one
// decimal, rounded to even, becomes "22" with scale 1, is written as "0.22e1" and read as 2.2.
double RoundDecimal(double value, int decimals, MidpointRounding rounding) {
  if (decimals < 0) {
    throw std::invalid_argument("Rounding digits must be zero or more.");
  }
  if (!std::isfinite(value)) {
    return value;
  }
  DecimalNumber number = ExactDecimal(value);
  // Widened before the addition, so a very large decimals value cannot overflow an int.
  RoundNumber(number, static_cast<int64_t>(number.scale) + decimals, rounding);
  // With no digits left there is nothing to parse; the sign is kept, so -0.04 at one decimal gives
  // -0.0.
  if (number.digits.empty()) {
    return std::copysign(0.0, value);
  }
  const std::string text = (number.negative ? "-0." : "0.") + number.digits + "e" + std::to_string(number.scale);
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

}  // namespace engine::text_detail
