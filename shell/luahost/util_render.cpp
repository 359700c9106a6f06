/*
 * Reads and rewrites the drawing order of canvases, renderers and sprite mask range ends, builds
 * tweens, converts pointer and camera positions, and exposes all this to Lua. RenderItem wraps the
 * different sortable objects behind one kind tag, so the tree walkers ShiftTree and Renumber can
 * treat them alike through GetRenderOrder and SetRenderOrder. Renumber works in the static
 * sortingOrderList, which scripts can also see, so its contents do not survive a renumbering. The
 * geometry functions that need the pointer share PointerPosition, and many functions answer
 * missing objects with a neutral value instead of raising an error. BindUtilRender registers
 * everything with a Lua state, relying on the two Stack specialisations defined just before it.
 */
#include "luahost/util_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/sorting_layer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/input.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/text/composite_format.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "lua/class_builder.h"
#include "lua/containers.h"
#include "lua/value.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace tw = engine::tween;
using engine::Vector3;

// Scratch list for Renumber, which clears it on entry and again before returning. Nothing kept
// here by a script outlasts a call to UpdateRenderOrder or UpdateRenderOrderAndLayer.
std::vector<RenderItem> UtilRender::sortingOrderList;
ArrayListOrderSort UtilRender::sortingOrderComparer;

// ---- Items -------------------------------------------------------------------------------------

RenderItem RenderItem::Of(engine::Canvas* c) {
  // A null pointer leaves the item at its default kind, which reads as order 0 and ignores every
  // write. The other Of overloads follow the same rule, so callers need no null check of their
  // own.
  RenderItem item;
  if (c != nullptr) {
    item.kind = Kind::Canvas;
    item.canvas = c;
  }
  return item;
}
RenderItem RenderItem::Of(engine::Renderer* r) {
  RenderItem item;
  if (r != nullptr) {
    item.kind = Kind::Renderer;
    item.renderer = r;
  }
  return item;
}
// Keeps the mask and which end was meant, not the wrapper. The wrapper is rebuilt from the mask
// whenever the order or layer is read or written.
RenderItem RenderItem::Of(const SpriteMaskBack& b) {
  RenderItem item;
  if (b.mask() != nullptr) {
    item.kind = Kind::MaskBack;
    item.mask = b.mask();
  }
  return item;
}
RenderItem RenderItem::Of(const SpriteMaskFront& f) {
  RenderItem item;
  if (f.mask() != nullptr) {
    item.kind = Kind::MaskFront;
    item.mask = f.mask();
  }
  return item;
}

// Canvas and renderer references are tested at each use, so an item whose reference has become
// null is skipped.
void RenderItem::SetLayer(int layerId) const {
  switch (kind) {
    case Kind::Canvas:
      if (auto* c = canvas.Get()) c->SetSortingLayerID(layerId);
      break;
    case Kind::Renderer:
      if (auto* r = renderer.Get()) r->SetSortingLayerID(layerId);
      break;
    case Kind::MaskBack:
      // The wrapper is a temporary around the stored mask; the item's kind alone decides which end
      // of the range gets the layer.
      SpriteMaskBack(mask.Get()).SetSortingLayerID(layerId);
      break;
    case Kind::MaskFront:
      SpriteMaskFront(mask.Get()).SetSortingLayerID(layerId);
      break;
    case Kind::None:
      break;
  }
}

// Follows the usual comparer contract: negative when x sorts first, zero on a tie, positive
// otherwise. Orders 3 and 5 give -2.
int ArrayListOrderSort::Compare(const RenderItem& x, const RenderItem& y) const {
  return UtilRender::GetRenderOrder(x) - UtilRender::GetRenderOrder(y);
}

// An item of no kind, or one whose canvas or renderer reference is null, counts as order 0. It
// therefore still takes part in the shift and the sort as if it stood at 0.
int UtilRender::GetRenderOrder(const RenderItem& item) {
  switch (item.kind) {
    case RenderItem::Kind::Canvas:
      return item.canvas ? item.canvas->sortingOrder() : 0;
    case RenderItem::Kind::Renderer:
      return item.renderer ? item.renderer->sortingOrder() : 0;
    case RenderItem::Kind::MaskBack:
      return SpriteMaskBack(item.mask.Get()).sortingOrder();
    case RenderItem::Kind::MaskFront:
      return SpriteMaskFront(item.mask.Get()).sortingOrder();
    case RenderItem::Kind::None:
      break;
  }
  return 0;
}

void UtilRender::SetRenderOrder(const RenderItem& item, int order) {
  switch (item.kind) {
    case RenderItem::Kind::Canvas:
      if (auto* c = item.canvas.Get()) c->SetSortingOrder(order);
      break;
    case RenderItem::Kind::Renderer:
      if (auto* r = item.renderer.Get()) r->SetSortingOrder(order);
      break;
    case RenderItem::Kind::MaskBack:
      SpriteMaskBack(item.mask.Get()).SetSortingOrder(order);
      break;
    case RenderItem::Kind::MaskFront:
      SpriteMaskFront(item.mask.Get()).SetSortingOrder(order);
      break;
    case RenderItem::Kind::None:
      break;
  }
}

// ---- Drawing order -----------------------------------------------------------------------------

