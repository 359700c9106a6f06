#pragma once
// Coin, bet and win amounts as text: grouped integers ("1,234,567") and three abbreviated styles
// with the suffixes K, M, B, T and Q. The separators come from the current number culture, the
// invariant one ("," groups, "." decimals) until the scripts pick another.

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Text;
}

namespace Slots::UI::Tools {

struct NumberCulture {
  std::string name;
  std::string groupSeparator;
  std::string decimalSeparator;
};

class NumberUtils {
 public:
  // Grouped integer ("#,##0"). Floats are rounded to the nearest integer, halves to even; a NaN,
  // an infinity or a value outside the int64 range gives the empty text and logs an error.
  static std::string GetFormattedInteger(int64_t value);
  static std::string GetFormattedInteger(int32_t value);
  static std::string GetFormattedInteger(float value);
  static std::string GetFormattedInteger(double value);
  static void SetFormattedInteger(engine::Text* text, int64_t value);
  static void SetFormattedInteger(engine::Text* text, double value);

  // Abbreviated amounts. No text (nullopt) when no rule applies (coins below 1000 that are not
  // below `limit`, NaN); the prefix is put in front when it is neither null nor empty, and is the
  // whole result when there is no text.
  static std::optional<std::string> GetKMBCoins(double coins, double limit,
                                                const std::optional<std::string>& prefix = std::nullopt);
  static std::optional<std::string> GetMBCoins(double coins, double limit,
                                               const std::optional<std::string>& prefix = std::nullopt);
  static std::optional<std::string> GetKMBCoinsDecimal(double coins, double limit,
                                                       const std::optional<std::string>& prefix = std::nullopt);
  // The Set twins write the text (empty for no text) into the widget; a null widget is ignored.
  static void SetKMBCoins(engine::Text* text, double coins, double limit,
                          const std::optional<std::string>& prefix = std::nullopt);
  static void SetMBCoins(engine::Text* text, double coins, double limit,
                         const std::optional<std::string>& prefix = std::nullopt);
  static void SetKMBCoinsDecimal(engine::Text* text, double coins, double limit,
                                 const std::optional<std::string>& prefix = std::nullopt);

  // The culture whose separators are used. Known names: "" (invariant), "en-US", "en-GB",
  // "de-DE", "es-ES", "it-IT", "pt-BR", "id-ID", "vi-VN", "tr-TR", "fr-FR", "ru-RU"; false (and the
  // culture kept) for another name. SetCustomCulture takes the two separators directly.
  static bool SetCulture(const std::string& name);
  static void SetCustomCulture(const std::string& groupSeparator, const std::string& decimalSeparator);
  static const NumberCulture& CurrentCulture();
  static std::string CurrentCultureName() { return CurrentCulture().name; }
  static void ResetCulture();
};

}  // namespace Slots::UI::Tools
