#pragma once
// CaptrueScreenShot: captures what a camera sees into a texture for sharing and hands it to a Lua
// function. The capture renders the camera into an off-screen target of the screen's size, waits
// for the end of the frame and reads a `width` x `height` region centred horizontally on the
// screen and starting at its bottom edge (the rectangle's own x and y play no part).
//
// The texture belongs to the function from then on (Object.Destroy frees it). A capture with no
// function to hand the texture to frees it at once. A null camera captures the whole UI as the
// screen shows it. Main thread only.

#include "engine/camera/camera.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/rect.h"
#include "lua/function.h"

namespace ZvFramework {

class CaptrueScreenShot : public engine::Component {
 public:
  // Receives the captured texture; released when the component is destroyed.
  lua::Function function;
  // The rectangle last given; only its width and height are used.
  engine::Rect rect;

  // Stores `func` and starts the capture routine on this component.
  void CaptureShot(engine::Camera* camera, const engine::Rect& rect, const lua::Function& func);
  // The capture itself (see the top); calls `function` only when it is set.
  engine::Routine CaptureToShare(engine::Camera* camera, engine::Rect rect);

  // The left edge of the region read from a screen `screenWidth` wide.
  static int RegionLeft(int screenWidth, int width) { return (screenWidth - width) / 2; }

 protected:
  void OnDestroy() override;
};

}  // namespace ZvFramework