namespace {

// Canvases, then renderers, under `root` (the root included).
std::vector<RenderItem> CanvasesAndRenderers(engine::SceneObject& root, bool includeInactive) {
  std::vector<RenderItem> items;
  for (engine::Canvas* c : root.GetComponentsInChildren<engine::Canvas>(includeInactive)) {
    items.push_back(RenderItem::Of(c));
  }
  for (engine::Renderer* r : root.GetComponentsInChildren<engine::Renderer>(includeInactive)) {
    items.push_back(RenderItem::Of(r));
  }
  return items;
}

// Moves a whole tree up by one common amount, so that its lowest item reaches at least
// orderInLayer while the gaps between items stay the same. Orders 2 and 5 with orderInLayer 10
// need shifts of 8 and 5; the larger wins, giving 10 and 13. The result is orderInLayer plus the
// shift, here 18, and not the highest order handed out. A null or empty tree returns orderInLayer
// unchanged.
int ShiftTree(engine::SceneObject* root, int orderInLayer, bool includeInactive, const int* layerId) {
  if (root == nullptr) return orderInLayer;
  const std::vector<RenderItem> items = CanvasesAndRenderers(*root, includeInactive);
  // Starting from 0 means a tree is never moved down: orders 12 and 15 with orderInLayer 10 stay
  // where they are.
  int shift = 0;
  for (const RenderItem& item : items) shift = std::max(shift, orderInLayer - UtilRender::GetRenderOrder(item));
  for (const RenderItem& item : items) {
    UtilRender::SetRenderOrder(item, UtilRender::GetRenderOrder(item) + shift);
    // The layer is passed as a pointer so that null can mean "leave the layer alone", whatever
    // integer is used as an id.
    if (layerId != nullptr) item.SetLayer(*layerId);
  }
  return orderInLayer + shift;
}

// Replaces the orders in a tree with consecutive ones starting at minOrder + 1, keeping the
// sequence and letting equal orders stay equal. Orders 3, 3, 7 and 10 with minOrder 100 become
// 101, 101, 102 and 103, and 103 is returned, so a caller can pass the result as minOrder for the
// next tree. With nothing to number, minOrder comes back.
int Renumber(engine::SceneObject* root, int minOrder, bool includeInactive, const int* layerId) {
  auto& list = UtilRender::sortingOrderList;
  // Cleared before the null check, so leftovers from a script are dropped even when there is no
  // tree to number.
  list.clear();
  if (root == nullptr) return minOrder;
  // Layers are written while collecting. The sort below compares orders only, so this does not
  // affect the numbering.
  auto add = [layerId](RenderItem item) {
    if (layerId != nullptr) item.SetLayer(*layerId);
    UtilRender::sortingOrderList.push_back(std::move(item));
  };
  for (RenderItem& item : CanvasesAndRenderers(*root, includeInactive)) add(item);
  for (engine::SpriteMask* m : root->GetComponentsInChildren<engine::SpriteMask>(includeInactive)) {
    // Only masks with an active custom range have ends to number. Each such mask adds two items,
    // which are ranked separately among the canvases and renderers.
    if (!m->isCustomRangeActive()) continue;
    add(RenderItem::Of(SpriteMaskBack(m)));
    add(RenderItem::Of(SpriteMaskFront(m)));
  }
  if (list.empty()) return minOrder;
  // Tied items keep their collection order: canvases, renderers, then mask ends. They form one run
  // and receive the same number in the loop below.
  std::stable_sort(list.begin(), list.end(), [](const RenderItem& a, const RenderItem& b) {
    return UtilRender::sortingOrderComparer.Compare(a, b) < 0;
  });
  // Must be read before the next line overwrites it. prev holds the old order of the current run
  // of ties, never a new one.
  int prev = UtilRender::GetRenderOrder(list.front());
  UtilRender::SetRenderOrder(list.front(), minOrder + 1);
  int c = 1;
  for (size_t i = 1; i < list.size(); ++i) {
    // Each old order is read just before that item is rewritten, so the comparison with prev is
    // between old values. The counter rises only when the old order does, which closes gaps and
    // keeps ties together.
    const int d = UtilRender::GetRenderOrder(list[i]);
    if (d > prev) {
      ++c;
      prev = d;
    }
    UtilRender::SetRenderOrder(list[i], minOrder + c);
  }
  // Emptied so that the static list does not keep items of this tree between calls.
  list.clear();
  return minOrder + c;
}

}  // namespace

// Gives every canvas and renderer the same order, which flattens any order they had among
// themselves; AdjustRenderOrder and UpdateRenderOrder preserve it. Sprite masks are not touched.
void UtilRender::SetRenderOrder(engine::SceneObject* root, int orderInLayer, bool includeInactive) {
  if (root == nullptr) return;
  for (const RenderItem& item : CanvasesAndRenderers(*root, includeInactive)) SetRenderOrder(item, orderInLayer);
}

// Sets the components directly because RenderItem::SetLayer takes a layer id, while this takes a
// name. Sprite mask ranges keep their layers.
void UtilRender::SetRenderLayer(engine::SceneObject* root, const std::string& sortingLayerName, bool includeInactive) {
  if (root == nullptr) return;
  for (engine::Canvas* c : root->GetComponentsInChildren<engine::Canvas>(includeInactive)) {
    c->SetSortingLayerName(sortingLayerName);
  }
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(includeInactive)) {
    r->SetSortingLayerName(sortingLayerName);
  }
}

