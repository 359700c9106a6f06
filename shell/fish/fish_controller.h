#pragma once
// A fish on screen: plays its named animations through its presenter and switches its hit
// colliders on and off per animation.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/scene/component.h"
#include "fish/fish_behaviour.h"
#include "fish/fish_property_data.h"

namespace ZvFramework {

class FishController : public engine::Component {
 public:
  using Collider = engine::BoxCollider2D;

  // Takes the animation table of this object and every collider below it, and hands the table
  // to the presenter.
  void OnCreate() override;
  // Fields: "controller", the path of the object that carries the presenter (default: the first
  // presenter on this object or below it).
  void ApplyFields(const nlohmann::json& fields) override;

  // The animation's length in seconds; -1 for a name the fish does not have, 0 without a presenter.
  float Play(const std::string& name);
  void Speed(float speed);
  bool IsPlaying(const std::string& name);
  void EnableCollider(bool state);

  engine::Ref<FishBehaviour> controller;
  engine::Ref<FishPropertyData> property;
  std::vector<engine::Ref<Collider>> colliders;
  bool enableCollider = true;

 private:
  std::string m_controllerPath;
};

}  // namespace ZvFramework
