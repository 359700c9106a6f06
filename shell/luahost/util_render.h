#pragma once
// The Util facade's drawing-order, tween and screen-geometry helpers. The scripts reach them as
// members of Util (BindUtilRender adds them to the Util class); C++ calls them here.
//
// Drawing-order items are the canvases and renderers under a root (the root included) and, for
// each sprite mask with a custom range, its back and front range ends (SpriteMaskBack,
// SpriteMaskFront). Renumbering keeps items that shared an order together and closes the gaps
// between the others; shifting moves a whole tree up so that its lowest order reaches a floor.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/scene/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "lua/function.h"

namespace engine {
class Camera;
class CanvasGroup;
class Graphic;
class Image;
class Material;
class RawImage;
class SceneObject;
class SkinnedMeshRenderer;
class SpriteRenderer;
class Text;
}  // namespace engine

namespace lua {
class Vm;
}  // namespace lua

namespace ZvFramework {

// One end of a sprite mask's custom range, as a drawing-order item: the front end or the back one.
template <bool Front>
class SpriteMaskEnd {
 public:
  explicit SpriteMaskEnd(engine::SpriteMask* mask = nullptr) : m_mask(mask) {}
  engine::SpriteMask* mask() const { return m_mask.Get(); }
  int sortingOrder() const {
    const engine::SpriteMask* m = m_mask.Get();
    return m == nullptr ? 0 : Front ? m->frontSortingOrder() : m->backSortingOrder();
  }
  void SetSortingOrder(int order) {
    if (engine::SpriteMask* m = m_mask.Get()) Front ? m->SetFrontSortingOrder(order) : m->SetBackSortingOrder(order);
  }
  int sortingLayerID() const {
    const engine::SpriteMask* m = m_mask.Get();
    return m == nullptr ? 0 : Front ? m->frontSortingLayerID() : m->backSortingLayerID();
  }
  void SetSortingLayerID(int id) {
    if (engine::SpriteMask* m = m_mask.Get()) Front ? m->SetFrontSortingLayerID(id) : m->SetBackSortingLayerID(id);
  }

 private:
  engine::Ref<engine::SpriteMask> m_mask;
};
using SpriteMaskBack = SpriteMaskEnd<false>;
using SpriteMaskFront = SpriteMaskEnd<true>;

// A drawing-order item of any of the four kinds (or none).
struct RenderItem {
  enum class Kind { None, Canvas, Renderer, MaskBack, MaskFront };
  Kind kind = Kind::None;
  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Renderer> renderer;
  engine::Ref<engine::SpriteMask> mask;

  static RenderItem Of(engine::Canvas* c);
  static RenderItem Of(engine::Renderer* r);
  static RenderItem Of(const SpriteMaskBack& b);
  static RenderItem Of(const SpriteMaskFront& f);
  void SetLayer(int layerId) const;
};

// Compares two items by order: the first order minus the second.
class ArrayListOrderSort {
 public:
  int Compare(const RenderItem& x, const RenderItem& y) const;
};

class UtilRender {
 public:
  static std::vector<RenderItem> sortingOrderList;
  static ArrayListOrderSort sortingOrderComparer;

  // Drawing order.
  static void SetRenderOrder(engine::SceneObject* root, int orderInLayer, bool includeInactive);
  static void SetRenderLayer(engine::SceneObject* root, const std::string& sortingLayerName, bool includeInactive);
  static int AdjustRenderOrder(engine::SceneObject* root, int orderInLayer, bool includeInactive);
  static int AdjustRenderOrderAndLayer(engine::SceneObject* root, int layerID, int orderInLayer, bool includeInactive);
  static int UpdateRenderOrder(engine::SceneObject* root, int minOrder, bool includeInactive);
  static int UpdateRenderOrderAndLayer(engine::SceneObject* root, int layerID, int minOrder, bool includeInactive);
  static int GetRenderOrder(const RenderItem& item);
  static void SetRenderOrder(const RenderItem& item, int order);

  // Tweens.
  static engine::tween::TweenPtr SetFillAmount(engine::Image* img, float tim, float tim1);
  static engine::tween::TweenPtr SetFade(engine::Graphic* img, float tim, float tim1);
  static engine::tween::TweenPtr SetSpriteRenderFade(engine::SpriteRenderer* img, float tim, float tim1);
  static void SetColor(engine::Graphic* img, float tim);
  static void SetSpriteRenderColor(engine::SpriteRenderer* img, float tim);
  static void SetRawColor(engine::RawImage* img, float tim);
  static void SetMaterialColor(engine::Material* m, float tim);
  static void SetSkinnedMeshRendererColor(engine::SkinnedMeshRenderer* r, float tim);
  static void SetRawFade(engine::RawImage* img, float ab, float tim);
  // A skeletal-animation graphic is a graphic: its colour's alpha fades.
  static void SetSkelAnimFade(engine::Graphic* img, float ab, float tim);
  static engine::tween::TweenPtr CanvasGroupSetFade(engine::SceneObject* ts, float endValue, float time);
  static engine::tween::TweenPtr TweenFloatTo(const lua::Function& setter, float startValue, float endValue,
                                              float duration);
  static void ChangeFxScale(engine::SceneObject* go, float scale, float duration);
  static void Fade(engine::SceneObject* go, float time, bool came);
  static engine::tween::TweenPtr SlotTo(float a, float b, float t, const lua::Function& callback);
  static void RollText(std::int64_t mOldScore, std::int64_t newScore, float time, engine::Text* currentScoreText,
                       bool pad, bool space);
  static engine::tween::TweenPtr RollTextV2(float mOldScore, float newScore, float time, engine::Text* currentScoreText,
                                            bool pad, bool space);
  // The label text of a rolled value (the largest integer not above it).
  static std::string RollLabel(double value, bool pad, bool space);
  static void TweenOnWaypointChange(const engine::tween::TweenPtr& tween, const lua::Function& func);
  static std::vector<engine::Vector3> ReversePath(const std::vector<engine::Vector3>& points);
  static std::vector<engine::Vector3> OffsetPath(const engine::tween::TweenPtr& path, const engine::Vector3& offset);

  // Geometry and hit tests.
  static engine::Vector3 Pos2DTo3D(engine::Camera* camera2D, engine::Camera* camera3D, const engine::Vector3& pos2D);
  static engine::Vector3 ScreenPointToWorldPointInRectangle(engine::SceneObject* UGUICanvas, engine::Camera* camera);
  static bool IsPointerOverUIObject();
  static engine::RaycastHit Check2DHit3D(const engine::Vector3& pos2d, engine::Camera* camera2d,
                                         engine::Camera* camera3d);
  static std::string GetColliderName();
  static void BodyEffect(engine::SceneObject* Effect, const engine::Vector3& pos3D, engine::Camera* cam3d,
                         engine::SceneObject* kun);
  static void ShandianLian(engine::SceneObject* target, engine::SceneObject* from, engine::SceneObject* shandianlian);
  static engine::Vector3 GetHeiDongPoin(const engine::Vector3& pos, const engine::Vector3& center, float num);
  static float Angle2D(const engine::Vector3& from, const engine::Vector3& to);
  static engine::Vector3 PointToOutScreen(engine::Camera* cameraMain, engine::SceneObject* myTrans, float bodyWidth,
                                          int toDir, bool isRandomY);
};

// Adds the members above to the scripts' Util class and registers the item classes.
void BindUtilRender(lua::Vm& vm);

}  // namespace ZvFramework