// Covers canvases and renderers only; the Update functions also take in the custom ranges of
// sprite masks.
int UtilRender::AdjustRenderOrder(engine::SceneObject* root, int orderInLayer, bool includeInactive) {
  return ShiftTree(root, orderInLayer, includeInactive, nullptr);
}

int UtilRender::AdjustRenderOrderAndLayer(engine::SceneObject* root, int layerID, int orderInLayer,
                                          bool includeInactive) {
  return ShiftTree(root, orderInLayer, includeInactive, &layerID);
}

int UtilRender::UpdateRenderOrder(engine::SceneObject* root, int minOrder, bool includeInactive) {
  return Renumber(root, minOrder, includeInactive, nullptr);
}

// The address of the parameter is enough here, since Renumber uses the pointer only during the
// call.
int UtilRender::UpdateRenderOrderAndLayer(engine::SceneObject* root, int layerID, int minOrder, bool includeInactive) {
  return Renumber(root, minOrder, includeInactive, &layerID);
}

// ---- Tweens ------------------------------------------------------------------------------------

namespace {

// Red now, back to white over `tim` seconds, from the start even if such a flash runs already.
template <class T>
void FlashRed(T* target, float tim) {
  if (target == nullptr) return;
  // Set before the tween is made, so that the fade back to white begins from red.
  target->SetColor(engine::Color::red);
  tw::TweenPtr t = tw::ColorTo(target, engine::Color::white, tim);
  t->Restart();
}

}  // namespace

// Here tim is the duration and tim1 the fill to reach, the reverse of the order the tween call
// takes. SetFade and SetSpriteRenderFade read their arguments the same way.
tw::TweenPtr UtilRender::SetFillAmount(engine::Image* img, float tim, float tim1) {
  tw::TweenPtr t = tw::FillAmount(img, tim1, tim);
  if (t) t->SetEase(tw::Ease::Linear);
  return t;
}

tw::TweenPtr UtilRender::SetFade(engine::Graphic* img, float tim, float tim1) { return tw::Fade(img, tim1, tim); }

tw::TweenPtr UtilRender::SetSpriteRenderFade(engine::SpriteRenderer* img, float tim, float tim1) {
  return tw::Fade(img, tim1, tim);
}

void UtilRender::SetColor(engine::Graphic* img, float tim) { FlashRed(img, tim); }
// Naming the base class as T makes the colour calls go through engine::Renderer instead of the
// deduced SpriteRenderer. SetRawColor does the same with engine::Graphic.
void UtilRender::SetSpriteRenderColor(engine::SpriteRenderer* img, float tim) { FlashRed<engine::Renderer>(img, tim); }
void UtilRender::SetRawColor(engine::RawImage* img, float tim) { FlashRed<engine::Graphic>(img, tim); }
void UtilRender::SetMaterialColor(engine::Material* m, float tim) { FlashRed(m, tim); }

// The colour changes on the material object itself, so whatever else uses that same object flashes
// too. FlashRed copes with a renderer whose material is null.
void UtilRender::SetSkinnedMeshRendererColor(engine::SkinnedMeshRenderer* r, float tim) {
  if (r == nullptr) return;
  FlashRed(r->sharedMaterial(), tim);
}

// Takes the end value before the duration, unlike SetFade, and returns no tween, so the caller
// gets no handle to stop it. SetSkelAnimFade has the same argument order.
void UtilRender::SetRawFade(engine::RawImage* img, float ab, float tim) {
  if (tw::TweenPtr t = tw::Fade(static_cast<engine::Graphic*>(img), ab, tim)) t->SetEase(tw::Ease::Linear);
}

void UtilRender::SetSkelAnimFade(engine::Graphic* img, float ab, float tim) {
  if (tw::TweenPtr t = tw::Fade(img, ab, tim)) t->SetEase(tw::Ease::Linear);
}

// Returns null both for a missing object and for one without a CanvasGroup, and logs only the
// second case. Callers must test the result before chaining on it.
tw::TweenPtr UtilRender::CanvasGroupSetFade(engine::SceneObject* ts, float endValue, float time) {
  if (ts == nullptr) return nullptr;
  auto* group = ts->GetComponent<engine::CanvasGroup>();
  if (group == nullptr) {
    engine::Log::Error("Util.CanvasGroupSetFade: '" + ts->GetName() + "' has no CanvasGroup; add one to fade it");
    return nullptr;
  }
  return tw::Fade(group, endValue, time);
}

// The lambda keeps its own copy of the Lua function handle, because the tween calls it after this
// function has returned.
tw::TweenPtr UtilRender::TweenFloatTo(const lua::Function& setter, float startValue, float endValue, float duration) {
  return tw::Float(startValue, endValue, duration, [setter](float v) { setter.Call(v); });
}

// Walks the tree recursively and starts a separate tween on each object, all with the same end
// value and duration. No handle to these tweens is returned.
void UtilRender::ChangeFxScale(engine::SceneObject* go, float scale, float duration) {
  if (go == nullptr) return;
  tw::Scale(go, scale, duration);
  for (int i = 0; i < go->transform().childCount(); ++i) {
    ChangeFxScale(go->transform().GetChild(i)->sceneObject(), scale, duration);
  }
}

