/*
 * Turns amounts into display text, either in full with grouped digits or shortened with a letter
 * for the magnitude. The Get functions build the string and the Set functions put it into a text
 * control, showing a missing result as empty. Shortening picks a band, divides by its base and
 * formats the quotient in invariant form, after which Localise puts in the separators. Those come
 * from one process-wide culture that SetCulture, SetCustomCulture and ResetCulture replace, so a
 * change affects text made afterwards and not text already shown.
 */
#include "ui/number_utils.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/text/composite_format.h"
#include "engine/ui/text.h"

namespace Slots::UI::Tools {

namespace {

const NumberCulture kInvariant{"", ",", "."};

// clang-format off
const std::array<NumberCulture, 12> kCultures{{
    {"", ",", "."},           {"en-US", ",", "."},      {"en-GB", ",", "."},      {"de-DE", ".", ","},
    {"es-ES", ".", ","},      {"it-IT", ".", ","},      {"pt-BR", ".", ","},      {"id-ID", ".", ","},
    {"vi-VN", ".", ","},      {"tr-TR", ".", ","},      {"fr-FR", "\u202f", ","}, {"ru-RU", "\u00a0", ","},
}};
// clang-format on

NumberCulture& Current() {
  // One shared object, handed out by reference so that the setters can assign to it.
  static NumberCulture culture = kInvariant;
  return culture;
}

// Text made by the invariant formatter, with its "," and "." swapped for the culture's.
std::string Localise(const std::string& invariant) {
  const NumberCulture& culture = Current();
  std::string out;
  out.reserve(invariant.size());
  // A single pass over the input, so a separator just written is not swapped again: with "." and
  // "," as the culture's pair, "1,234.5" becomes "1.234,5".
  for (char c : invariant) {
    if (c == ',')
      out += culture.groupSeparator;
    else if (c == '.')
      out += culture.decimalSeparator;
    else
      out += c;
  }
  return out;
}

std::string Grouped(int64_t value) {
  // The magnitude as unsigned, so the int64 minimum has one too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  if (value < 0) out += '-';
  // The leading group takes what is left over after groups of three, or a full three when nothing
  // is. 1234567 splits as 1, 234, 567 and 123456 as 123, 456.
  const size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out += digits.substr(0, first);
  for (size_t i = first; i < digits.size(); i += 3) {
    out += Current().groupSeparator;
    out += digits.substr(i, 3);
  }
  return out;
}

// Rounds halves to even (the default floating-point rounding mode); false when the value has no
// int64 form.
bool ToInt64(double value, int64_t& out) {
  if (!std::isfinite(value)) return false;
  const double rounded = std::nearbyint(value);
  // The bounds are -2^63, which fits, and 2^63, which does not. The int64 maximum has no exact
  // double, hence the strict upper limit in that form. Halves go to the even neighbour, so 2.5
  // gives 2 and 3.5 gives 4.
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return false;
  out = static_cast<int64_t>(rounded);
  return true;
}

std::string GroupedOrError(double value) {
  int64_t integer = 0;
  if (!ToInt64(value, integer)) {
    // Infinities, NaN and values out of range end up here and yield an empty string, not a missing
    // one.
    engine::Log::Error(engine::Format("NumberUtils: {0} has no integer form; nothing is shown", value));
    return {};
  }
  return Grouped(integer);
}

struct Band {
  double base;
  char letter;
};

// The band of a finite amount of at least 1000, or null.
const Band* BandOf(double coins, bool withK) {
  static const std::array<Band, 5> bands{{{1e15, 'Q'}, {1e12, 'T'}, {1e9, 'B'}, {1e6, 'M'}, {1e3, 'K'}}};
  if (!std::isfinite(coins)) return nullptr;
  // Runs from the largest base down, so the first match is the right one. K must stay last,
  // because the break for it ends the search.
  for (const Band& band : bands) {
    if (band.letter == 'K' && !withK) break;
    if (coins >= band.base) return &band;
  }
  return nullptr;
}

// truncate(v) zero-padded to `width` digits; values past int64 print as whole decimals.
std::string Padded(double v, int width) {
  const double whole = std::trunc(v);
  // The limit lies a little under 2^63, about 9.22e18, so the cast cannot overflow.
  if (whole < 9.2e18) return engine::FormatValue(static_cast<int64_t>(whole), "D" + std::to_string(width));
  return engine::FormatValue(whole, "F0");
}

std::optional<std::string> WithPrefix(std::optional<std::string> text, const std::optional<std::string>& prefix) {
  // A non-empty prefix turns a missing text into the prefix alone; without one, missing stays
  // missing.
  if (!prefix || prefix->empty()) return text;
  return *prefix + text.value_or("");
}

// The KMB styles; `decimal` formats two-digit values with one rounded decimal.
std::optional<std::string> Kmb(double coins, double limit, bool decimal) {
  // Amounts under the limit are written in full. NaN fails this comparison, finds no band and
  // gives no text.
  if (coins < limit) return GroupedOrError(coins);
  const Band* band = BandOf(coins, true);
  if (band == nullptr) return std::nullopt;
  const double v = coins / band->base;
  const std::string letter(1, band->letter);
  if (v < 10) {
    // Tenths are cut, not rounded, so the text does not overstate the amount: 1290 gives 12 tenths
    // and "1.2K". When the tenth is 0 the decimal goes, and 2000000 reads "2M".
    const double tenths = std::trunc(v * 10);
    if (std::fmod(tenths, 10) == 0) return Padded(v, 1) + letter;
    return Localise(engine::FormatValue(tenths / 10, "F1")) + letter;
  }
  if (v < 100) {
    // This style rounds where the other cuts: 12960 becomes "13.0K" here and "12K" below.
    if (decimal) return Localise(engine::FormatValue(v, "N1")) + letter;
    return Padded(v, 2) + letter;
  }
  if (v < 1000) return Padded(v, 3) + letter;
  // Q has no band above it, so its quotient may pass 999: 2.5e18 reads "2500Q".
  if (band->letter == 'Q') return Padded(v, 4) + letter;
  return std::nullopt;
}

void SetText(engine::Text* text, const std::optional<std::string>& value) {
  if (text != nullptr) text->SetText(value.value_or(""));
}

}  // namespace

std::string NumberUtils::GetFormattedInteger(int64_t value) { return Grouped(value); }
std::string NumberUtils::GetFormattedInteger(int32_t value) { return Grouped(value); }
// Floating-point amounts are rounded to a whole number first, and can come back empty where the
// integer overloads cannot.
std::string NumberUtils::GetFormattedInteger(float value) { return GroupedOrError(value); }
std::string NumberUtils::GetFormattedInteger(double value) { return GroupedOrError(value); }

void NumberUtils::SetFormattedInteger(engine::Text* text, int64_t value) {
  if (text != nullptr) text->SetText(GetFormattedInteger(value));
}

void NumberUtils::SetFormattedInteger(engine::Text* text, double value) {
  if (text != nullptr) text->SetText(GetFormattedInteger(value));
}

std::optional<std::string> NumberUtils::GetKMBCoins(double coins, double limit,
                                                    const std::optional<std::string>& prefix) {
  return WithPrefix(Kmb(coins, limit, false), prefix);
}

std::optional<std::string> NumberUtils::GetKMBCoinsDecimal(double coins, double limit,
                                                           const std::optional<std::string>& prefix) {
  return WithPrefix(Kmb(coins, limit, true), prefix);
}

std::optional<std::string> NumberUtils::GetMBCoins(double coins, double limit,
                                                   const std::optional<std::string>& prefix) {
  // There is no K in this style, so anything under a million is written in full even when the
  // limit is lower.
  if (coins < 1e6 || coins < limit) return WithPrefix(GroupedOrError(coins), prefix);
  const Band* band = BandOf(coins, false);
  if (band == nullptr) return WithPrefix(std::nullopt, prefix);
  const double v = coins / band->base;
  const std::string letter(1, band->letter);
  // Hundredths of the amount, cut; whole-number amounts drop the decimals.
  const double hundredths = std::trunc(v * 100);
  // 1234567 gives 123 hundredths and "1.23M", and 1500000 keeps both decimals as "1.50M". For
  // 1005000 the cut leaves exactly 100, so it reads "1M".
  if (std::fmod(hundredths, 100) != 0)
    return WithPrefix(Localise(engine::FormatValue(hundredths / 100, "F2")) + letter, prefix);
  return WithPrefix(Padded(v, 1) + letter, prefix);
}

void NumberUtils::SetKMBCoins(engine::Text* text, double coins, double limit,
                              const std::optional<std::string>& prefix) {
  SetText(text, GetKMBCoins(coins, limit, prefix));
}

void NumberUtils::SetMBCoins(engine::Text* text, double coins, double limit, const std::optional<std::string>& prefix) {
  SetText(text, GetMBCoins(coins, limit, prefix));
}

void NumberUtils::SetKMBCoinsDecimal(engine::Text* text, double coins, double limit,
                                     const std::optional<std::string>& prefix) {
  SetText(text, GetKMBCoinsDecimal(coins, limit, prefix));
}

// The name must match a table entry exactly, including case. On failure the current separators
// remain in force.
bool NumberUtils::SetCulture(const std::string& name) {
  for (const NumberCulture& culture : kCultures) {
    if (culture.name == name) {
      Current() = culture;
      return true;
    }
  }
  engine::Log::Error("NumberUtils.SetCulture: unknown culture '" + name + "'; the separators stay as they are");
  return false;
}

// The separators are taken as given and may be longer than one character.
void NumberUtils::SetCustomCulture(const std::string& groupSeparator, const std::string& decimalSeparator) {
  Current() = NumberCulture{"custom", groupSeparator, decimalSeparator};
}

// Refers to the live culture, so what it reads changes with the next setter call; copy it to keep
// a value for later.
const NumberCulture& NumberUtils::CurrentCulture() { return Current(); }

void NumberUtils::ResetCulture() { Current() = kInvariant; }

}  // namespace Slots::UI::Tools
