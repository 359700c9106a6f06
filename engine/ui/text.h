#pragma once
// A text widget: the string a label shows, as a graphic (so a label is a ray-cast target like an
// image, unless raycastTarget is off).
//
// Layout sizes use a fixed-advance metric instead of glyph outlines: every code point advances
// fontSize * kAdvancePerFontSize units and every line is fontSize * kLineHeightPerFontSize high.
// The preferred width is the widest line ("\n" breaks lines), the preferred height the line count
// times the line height, both of the unwrapped text.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/ui/graphic.h"

namespace engine {

class Text : public Graphic {
 public:
  enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
  static constexpr float kAdvancePerFontSize = 0.5f;
  static constexpr float kLineHeightPerFontSize = 1.0f;

  // Labels start dark grey, as a text control does on the phones, so text on the default white
  // panel reads; a "color" field replaces it.
  Text() { SetColor(Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f)); }

  const std::string& text() const { return m_text; }
  void SetText(std::string text) { m_text = std::move(text); }
  int fontSize() const { return m_fontSize; }
  void SetFontSize(int size) { m_fontSize = size; }
  HorizontalWrapMode horizontalOverflow() const { return m_horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalWrapMode mode) { m_horizontalOverflow = mode; }
  float preferredWidth() const;
  float preferredHeight() const;

  // Fields: those of Graphic, "text", "fontSize".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  std::string m_text;
  int m_fontSize = 14;
  HorizontalWrapMode m_horizontalOverflow = HorizontalWrapMode::Wrap;
};

}  // namespace engine