// came chooses the direction: true fades the sprites under go out to 0, false fades them in to 1.
// Each sprite gets its own tween.
void UtilRender::Fade(engine::SceneObject* go, float time, bool came) {
  if (go == nullptr) return;
  engine::Log::Info(engine::Format("Mingzi{0}time{1}", go->GetName(), time));
  for (engine::SpriteRenderer* sr : go->GetComponentsInChildren<engine::SpriteRenderer>()) {
    tw::Fade(sr, came ? 0.0f : 1.0f, time);
  }
}

// Runs a value from a to b in t seconds with an ease-out, and reports it to the callback on each
// tween update. An empty callback is allowed; the tween then simply runs its time.
tw::TweenPtr UtilRender::SlotTo(float a, float b, float t, const lua::Function& callback) {
  // Shared ownership is needed because two lambdas use the value after this function returns: one
  // stores each new value, the other passes it on to Lua.
  auto value = std::make_shared<float>(a);
  tw::TweenPtr tween = tw::Float(a, b, t, [value](float v) { *value = v; });
  tween->SetEase(tw::Ease::OutQuad).OnUpdate([value, callback] {
    if (callback) callback.Call(*value);
  });
  return tween;
}

// Rounds down first, so 12.9 shows as 12 and -0.5 as -1. pad takes precedence over space: when
// both are set, no grouping is applied.
std::string UtilRender::RollLabel(double value, bool pad, bool space) {
  const auto v = static_cast<std::int64_t>(std::floor(value));
  std::string text = std::to_string(v);
  if (pad) {
    // Pads to nine characters, so 1234 becomes 000001234. The size test also keeps the unsigned
    // subtraction from wrapping when the text is already longer.
    if (text.size() < 9) text.insert(0, 9 - text.size(), '0');
    return text;
  }
  // The pattern groups thousands, so 1234567 is shown with separators.
  if (space) return engine::Format("{0:0,0}", v);
  return text;
}

namespace {

tw::TweenPtr RollTween(double from, double to, float time, engine::Text* label, bool pad, bool space) {
  // The label may be destroyed while the tween runs, so the lambda holds a reference and checks it
  // at every step instead of keeping the bare pointer.
  engine::Ref<engine::Text> ref(label);
  tw::TweenPtr t = tw::Float(static_cast<float>(from), static_cast<float>(to), time, [ref, pad, space](float v) {
    if (engine::Text* text = ref.Get()) text->SetText(UtilRender::RollLabel(v, pad, space));
  });
  // A null label still yields a running tween; it just has no target and writes no text.
  if (label != nullptr) t->SetTarget(label);
  return t;
}

}  // namespace

// Wraps the roll in a sequence that is not returned, so callers cannot control it through a
// handle. RollTextV2 returns its tween and leaves the auto-kill setting alone.
void UtilRender::RollText(std::int64_t mOldScore, std::int64_t newScore, float time, engine::Text* currentScoreText,
                          bool pad, bool space) {
  auto seq = tw::NewSequence();
  seq->Append(
      RollTween(static_cast<double>(mOldScore), static_cast<double>(newScore), time, currentScoreText, pad, space));
  seq->SetAutoKill(false);
  // Kept after it completes, but not past its label: a destroyed label ends it.
  if (currentScoreText != nullptr) seq->SetTarget(currentScoreText);
}

tw::TweenPtr UtilRender::RollTextV2(float mOldScore, float newScore, float time, engine::Text* currentScoreText,
                                    bool pad, bool space) {
  return RollTween(mOldScore, newScore, time, currentScoreText, pad, space);
}

void UtilRender::TweenOnWaypointChange(const tw::TweenPtr& tween, const lua::Function& func) {
  // The cast gives null both for an empty handle and for a tween of another type, so one check
  // covers both.
  auto* path = dynamic_cast<tw::PathTween*>(tween.get());
  if (path == nullptr) {
    engine::Log::Error("Util.TweenOnWaypointChange: the tween is not a path tween; it has no waypoints");
    return;
  }
  path->OnWaypointChange([func](int index) {
    if (func) func.Call(index);
  });
}

// Negates x and y of every point and keeps z, which is a half turn about the z axis. The points
// stay in their original sequence: (1, 2, 3) becomes (-1, -2, 3).
std::vector<Vector3> UtilRender::ReversePath(const std::vector<Vector3>& points) {
  std::vector<Vector3> out;
  out.reserve(points.size());
  for (const Vector3& p : points) out.emplace_back(-p.x, -p.y, p.z);
  return out;
}

// Moves the tween's own waypoints in x and y and ignores offset.z. Offsets add up over repeated
// calls. The returned list is a copy, so changing it does not affect the tween.
std::vector<Vector3> UtilRender::OffsetPath(const tw::TweenPtr& path, const Vector3& offset) {
  auto* p = dynamic_cast<tw::PathTween*>(path.get());
  if (p == nullptr) {
    engine::Log::Error("Util.OffsetPath: the tween is not a path tween; it has no waypoints");
    return {};
  }
  for (Vector3& w : p->waypoints()) w += Vector3(offset.x, offset.y, 0.0f);
  // Comes after the loop so that the path is refreshed once, with all points already moved.
  p->RefreshPath();
  return p->waypoints();
}

