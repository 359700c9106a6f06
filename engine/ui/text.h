#pragma once
// A text widget: the string a label shows.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/component.h"

namespace engine {

class Text : public Component {
 public:
  const std::string& text() const { return m_text; }
  void SetText(std::string text) { m_text = std::move(text); }

  void ApplyFields(const nlohmann::json& fields) override {
    if (auto it = fields.find("text"); it != fields.end() && it->is_string()) m_text = it->get<std::string>();
  }

 private:
  std::string m_text;
};

}  // namespace engine
