#pragma once
// QR codes of text, as module matrices and as RGBA textures (black modules on white).
//
// The text's UTF-8 bytes are encoded in the smallest symbol version that holds them at the
// chosen error-correction level, with the encoding modes (numeric, alphanumeric, bytes) picked
// per stretch of the text. Text that no version holds, and empty text, are refused with a
// message that says so.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Texture2D;

class QrCode {
 public:
  enum class ErrorCorrection { Low, Medium, Quartile, High };
  // The light margin around the symbol that readers need, in modules.
  static constexpr int kQuietZone = 4;

  // Null, with `error` set, for empty text or text too long for any version.
  static std::optional<QrCode> Generate(std::string_view text, ErrorCorrection level = ErrorCorrection::Low,
                                        std::string* error = nullptr);

  // A `width` x `height` RGBA texture of the text's code at level Low: the symbol and its quiet
  // zone scaled by the largest whole number of pixels per module that fits, centred, on white.
  // Null, with `error` set, when the text does not encode or the size cannot show every module.
  static std::unique_ptr<Texture2D> Encode(std::string_view text, int width, int height, std::string* error = nullptr);
  static std::unique_ptr<Texture2D> Encode(std::string_view text, int size, std::string* error = nullptr) {
    return Encode(text, size, size, error);
  }

  int version() const { return m_version; }
  // Modules per side (21 for version 1, 4 more per version).
  int size() const { return m_size; }
  // Column x, row y, from the top-left module.
  bool IsDark(int x, int y) const;
  // The symbol drawn into a `width` x `height` texture as Encode does.
  std::unique_ptr<Texture2D> ToTexture(int width, int height, std::string* error = nullptr) const;

 private:
  QrCode(int version, int size, std::vector<bool> modules)
      : m_version(version), m_size(size), m_modules(std::move(modules)) {}

  int m_version;
  int m_size;
  std::vector<bool> m_modules;  // row by row
};

}  // namespace engine