// ---- Geometry ----------------------------------------------------------------------------------

namespace {

// The first touch on phones (none: empty), the mouse elsewhere.
bool PointerPosition(Vector3& out) {
  if (engine::Application::isMobilePlatform()) {
    // On this path out is left as it was, so callers must check the result before using the
    // position.
    if (engine::Input::touchCount() <= 0) return false;
    out = engine::Input::GetTouch(0).position;
    return true;
  }
  out = engine::Input::mousePosition();
  return true;
}

bool HasFishController(const engine::SceneObject& object) {
  for (engine::Component* c : object.GetComponents<engine::Component>()) {
    const std::string type = c->TypeName();
    const auto colon = type.rfind("::");
    // Compares only the part after the last "::", so the class matches in whatever namespace it
    // lives. A longer name such as BigFishController does not match.
    if ((colon == std::string::npos ? type : type.substr(colon + 2)) == "FishController") return true;
  }
  return false;
}

// One generator for the whole process, seeded on first use. Drawing from it changes its state
// without a lock, so callers must not use it from several threads at once.
std::mt19937& Rng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

}  // namespace

// Goes through screen space: the point is projected by the first camera and unprojected by the
// second. The z of the screen point is handed on unchanged. A missing camera gives the zero
// vector, which looks the same as a genuine result at the origin.
Vector3 UtilRender::Pos2DTo3D(engine::Camera* camera2D, engine::Camera* camera3D, const Vector3& pos2D) {
  if (camera2D == nullptr || camera3D == nullptr) return Vector3::zero;
  return camera3D->ScreenToWorldPoint(camera2D->WorldToScreenPoint(pos2D));
}

Vector3 UtilRender::ScreenPointToWorldPointInRectangle(engine::SceneObject* UGUICanvas, engine::Camera* camera) {
  Vector3 screen;
  if (UGUICanvas == nullptr || !PointerPosition(screen)) return Vector3::zero;
  const engine::Transform& rect = UGUICanvas->transform();
  // Without a camera, screen coordinates are taken directly as world coordinates, at the depth of
  // the canvas.
  if (camera == nullptr) return Vector3(screen.x, screen.y, rect.GetPosition().z);
  // Where the ray through the screen point meets the rectangle's plane.
  const engine::Ray ray = camera->ScreenPointToRay(screen);
  const Vector3 normal = rect.forward();
  // Solves for the distance along the ray. With origin (0, 0, -10), direction and normal (0, 0, 1)
  // and the canvas at the origin, denom is 1 and t is 10, so the ray meets the plane at (0, 0, 0).
  // The edges of the rectangle are not tested, so points outside it are returned as well.
  const float denom = Vector3::Dot(ray.direction, normal);
  // A ray almost parallel to the plane has no usable meeting point, and dividing by so small a
  // number would give a huge or infinite distance.
  if (std::fabs(denom) < 1e-6f) return Vector3::zero;
  const float t = Vector3::Dot(rect.GetPosition() - ray.origin, normal) / denom;
  return ray.GetPoint(t);
}

bool UtilRender::IsPointerOverUIObject() {
  engine::EventSystem* system = engine::EventSystem::Current();
  // With no event system the answer is true, as if the UI covered everything. Having no pointer at
  // all gives false instead.
  if (system == nullptr) return true;
  Vector3 screen;
  if (!PointerPosition(screen)) return false;
  return !system->RaycastAll(engine::Vector2(screen.x, screen.y)).empty();
}

// Carries a point seen by the 2D camera into a ray of the 3D camera and tests only the layer named
// "3D", at unlimited distance. A missing camera gives a default-constructed hit.
engine::RaycastHit UtilRender::Check2DHit3D(const Vector3& pos2d, engine::Camera* camera2d, engine::Camera* camera3d) {
  if (camera2d == nullptr || camera3d == nullptr) return {};
  const engine::Ray ray = camera3d->ScreenPointToRay(camera2d->WorldToScreenPoint(pos2d));
  return engine::Physics::Raycast(ray, engine::Physics::kInfinity, engine::LayerMask::GetMask("3D"));
}

// Returns "0" whenever there is nothing to name: no touch, no main camera, no collider, or no
// controller above it.
std::string UtilRender::GetColliderName() {
  Vector3 screen;
  if (!PointerPosition(screen)) return "0";
  engine::Camera* cam = engine::Camera::main();
  if (cam == nullptr) return "0";
  const Vector3 world = cam->ScreenToWorldPoint(screen);
  // The ray has neither direction nor length, so it tests just the point under the pointer.
  const engine::RaycastHit2D hit = engine::Physics2D::Raycast({world.x, world.y}, {0.0f, 0.0f}, 0.0f);
  if (!hit) return "0";
  // The collider may sit on a child part, so the search climbs through the parents and returns the
  // name of the nearest object that carries the controller.
  for (engine::SceneObject* o = hit.collider->sceneObject(); o != nullptr; o = o->parent()) {
    if (HasFishController(*o)) return o->GetName();
  }
  return "0";
}

