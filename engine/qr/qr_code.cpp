/*
 * Encodes text as a QR symbol with libqrencode and paints it into an RGBA texture, black on white.
 * Generate copies the encoder's result into a row-major grid of modules, ToTexture scales that
 * grid, and Encode runs both at level Low. A failure returns an empty result and puts a message in
 * the error string, when the caller gave one.
 */
#include "engine/qr/qr_code.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <qrencode.h>

#include "engine/assets/asset.h"

namespace engine {
namespace {

void Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

QRecLevel ToLevel(QrCode::ErrorCorrection level) {
  switch (level) {
    case QrCode::ErrorCorrection::Low:
      return QR_ECLEVEL_L;
    case QrCode::ErrorCorrection::Medium:
      return QR_ECLEVEL_M;
    case QrCode::ErrorCorrection::Quartile:
      return QR_ECLEVEL_Q;
    case QrCode::ErrorCorrection::High:
      return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_L;
}

// Owns a symbol from the encoder.
struct SymbolDeleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QrCode> QrCode::Generate(std::string_view text, ErrorCorrection level, std::string* error) {
  if (text.empty()) {
    Fail(error, "QR code: the text is empty; give the text to encode");
    return std::nullopt;
  }
  // Cleared because the encoder gives its reason through errno only on failure; an old ERANGE
  // would otherwise read as text too long.
  errno = 0;
  std::unique_ptr<QRcode, SymbolDeleter> symbol;
  // The string call stops at the first NUL, so such text goes to the call that takes a length. The
  // copy below adds the terminator a string_view lacks.
  if (text.find('\0') == std::string_view::npos) {
    const std::string terminated(text);
    // Case-sensitive, with modes chosen per stretch of the text (hint QR_MODE_8: no Kanji).
    symbol.reset(QRcode_encodeString(terminated.c_str(), 0, ToLevel(level), QR_MODE_8, 1));
  } else {
    // Bytes with NULs in them go in 8-bit mode as they are.
    symbol.reset(QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                                   0, ToLevel(level)));
  }
  if (!symbol) {
    if (errno == ERANGE) {
      Fail(error, "QR code: " + std::to_string(text.size()) +
                      " bytes of text do not fit in any QR code at this error-correction level; shorten the text "
                      "(level Low holds at most 2953 bytes, fewer for text that is not digits)");
    } else {
      Fail(error, std::string("QR code: the encoder failed: ") + (errno != 0 ? std::strerror(errno) : "unknown error"));
    }
    return std::nullopt;
  }
  const int size = symbol->width;
  std::vector<bool> modules(static_cast<size_t>(size) * static_cast<size_t>(size));
  // Bit 0 of a module byte is its colour; the other bits describe its role in the symbol.
  for (size_t i = 0; i < modules.size(); ++i) modules[i] = (symbol->data[i] & 1) != 0;
  return QrCode(symbol->version, size, std::move(modules));
}

bool QrCode::IsDark(int x, int y) const {
  // Outside the code reads as light, which gives ToTexture its quiet zone and margins without
  // special cases.
  if (x < 0 || y < 0 || x >= m_size || y >= m_size) return false;
  return m_modules[static_cast<size_t>(y) * static_cast<size_t>(m_size) + static_cast<size_t>(x)];
}

std::unique_ptr<Texture2D> QrCode::ToTexture(int width, int height, std::string* error) const {
  const int span = m_size + 2 * kQuietZone;
  if (width < span || height < span) {
    Fail(error, "QR code: " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels cannot show this code's " + std::to_string(span) + "x" + std::to_string(span) +
                    " modules (quiet zone included); make the texture at least that large");
    return nullptr;
  }
  // At least 1 after the check above. Whole-number scaling keeps modules square and equal: a span
  // of 29 in 100 by 100 pixels gives scale 3, 87 pixels used, 6 left over before and 7 after.
  const int scale = std::min(width / span, height / span);
  const int left = (width - span * scale) / 2;
  const int top = (height - span * scale) / 2;
  // Starts opaque white, so only dark pixels are written.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0xFF);
  for (int y = 0; y < height; ++y) {
    const int row = (y - top) / scale - kQuietZone;
    if (y < top) continue;
    for (int x = left; x < width; ++x) {
      // With scale 3 and left 6, x from 18 to 20 gives 4 before the quiet zone is taken off.
      const int column = (x - left) / scale - kQuietZone;
      if (!IsDark(column, row)) continue;
      uint8_t* pixel = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      pixel[0] = pixel[1] = pixel[2] = 0;  // alpha stays opaque
    }
  }
  return std::make_unique<Texture2D>("QRCode", std::vector<uint8_t>{}, width, height, std::move(rgba));
}

std::unique_ptr<Texture2D> QrCode::Encode(std::string_view text, int width, int height, std::string* error) {
  std::optional<QrCode> code = Generate(text, ErrorCorrection::Low, error);
  if (!code) return nullptr;
  return code->ToTexture(width, height, error);
}

}  // namespace engine
