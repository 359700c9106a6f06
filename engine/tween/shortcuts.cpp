/*
 * Builds ready-made tweens for common properties of scene objects, graphics, renderers, materials
 * and canvas groups. Each shortcut hands Of a getter and a setter for one property; Of wraps them
 * around a handle to the object, passes them to To with the end value and duration, and registers
 * the object as the tween's target. The shortcuts differ only in the property they read and write,
 * so a new one needs just such a pair.
 */
#include "engine/tween/shortcuts.h"

#include "engine/assets/asset.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace engine::tween {
namespace {

// The getter and setter reach the object through a handle: a destroyed object is never touched
// (the tween is killed with its target before it would be).
template <class T, class O, class Get, class Set>
TweenPtr Of(O* object, const T& end, float duration, Get get, Set set) {
  // A null object gives a null tween, which every shortcut passes on, so a caller that may hold
  // null must check the result before chaining calls on it.
  if (object == nullptr) return nullptr;
  // Both closures copy this handle instead of the raw pointer. Once it no longer resolves, the
  // getter yields a default value and the setter does nothing.
  Ref<O> ref(object);
  TweenPtr t = To(std::function<T()>([ref, get]() -> T {
                    O* o = ref.Get();
                    return o != nullptr ? get(*o) : T{};
                  }),
                  std::function<void(const T&)>([ref, set](const T& v) {
                    if (O* o = ref.Get()) set(*o, v);
                  }),
                  end, duration);
  t->SetTarget(object);
  return t;
}

}  // namespace

// Works on the world position, so each step places the object in world space even if its parent
// moves meanwhile; LocalMove instead lets the object follow its parent.
TweenPtr Move(SceneObject* object, const Vector3& end, float duration) {
  return Of<Vector3>(
      object, end, duration, [](SceneObject& o) { return o.transform().GetPosition(); },
      [](SceneObject& o, const Vector3& v) { o.transform().SetPosition(v); });
}

TweenPtr LocalMove(SceneObject* object, const Vector3& end, float duration) {
  return Of<Vector3>(
      object, end, duration, [](SceneObject& o) { return o.transform().GetLocalPosition(); },
      [](SceneObject& o, const Vector3& v) { o.transform().SetLocalPosition(v); });
}

TweenPtr Scale(SceneObject* object, const Vector3& end, float duration) {
  return Of<Vector3>(
      object, end, duration, [](SceneObject& o) { return o.transform().GetLocalScale(); },
      [](SceneObject& o, const Vector3& v) { o.transform().SetLocalScale(v); });
}

TweenPtr Scale(SceneObject* object, float end, float duration) {
  return Scale(object, Vector3(end, end, end), duration);
}

// Tweens three Euler angles in degrees, not a quaternion. The getter derives its angles from the
// stored rotation, so they can differ from the triple last set for the same orientation: 360
// degrees about an axis looks the same as 0.
TweenPtr Rotate(SceneObject* object, const Vector3& endEuler, float duration) {
  return Of<Vector3>(
      object, endEuler, duration, [](SceneObject& o) { return o.transform().GetEulerAngles(); },
      [](SceneObject& o, const Vector3& v) { o.transform().SetEulerAngles(v); });
}

TweenPtr LocalRotate(SceneObject* object, const Vector3& endEuler, float duration) {
  return Of<Vector3>(
      object, endEuler, duration, [](SceneObject& o) { return o.transform().GetLocalEulerAngles(); },
      [](SceneObject& o, const Vector3& v) { o.transform().SetLocalEulerAngles(v); });
}

TweenPtr ColorTo(Graphic* graphic, const Color& end, float duration) {
  return Of<Color>(
      graphic, end, duration, [](Graphic& g) { return g.color(); }, [](Graphic& g, const Color& c) { g.SetColor(c); });
}

TweenPtr ColorTo(Renderer* renderer, const Color& end, float duration) {
  return Of<Color>(
      renderer, end, duration, [](Renderer& r) { return r.color(); },
      [](Renderer& r, const Color& c) { r.SetColor(c); });
}

TweenPtr ColorTo(Material* material, const Color& end, float duration) {
  return Of<Color>(
      material, end, duration, [](Material& m) { return m.color(); },
      [](Material& m, const Color& c) { m.SetColor(c); });
}

TweenPtr Fade(Graphic* graphic, float endAlpha, float duration) {
  return Of<float>(
      graphic, endAlpha, duration, [](Graphic& g) { return g.color().a; },
      [](Graphic& g, const float& a) {
        // The colour is read afresh at each step and only its alpha replaced, so changes made to
        // red, green and blue during the fade survive. A ColorTo on the same graphic writes alpha
        // as well, so the two would overwrite each other's alpha.
        Color c = g.color();
        c.a = a;
        g.SetColor(c);
      });
}

TweenPtr Fade(Renderer* renderer, float endAlpha, float duration) {
  return Of<float>(
      renderer, endAlpha, duration, [](Renderer& r) { return r.color().a; },
      [](Renderer& r, const float& a) {
        Color c = r.color();
        c.a = a;
        r.SetColor(c);
      });
}

// The group has an alpha of its own, so no colour has to be read and written back as in the other
// fades.
TweenPtr Fade(CanvasGroup* group, float endAlpha, float duration) {
  return Of<float>(
      group, endAlpha, duration, [](CanvasGroup& g) { return g.alpha(); },
      [](CanvasGroup& g, const float& a) { g.SetAlpha(a); });
}

TweenPtr Fade(Material* material, float endAlpha, float duration) {
  return Of<float>(
      material, endAlpha, duration, [](Material& m) { return m.color().a; },
      [](Material& m, const float& a) {
        Color c = m.color();
        c.a = a;
        m.SetColor(c);
      });
}

// The end value is passed on as given; no range is enforced here.
TweenPtr FillAmount(Image* image, float end, float duration) {
  return Of<float>(
      image, end, duration, [](Image& i) { return i.fillAmount(); },
      [](Image& i, const float& v) { i.SetFillAmount(v); });
}

}  // namespace engine::tween