// Places the effect at the x and y of pos3D with z fixed at 5, turns it toward the camera, then
// takes its z angle from the local x angle of kun.
void UtilRender::BodyEffect(engine::SceneObject* Effect, const Vector3& pos3D, engine::Camera* cam3d,
                            engine::SceneObject* kun) {
  if (Effect == nullptr || cam3d == nullptr || kun == nullptr) return;
  engine::Transform& t = Effect->transform();
  t.SetPosition(Vector3(pos3D.x, pos3D.y, 5.0f));
  const Vector3 toCamera = cam3d->transform().GetPosition() - t.GetPosition();
  // The position must be set first, since the direction to the camera is measured from it. A zero
  // vector has no direction to look along, so the rotation is then left as it was.
  if (toCamera.sqrMagnitude() > 0.0f) t.SetRotation(engine::Quaternion::LookRotation(toCamera));
  const Vector3 kunLocal = kun->transform().GetLocalEulerAngles();
  Vector3 local = t.GetLocalEulerAngles();
  t.SetLocalEulerAngles(Vector3(local.x, local.y, kunLocal.x));
  local = t.GetLocalEulerAngles();
  // At exactly 90 or 270 degrees the local x and y angles just read back are applied again as
  // world angles. For 270 the z angle is mirrored as well: an x of 30 gives -210. At other angles
  // the local rotation set above stands.
  if (kunLocal.y == 90.0f) {
    t.SetRotation(engine::Quaternion::Euler(local.x, local.y, kunLocal.x));
  } else if (kunLocal.y == 270.0f) {
    t.SetRotation(engine::Quaternion::Euler(local.x, local.y, -180.0f - kunLocal.x));
  }
}

void UtilRender::ShandianLian(engine::SceneObject* target, engine::SceneObject* from,
                              engine::SceneObject* shandianlian) {
  if (target == nullptr || from == nullptr || shandianlian == nullptr) return;
  const Vector3 a = target->transform().GetPosition();
  const Vector3 b = from->transform().GetPosition();
  // From the higher object to the lower one (from target to from at equal heights).
  const Vector3 dir = (b.y > a.y ? a - b : b - a).normalized();
  const float dist = Vector3::Distance(a, b);
  shandianlian->transform().SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, Vector3::Angle(Vector3::left, dir)));
  if (auto* rect = shandianlian->GetComponent<engine::RectTransform>()) {
    // The length follows the distance and the height is fixed: a distance of 2 gives a width of
    // 1080. An object without a RectTransform is still rotated and placed, but not resized.
    rect->SetSizeDelta(engine::Vector2(dist * 540.0f, 216.0f));
  }
  shandianlian->transform().SetPosition((a + b) * 0.5f);
}

// Turns the vector from pos to center by -num degrees about z. The result is an offset, not a
// position, because neither point is added back: pos (0, 0, 0), center (1, 0, 0) and num 90 give
// (0, -1, 0).
Vector3 UtilRender::GetHeiDongPoin(const Vector3& pos, const Vector3& center, float num) {
  return engine::Quaternion::Euler(0.0f, 0.0f, -num) * (center - pos);
}

// Gives the direction from one point to the other in the xy plane as an angle between -360 and 0.
// Vector3::Angle has no sign, so v.y picks the half: straight down is -90, and straight up is 90 -
// 360 = -270, the same direction as 90.
float UtilRender::Angle2D(const Vector3& from, const Vector3& to) {
  const Vector3 v = to - from;
  const float a = Vector3::Angle(Vector3::right, Vector3(v.x, v.y, 0.0f));
  return v.y > 0.0f ? a - 360.0f : -a;
}

// Finds a point beside the screen at the object's own depth. toDir 2 means right and 1 means left;
// any other value takes the side whose half the object is in. bodyWidth is added to screen
// coordinates, so it is in pixels.
Vector3 UtilRender::PointToOutScreen(engine::Camera* cameraMain, engine::SceneObject* myTrans, float bodyWidth,
                                     int toDir, bool isRandomY) {
  if (cameraMain == nullptr || myTrans == nullptr) return Vector3::zero;
  const Vector3 p = cameraMain->WorldToScreenPoint(myTrans->transform().GetPosition());
  const float w = static_cast<float>(engine::Screen::width());
  float x = 0.0f;
  if (toDir == 2) {
    x = w + bodyWidth;
  } else if (toDir == 1) {
    x = -bodyWidth;
  } else if (p.x - std::floor(w / 2.0f) >= 0.0f) {
    // On a screen 1920 wide with bodyWidth 100, an object at 1200 goes to 2020. One already
    // outside at 2000 goes on to 2100, because the maximum keeps it from being pulled back toward
    // the edge. The left side mirrors this with the minimum.
    x = std::max(w + bodyWidth, p.x + bodyWidth);
  } else {
    x = std::min(-bodyWidth, p.x - bodyWidth);
  }
  float y = p.y;
  if (isRandomY) {
    std::uniform_real_distribution<float> dist(0.0f, static_cast<float>(engine::Screen::height()));
    y = dist(Rng());
  }
  return cameraMain->ScreenToWorldPoint(Vector3(x, y, p.z));
}

