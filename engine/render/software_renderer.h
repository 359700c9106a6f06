#pragma once
// SoftwareRenderer: draws the UI into a RenderTexture on the CPU, so that a capture or the
// player's screenshot shows what a phone would show of the same scene.
//
// What is drawn: every graphic under an enabled canvas on an active scene object, in draw order
// (canvases by sorting layer, then sorting order, then hierarchy order; inside a canvas, the
// hierarchy order, so a later sibling covers an earlier one). A nested canvas draws with its
// parent unless it overrides the sorting. With a camera, only root canvases on a layer in the
// camera's culling mask are drawn, over the camera's background colour; without one, every canvas
// over black.
//   Image     its rectangle in colour x the sprite's texels (nearest texel of the sprite's
//             rectangle) when the sprite's texture has pixels, else the colour alone; grey
//             images in their luminance
//   RawImage  its rectangle in colour x the texture through the UV rectangle (repeating), or
//             the colour alone without a texture
//   Text      a built-in bitmap font (printable ASCII; any other character shows as '?'), the
//             first line at the top left of the text's rectangle, lines fontSize units apart
// CanvasGroup alphas multiply into the graphics' alpha; an enabled Mask clips its subtree to its
// rectangle on the screen (and hides its own graphic when showMaskGraphic is off). Rotated and
// scaled elements are drawn as the quads they are; text is drawn upright in its bounding box.
// Other graphics (ray-cast targets without a picture) draw nothing, nor do scene renderers.
//
// Pixels are in screen coordinates (bottom-left origin): a target of another size than the screen
// shows the bottom-left part of the screen, or leaves the rest in the background colour.

namespace engine {

class Camera;
class RenderTexture;

class SoftwareRenderer {
 public:
  // `camera` may be null (see above).
  static void Render(const Camera* camera, RenderTexture& target);
};

}  // namespace engine
