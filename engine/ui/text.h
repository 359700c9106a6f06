#pragma once
// A text widget: the string a label shows, as a graphic (so a label is a ray-cast target like an
// image, unless raycastTarget is off).

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/ui/graphic.h"

namespace engine {

class Text : public Graphic {
 public:
  const std::string& text() const { return m_text; }
  void SetText(std::string text) { m_text = std::move(text); }
  int fontSize() const { return m_fontSize; }
  void SetFontSize(int size) { m_fontSize = size; }

  // Fields: those of Graphic, "text", "fontSize".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  std::string m_text;
  int m_fontSize = 14;
};

}  // namespace engine