// ---- Binding -----------------------------------------------------------------------------------

}  // namespace ZvFramework

namespace lua {

// A drawing-order item crosses as the object it stands for (a canvas, a renderer, or a mask's
// range end); anything else reads as an item of no kind, whose order is 0.
template <>
struct Stack<ZvFramework::RenderItem> {
  using Item = ZvFramework::RenderItem;
  static void push(lua_State* L, const Item& item) {
    switch (item.kind) {
      case Item::Kind::Canvas:
        Stack<engine::Canvas*>::push(L, item.canvas.Get());
        return;
      case Item::Kind::Renderer:
        Stack<engine::Renderer*>::push(L, item.renderer.Get());
        return;
      case Item::Kind::MaskBack:
        Stack<ZvFramework::SpriteMaskBack>::push(L, ZvFramework::SpriteMaskBack(item.mask.Get()));
        return;
      case Item::Kind::MaskFront:
        Stack<ZvFramework::SpriteMaskFront>::push(L, ZvFramework::SpriteMaskFront(item.mask.Get()));
        return;
      case Item::Kind::None:
        break;
    }
    lua_pushnil(L);
  }
  // Always yields an item, so a script may pass any value without a conversion error. Each
  // supported type is tried in turn and the first match decides the kind.
  static std::optional<Item> get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return Item{};
    if (Stack<engine::Canvas*>::check(L, idx)) return Item::Of(Stack<engine::Canvas*>::get(L, idx).value_or(nullptr));
    if (Stack<engine::Renderer*>::check(L, idx))
      return Item::Of(Stack<engine::Renderer*>::get(L, idx).value_or(nullptr));
    if (auto back = Stack<ZvFramework::SpriteMaskBack>::get(L, idx)) return Item::Of(*back);
    if (auto front = Stack<ZvFramework::SpriteMaskFront>::get(L, idx)) return Item::Of(*front);
    return Item{};
  }
  // Must agree with get, which accepts everything.
  static bool check(lua_State*, int) { return true; }
  static std::string name(lua_State*) { return "any"; }
};

}  // namespace lua

namespace ZvFramework {
namespace {
// Util.sortingOrderList as the scripts see it: a List over the shared working list itself, not a
// copy of it (the list is a static that outlives every Lua state).
struct SharedOrderList {};
}  // namespace
}  // namespace ZvFramework

namespace lua {

template <>
struct Stack<ZvFramework::SharedOrderList> {
  using Box = detail::ListBox<ZvFramework::RenderItem>;
  static void push(lua_State* L, ZvFramework::SharedOrderList) {
    // This constructor pairs an empty owner with the address of the static list. The pointer is
    // usable but owns nothing, so a Lua box that is collected never tries to delete the list.
    std::shared_ptr<std::vector<ZvFramework::RenderItem>> view(std::shared_ptr<void>(),
                                                               &ZvFramework::UtilRender::sortingOrderList);
    detail::PushBox<Box, &detail::ListGlue<ZvFramework::RenderItem>::Build>(L, Box{std::move(view)});
  }
  // Recognises any list of render items, not just the shared one. The tag carries no data, so
  // whichever list was passed, the result stands for the shared list.
  static std::optional<ZvFramework::SharedOrderList> get(lua_State* L, int idx) {
    if (detail::ToBox<Box>(L, idx) == nullptr) return std::nullopt;
    return ZvFramework::SharedOrderList{};
  }
  static bool check(lua_State* L, int idx) { return detail::ToBox<Box>(L, idx) != nullptr; }
  static std::string name(lua_State*) { return "List"; }
};

}  // namespace lua

