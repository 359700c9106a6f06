#pragma once
// Tweens of the usual engine values: positions, scales, colours, alphas, fills. Each tween has
// the object as target (killed with it, found by TweenManager::Kill(target)) and is added to
// the manager. A null object gives a null tween.

#include "engine/tween/tween.h"

namespace engine {
class CanvasGroup;
class Graphic;
class Image;
class Material;
class Renderer;
class SceneObject;
}  // namespace engine

namespace engine::tween {

TweenPtr Move(SceneObject* object, const Vector3& end, float duration);
TweenPtr LocalMove(SceneObject* object, const Vector3& end, float duration);
TweenPtr Scale(SceneObject* object, const Vector3& end, float duration);
TweenPtr Scale(SceneObject* object, float end, float duration);
TweenPtr Rotate(SceneObject* object, const Vector3& endEuler, float duration);
TweenPtr LocalRotate(SceneObject* object, const Vector3& endEuler, float duration);
TweenPtr ColorTo(Graphic* graphic, const Color& end, float duration);
TweenPtr ColorTo(Renderer* renderer, const Color& end, float duration);
TweenPtr ColorTo(Material* material, const Color& end, float duration);
TweenPtr Fade(Graphic* graphic, float endAlpha, float duration);
TweenPtr Fade(Renderer* renderer, float endAlpha, float duration);
TweenPtr Fade(CanvasGroup* group, float endAlpha, float duration);
TweenPtr Fade(Material* material, float endAlpha, float duration);
TweenPtr FillAmount(Image* image, float end, float duration);

}  // namespace engine::tween
