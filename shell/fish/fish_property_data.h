#pragma once
// The animation table of a fish: one PropertyData per named animation, carried by the fish's
// FishPropertyData component and read by its presenter.

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace ZvFramework {

class PropertyData {
 public:
  std::string name;
  bool collision = false;  // the fish can be hit while it plays
  bool loop = false;
  float speed = 1.0f;
  float length = 1.0f;  // seconds at speed 1
  engine::Ref<engine::Material> mat;
};

class FishPropertyData : public engine::Component {
 public:
  // Fields: "properties": [{"name", "collision", "loop", "speed", "length"}, ...].
  void ApplyFields(const nlohmann::json& fields) override;

  std::vector<PropertyData> properties;
};

}  // namespace ZvFramework