namespace ZvFramework {

// Registers the classes and functions with one Lua state. The mask wrappers are constructible from
// scripts, which can then pass them wherever a drawing-order item is expected.
void BindUtilRender(lua::Vm& vm) {
  using engine::SceneObject;
  using U = UtilRender;
  lua::Class<SpriteMaskBack>(vm, "ZvFramework.SpriteMaskBack", "SpriteMaskBack")
      .Constructor<engine::SpriteMask*>()
      .Property("sortingOrder", &SpriteMaskBack::sortingOrder, &SpriteMaskBack::SetSortingOrder)
      .Property("sortingLayerID", &SpriteMaskBack::sortingLayerID, &SpriteMaskBack::SetSortingLayerID);
  lua::Class<SpriteMaskFront>(vm, "ZvFramework.SpriteMaskFront", "SpriteMaskFront")
      .Constructor<engine::SpriteMask*>()
      .Property("sortingOrder", &SpriteMaskFront::sortingOrder, &SpriteMaskFront::SetSortingOrder)
      .Property("sortingLayerID", &SpriteMaskFront::sortingLayerID, &SpriteMaskFront::SetSortingLayerID);
  // Arguments of Compare are converted by the RenderItem stack code above, so scripts hand over
  // canvases, renderers or mask ends directly, and other values compare as order 0.
  lua::Class<ArrayListOrderSort>(vm, "ZvFramework.ArrayListOrderSort", "ArrayListOrderSort")
      .Constructor<>()
      .Method("Compare", &ArrayListOrderSort::Compare);
  // SetRenderOrder and GetRenderOrder are bound through lambdas that pick the C++ overload and
  // wrap the argument in a RenderItem. Their lua::Value versions come last and take whatever is
  // left: writes do nothing and reads give 0, as for an item of no kind. Reading sortingOrderList
  // pushes a view of the one static list, so changes made through it are visible to C++.
  lua::Class<Util>(vm, "ZvFramework.Util", "Util")
      .StaticProperty("sortingOrderList", [] { return SharedOrderList{}; })
      .StaticProperty("sortingOrderComparer", [] { return U::sortingOrderComparer; })
      .StaticMethod("SetRenderOrder",
                    [](SceneObject* root, int order, bool inactive) { U::SetRenderOrder(root, order, inactive); })
      .StaticMethod("SetRenderOrder", [](engine::Canvas* c, int order) { U::SetRenderOrder(RenderItem::Of(c), order); })
      .StaticMethod("SetRenderOrder",
                    [](engine::Renderer* r, int order) { U::SetRenderOrder(RenderItem::Of(r), order); })
      .StaticMethod("SetRenderOrder",
                    [](const SpriteMaskBack& b, int order) { U::SetRenderOrder(RenderItem::Of(b), order); })
      .StaticMethod("SetRenderOrder",
                    [](const SpriteMaskFront& f, int order) { U::SetRenderOrder(RenderItem::Of(f), order); })
      .StaticMethod("SetRenderOrder", [](const lua::Value&, int) {})
      .StaticMethod("SetRenderLayer", &U::SetRenderLayer)
      .StaticMethod("AdjustRenderOrder", &U::AdjustRenderOrder)
      .StaticMethod("AdjustRenderOrderAndLayer", &U::AdjustRenderOrderAndLayer)
      .StaticMethod("UpdateRenderOrder", &U::UpdateRenderOrder)
      .StaticMethod("UpdateRenderOrderAndLayer", &U::UpdateRenderOrderAndLayer)
      .StaticMethod("GetRenderOrder", [](engine::Canvas* c) { return U::GetRenderOrder(RenderItem::Of(c)); })
      .StaticMethod("GetRenderOrder", [](engine::Renderer* r) { return U::GetRenderOrder(RenderItem::Of(r)); })
      .StaticMethod("GetRenderOrder", [](const SpriteMaskBack& b) { return U::GetRenderOrder(RenderItem::Of(b)); })
      .StaticMethod("GetRenderOrder", [](const SpriteMaskFront& f) { return U::GetRenderOrder(RenderItem::Of(f)); })
      .StaticMethod("GetRenderOrder", [](const lua::Value&) { return 0; })
      .StaticMethod("SetFillAmount", &U::SetFillAmount)
      .StaticMethod("SetFade", &U::SetFade)
      .StaticMethod("SetSpriteRenderFade", &U::SetSpriteRenderFade)
      .StaticMethod("SetColor", &U::SetColor)
      .StaticMethod("SetSpriteRenderColor", &U::SetSpriteRenderColor)
      .StaticMethod("SetRawColor", &U::SetRawColor)
      .StaticMethod("SetMaterialColor", &U::SetMaterialColor)
      .StaticMethod("SetSkinnedMeshRendererColor", &U::SetSkinnedMeshRendererColor)
      .StaticMethod("SetRawFade", &U::SetRawFade)
      .StaticMethod("SetSkelAnimFade", &U::SetSkelAnimFade)
      .StaticMethod("CanvasGroupSetFade", &U::CanvasGroupSetFade)
      .StaticMethod("TweenFloatTo", &U::TweenFloatTo)
      .StaticMethod("ChangeFxScale", &U::ChangeFxScale)
      .StaticMethod("Fade", &U::Fade)
      .StaticMethod("SlotTo", &U::SlotTo)
      .StaticMethod("RollText",
                    [](double oldScore, double newScore, float time, engine::Text* text, bool pad, bool space) {
                      // Scores arrive from Lua as doubles, and the cast drops any fraction toward
                      // zero: 12.9 becomes 12 and -12.9 becomes -12.
                      U::RollText(static_cast<std::int64_t>(oldScore), static_cast<std::int64_t>(newScore), time, text,
                                  pad, space);
                    })
      .StaticMethod("RollTextV2", &U::RollTextV2)
      .StaticMethod("TweenOnWaypointChange", &U::TweenOnWaypointChange)
      .StaticMethod("ReversePath", &U::ReversePath)
      .StaticMethod("OffsetPath", &U::OffsetPath)
      .StaticMethod("Pos2DTo3D", &U::Pos2DTo3D)
      .StaticMethod("ScreenPointToWorldPointInRectangle", &U::ScreenPointToWorldPointInRectangle)
      .StaticMethod("IsPointerOverUIObject", &U::IsPointerOverUIObject)
      .StaticMethod("Check2DHit3D", &U::Check2DHit3D)
      .StaticMethod("GetColliderName", &U::GetColliderName)
      .StaticMethod("BodyEffect", &U::BodyEffect)
      .StaticMethod("ShandianLian", &U::ShandianLian)
      .StaticMethod("GetHeiDongPoin", &U::GetHeiDongPoin)
      .StaticMethod("Angle2D", &U::Angle2D)
      .StaticMethod("PointToOutScreen", &U::PointToOutScreen);
}

}  // namespace ZvFramework
