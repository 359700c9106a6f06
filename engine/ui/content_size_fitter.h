#pragma once
// ContentSizeFitter: sizes its rectangle to its content after the frame's updates (or when
// SetLayout is called). PreferredSize takes the preferred size of the object's text (see Text)
// or, without one, the extent of its laid-out children plus the padding of its layout group.
// MinSize takes the same size (the fixed-advance text metric has no separate minimum).
// Unconstrained leaves an axis alone.

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/ui/vector2.h"

namespace engine {

class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  FrameHooks hooks() const override { return FrameHooks::AfterFrame; }
  void OnAfterFrame() override { SetLayout(); }
  void SetLayout();
  // The size the content asks for.
  Vector2 ContentSize() const;
  // Fields: "horizontalFit", "verticalFit" ("Unconstrained", "MinSize", "PreferredSize").
  void ApplyFields(const nlohmann::json& fields) override;
};

}  // namespace engine
