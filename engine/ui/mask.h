#pragma once
// Mask: limits what pointers can hit inside this object's subtree to its own rectangle, as a
// scroll area's viewport does with the rows scrolled out of view.

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"

namespace engine {

class Mask : public Component {
 public:
  bool showMaskGraphic() const { return m_showMaskGraphic; }
  void SetShowMaskGraphic(bool value) { m_showMaskGraphic = value; }

  void OnCreate() override;
  // Fields: "showMaskGraphic".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  bool m_showMaskGraphic = true;
};

}  // namespace engine
