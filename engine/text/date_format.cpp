/*
 * Turns a DateTime into text by a standard one-letter format or a custom pattern. FormatDate maps
 * an empty or one-letter format to a full pattern through StandardPattern, and Custom interprets
 * every pattern, so both kinds share one set of rules. Custom reads runs of equal letters as
 * fields and copies other characters as they are. Names and separators are fixed in the code and
 * depend on no locale.
 */
#include "engine/text/date_format.h"

#include <stdexcept>

namespace engine::text_detail {

namespace {

constexpr const char* kFormatInvalid = "Input string was not in a correct format.";

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads but never cuts: 7 at width 2 is "07", 2024 at width 3 stays "2024".
std::string Padded(int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (digits.size() < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return digits;
}

// The results go through Custom, so fixed letters are quoted where needed: without quotes the M in
// GMT would print the month.
std::string_view StandardPattern(char letter) {
  switch (letter) {
    case 'd':
      return "MM/dd/yyyy";
    case 'D':
      return "dddd, dd MMMM yyyy";
    case 'f':
      return "dddd, dd MMMM yyyy HH:mm";
    case 'F':
      return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g':
      return "MM/dd/yyyy HH:mm";
    case 'G':
      return "MM/dd/yyyy HH:mm:ss";
    case 'm':
    case 'M':
      return "MMMM dd";
    case 'o':
    case 'O':
      return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff";
    case 'r':
    case 'R':
      return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case 's':
      return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't':
      return "HH:mm";
    case 'T':
      return "HH:mm:ss";
    case 'u':
      return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'y':
    case 'Y':
      return "yyyy MMMM";
    default:
      throw std::invalid_argument(kFormatInvalid);
  }
}

size_t RunLength(std::string_view format, size_t start) {
  size_t end = start;
  while (end < format.size() && format[end] == format[start]) {
    ++end;
  }
  return end - start;
}

std::string Custom(const DateTime& value, std::string_view format) {
  std::string text;
  // The ticks within the current second. Padding to seven digits keeps leading zeros, so 500 ticks
  // read as 0000500.
  const int64_t fraction = value.Ticks() % DateTime::TicksPerSecond;  // 7 digits
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    const size_t run = RunLength(format, i);
    const int count = static_cast<int>(run);
    switch (c) {
      case 'y': {
        const int year = value.Year();
        // For 2005, "y" gives 5, "yy" gives 05, "yyyy" gives 2005 and "yyyyy" gives 02005.
        text += count <= 2 ? Padded(year % 100, count) : Padded(year, count);
        break;
      }
      case 'M':
        // Month() counts from 1, hence the - 1; DayOfWeek() below indexes its table directly, with
        // Sunday as 0.
        text += count >= 4   ? kMonthNames[value.Month() - 1]
                : count == 3 ? std::string(kMonthNames[value.Month() - 1], 3)
                             : Padded(value.Month(), count);
        break;
      case 'd':
        text += count >= 4   ? kDayNames[value.DayOfWeek()]
                : count == 3 ? std::string(kDayNames[value.DayOfWeek()], 3)
                             : Padded(value.Day(), count);
        break;
      case 'H':
        // Longer runs print like two letters, so "HHH" is still two digits.
        text += Padded(value.Hour(), std::min(count, 2));
        break;
      case 'h': {
        const int hour = value.Hour() % 12;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        text += Padded(hour == 0 ? 12 : hour, std::min(count, 2));
        break;
      }
      case 'm':
        text += Padded(value.Minute(), std::min(count, 2));
        break;
      case 's':
        text += Padded(value.Second(), std::min(count, 2));
        break;
      case 'f':
      case 'F': {
        if (count > 7) {
          throw std::invalid_argument(kFormatInvalid);
        }
        // The fraction is cut, not rounded: 9999999 ticks with "ff" give 99.
        std::string digits = Padded(fraction, 7).substr(0, static_cast<size_t>(count));
        if (c == 'F') {
          // When all digits are zeros the search returns npos, npos + 1 wraps to 0 and the whole
          // text is erased.
          digits.erase(digits.find_last_not_of('0') + 1);
          // Nothing to show: a '.' just before goes too ("ss.FFF" of a whole second is "ss").
          if (digits.empty() && !text.empty() && text.back() == '.') {
            text.pop_back();
          }
        }
        text += digits;
        break;
      }
      case 't': {
        const char* designator = value.Hour() < 12 ? "AM" : "PM";
        text += count == 1 ? std::string(designator, 1) : std::string(designator);
        break;
      }
      case 'g':
        text += "A.D.";
        break;
      case 'z':
      case 'K':
        // A DateTime carries no time zone; the shell formats none.
        throw std::invalid_argument(kFormatInvalid);
      case '\'':
      case '"': {
        // Only the same quote character closes the text, so one kind may appear inside the other.
        // An unclosed quote throws.
        const size_t end = format.find(c, i + 1);
        if (end == std::string_view::npos) {
          throw std::invalid_argument(kFormatInvalid);
        }
        text.append(format.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      case '\\':
        if (i + 1 >= format.size()) {
          throw std::invalid_argument(kFormatInvalid);
        }
        text.push_back(format[i + 1]);
        i += 2;
        continue;
      case '%':
        // "%d" is the custom "d" alone (a single letter would be a standard format).
        i += 1;
        continue;
      default:
        text.push_back(c);
        i += 1;
        continue;
    }
    // Reached by the field letters, which consume their whole run. Quotes, backslash, '%' and
    // plain characters move i themselves and continue past this step.
    i += run;
  }
  return text;
}

}  // namespace

std::string FormatDate(const DateTime& value, std::string_view format) {
  if (format.empty()) {
    return Custom(value, StandardPattern('G'));
  }
  // A single character is always looked up as a standard format: "H" throws because none has that
  // letter, while "%H" goes to Custom and prints the hour.
  if (format.size() == 1) {
    return Custom(value, StandardPattern(format[0]));
  }
  return Custom(value, format);
}

}  // namespace engine::text_detail
