/*
 * Builds query strings and form bodies from name and value pairs, and measures text in UTF-16
 * units.
 */
#include "engine/web/form_encoding.h"

namespace engine {

std::string FormEscape(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15 when shifted.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string EncodeFormFields(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += FormEscape(name);
    out += '=';
    out += FormEscape(value);
  }
  return out;
}

std::string AppendQuery(std::string url, const std::string& encodedFields) {
  if (encodedFields.empty()) return url;
  // "/a" gets "?", "/a?x=1" gets "&", and "/a?" or "/a?x=1&" gets no separator.
  const std::size_t question = url.find('?');
  if (question == std::string::npos) {
    url += '?';
  } else if (question + 1 != url.size() && url.back() != '&') {
    url += '&';
  }
  return url + encodedFields;
}

std::size_t TextLength(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    }
    // A sequence cut off by the end or lacking a continuation byte counts its first byte alone,
    // and scanning resumes at the next byte.
    bool valid = length > 1 && i + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) length = 1;
    // Four-byte sequences need a surrogate pair: F0 9F 98 80 counts 2, while E2 82 AC counts 1.
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

}  // namespace engine
