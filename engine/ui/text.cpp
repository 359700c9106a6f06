/*
 * Estimates a label's preferred size from its code points and line breaks alone, and loads its
 * fields.
 */
#include "engine/ui/text.h"

#include <algorithm>

#include "engine/ui/field_reader.h"

namespace engine {

// "ab\ncde" at size 14 has a widest line of 3, so 3 * 14 * 0.5 = 21.
float Text::preferredWidth() const {
  size_t widest = 0;
  size_t line = 0;
  for (unsigned char c : m_text) {
    if (c == '\n') {
      line = 0;
    } else if ((c & 0xC0) != 0x80) {  // count code points, not continuation bytes
      widest = std::max(widest, ++line);
    }
  }
  return static_cast<float>(widest) * static_cast<float>(m_fontSize) * kAdvancePerFontSize;
}

float Text::preferredHeight() const {
  if (m_text.empty()) return 0.0f;
  // A trailing newline counts as another line: "a\n" at size 14 is 28 high.
  const auto lines = 1 + std::count(m_text.begin(), m_text.end(), '\n');
  return static_cast<float>(lines) * static_cast<float>(m_fontSize) * kLineHeightPerFontSize;
}

void Text::ApplyFields(const nlohmann::json& fields) {
  Graphic::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("text", m_text);
  f.Read("fontSize", m_fontSize);
}

}  // namespace engine
