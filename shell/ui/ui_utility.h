#pragma once
// Helpers the scripts use to wire UI controls to Lua functions and to move, size and colour
// transforms and rectangles in one call: UIUtility (event wiring, lookups, drag and drop), UIEvent
// (value-change wiring that logs failures), NexoExtension (accessors of transforms and
// rectangles) and UIEventTrigger (pointer-event listeners by event type).

#include <string>

#include "engine/scene/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_trigger.h"
#include "lua/function.h"

namespace engine {
class Button;
class Image;
class InputField;
class RawImage;
class RectTransform;
class ScrollRect;
class SceneObject;
class Text;
}  // namespace engine

namespace ZvFramework {

class DragBehaviour;
class DropBehaviour;

class UIUtility {
 public:
  // Click wiring by Lua function name (called through the Lua manager) or by function handle.
  static void AddClick(engine::SceneObject* go, const std::string& luaFunc, const std::string& userText);
  static void AddChildClick(engine::SceneObject* parent, const std::string& path, const std::string& luaFunc,
                            const std::string& userText);
  static void AddClickEvent(engine::SceneObject* go, const lua::Function& func, const std::string& userText);
  static void AddChildClickEvent(engine::SceneObject* parent, const std::string& path, const lua::Function& func,
                                 const std::string& userText);
  static void AddInputChangeEvent(engine::SceneObject* go, const lua::Function& func, const std::string& userText);
  static void AddChildInputChangeEvent(engine::SceneObject* parent, const std::string& path, const lua::Function& func);
  static void AddSliderEvent(engine::SceneObject* go, const lua::Function& func);
  static void AddScrollValueChange(engine::SceneObject* go, const lua::Function& func);
  static void AddToggleEvent(engine::SceneObject* go, const lua::Function& func);
  static void AddInputValueChange(engine::SceneObject* go, const lua::Function& func);
  static void RemoveClick(engine::SceneObject* go);

  static void SetTransformOffset(engine::SceneObject* t, const engine::Vector3& offset);
  static void SetTransformRelativeOffset(engine::SceneObject* t, engine::SceneObject* r, const engine::Vector3& offset);
  static void SetTransformRelativeLocalOffset(engine::SceneObject* t, engine::SceneObject* r,
                                              const engine::Vector3& offset);
  static void SetLocalPositionOffset(engine::SceneObject* t, const engine::Vector3& offset);
  static void SetLocalPositionX(engine::SceneObject* t, float value);
  static void SetLocalPositionY(engine::SceneObject* t, float value);
  static void SetLocalPositionZ(engine::SceneObject* t, float value);
  static void SetMovementType(engine::ScrollRect* scroll, const std::string& name);
  static engine::Component* GetOrAddComponent(engine::SceneObject* t, const std::string& type);

  // The first component of the kind on a descendant (inactive ones included) named exactly
  // `name`; null when none.
  static engine::Text* FindText(engine::SceneObject* parent, const std::string& name);
  static engine::Image* FindImage(engine::SceneObject* parent, const std::string& name);
  static engine::Button* FindButton(engine::SceneObject* parent, const std::string& name);
  static engine::InputField* FindInput(engine::SceneObject* parent, const std::string& name);
  static engine::SceneObject* FindSceneObject(engine::SceneObject* parent, const std::string& path);

  static void AddDrag(engine::SceneObject* go, const lua::Function& func);
  static void AddDrag(engine::SceneObject* go, const lua::Function& func, const std::string& canvasName);
  static void AddBeginDrag(engine::SceneObject* go, const lua::Function& func);
  static void AddBeginDrag(engine::SceneObject* go, const lua::Function& func, bool needPanDing,
                           engine::ScrollRect* scroll);
  static void AddEndDrag(engine::SceneObject* go, const lua::Function& func);
  static void AddDrop(engine::SceneObject* go, const lua::Function& func);

  // A tween of the rectangle's anchored position to end.x, end.y (rounded to whole units with
  // snapping), targeted at the rectangle's object; null without a rectangle.
  static engine::tween::TweenPtr DoMoveAnchorPos(engine::SceneObject* rect, const engine::Vector3& end, float duration,
                                                 bool snapping = false);
  // Every particle system below `go` (inactive ones included) gets its local scale multiplied.
  static void ScaleParticles(engine::SceneObject* go, float factor);
  static void ScaleParticlesWithSize(engine::SceneObject* go, float x, float y, float z);
};

class UIEvent {
 public:
  static void AddToggleValueChange(engine::SceneObject* t, const lua::Function& func);
  static void AddSliderOnValueChange(engine::SceneObject* t, const lua::Function& func);
  static void AddInputFieldOnValueChange(engine::SceneObject* t, const lua::Function& func);
  static void SetVerticalLayoutGroupSpacing(engine::SceneObject* t, float spacing);
  static void SetHorizontalLayoutGroupSpacing(engine::SceneObject* t, float spacing);
  static void SetScrollRectVerticalNormalizedPosition(engine::SceneObject* t, float position);
  static void SetScrollRectHorizontalNormalizedPosition(engine::SceneObject* t, float position);
};

}  // namespace ZvFramework

namespace Slots::UI::Tools {

// Listeners by event type; AddListener returns the listener's id for RemoveListener.
class UIEventTrigger : public engine::EventTrigger {
 public:
  int AddListener(int type, const lua::Function& callback);
  void RemoveListener(int type, int id);
  void RemoveListenersByType(int type);
  void ClearAllListeners() { triggers().clear(); }
};

}  // namespace Slots::UI::Tools

namespace Slots::Common::Utility {

// Accessors of a scene object's transform and rectangle. The rectangle members log
// "transform is not RectTransform" and do nothing (or return 0) without a rectangle.
class NexoExtension {
 public:
  static void SetActive(engine::SceneObject* t, bool active);
  static void SetLocalPositionX(engine::SceneObject* t, float v);
  static void SetLocalPositionY(engine::SceneObject* t, float v);
  static void SetLocalPositionZ(engine::SceneObject* t, float v);
  static float GetLocalPositionX(engine::SceneObject* t);
  static float GetLocalPositionY(engine::SceneObject* t);
  static float GetLocalPositionZ(engine::SceneObject* t);
  static void AddLocalPositionX(engine::SceneObject* t, float v);
  static void AddLocalPositionY(engine::SceneObject* t, float v);
  static void AddLocalPositionZ(engine::SceneObject* t, float v);
  static void SetLocalPosition(engine::SceneObject* t, float x, float y, float z);
  static void SetLocalPositionXY(engine::SceneObject* t, float x, float y);
  static engine::Vector3 GetPosition(engine::SceneObject* t);
  static float GetPositionX(engine::SceneObject* t);
  static float GetPositionY(engine::SceneObject* t);
  static float GetPositionZ(engine::SceneObject* t);
  static void SetPosition(engine::SceneObject* t, float x, float y, float z);
  static void SetPositionX(engine::SceneObject* t, float v);
  static void SetPositionY(engine::SceneObject* t, float v);
  static void SetPositionZ(engine::SceneObject* t, float v);
  static void SetAnchoredPositionX(engine::SceneObject* t, float v);
  static void SetAnchoredPositionY(engine::SceneObject* t, float v);
  static float GetAnchoredPositionX(engine::SceneObject* t);
  static float GetAnchoredPositionY(engine::SceneObject* t);
  static void AddAnchoredPositionX(engine::SceneObject* t, float v);
  static void AddAnchoredPositionY(engine::SceneObject* t, float v);
  static void SetAnchoredPosition(engine::SceneObject* t, float x, float y);
  static void SetAnchorsMinX(engine::SceneObject* t, float v);
  static void SetAnchorsMinY(engine::SceneObject* t, float v);
  static float GetAnchorsMinX(engine::SceneObject* t);
  static float GetAnchorsMinY(engine::SceneObject* t);
  static void SetAnchorsMaxX(engine::SceneObject* t, float v);
  static void SetAnchorsMaxY(engine::SceneObject* t, float v);
  static float GetAnchorsMaxX(engine::SceneObject* t);
  static float GetAnchorsMaxY(engine::SceneObject* t);
  static void SetAnchors(engine::SceneObject* t, float minX, float minY, float maxX, float maxY);
  static void SetPivotX(engine::SceneObject* t, float v);
  static void SetPivotY(engine::SceneObject* t, float v);
  static float GetPivotX(engine::SceneObject* t);
  static float GetPivotY(engine::SceneObject* t);
  static void SetPivot(engine::SceneObject* t, float x, float y);
  static void SetLocalEulerRotationX(engine::SceneObject* t, float v);
  static void SetLocalEulerRotationY(engine::SceneObject* t, float v);
  static void SetLocalEulerRotationZ(engine::SceneObject* t, float v);
  static float GetLocalEulerRotationX(engine::SceneObject* t);
  static float GetLocalEulerRotationY(engine::SceneObject* t);
  static float GetLocalEulerRotationZ(engine::SceneObject* t);
  static void SetLeft(engine::SceneObject* t, float v);
  static void SetRight(engine::SceneObject* t, float v);
  static void SetTop(engine::SceneObject* t, float v);
  static void SetBottom(engine::SceneObject* t, float v);
  static void SetAlpha(engine::SceneObject* t, float alpha);  // its image, raw image or text
  static engine::SceneObject* GetChildSafe(engine::SceneObject* t, int index);
  static void SetParent(engine::SceneObject* go, engine::SceneObject* parent, bool worldPositionStays);
  static void SetNumber(engine::Text* text, int64_t value);

  // Tweens (null for a missing object or rectangle). A punch swings the value away by `punch` and
  // back `vibrato` times, each swing smaller, ending where it started; elasticity (0..1) scales
  // the swings past the start.
  static engine::tween::TweenPtr DOPunchPositionX(engine::SceneObject* t, float x, float duration, int vibrato,
                                                  float elasticity, bool snapping);
  static engine::tween::TweenPtr DOPunchPositionY(engine::SceneObject* t, float y, float duration, int vibrato,
                                                  float elasticity, bool snapping);
  static engine::tween::TweenPtr DOPunchScaleXY(engine::SceneObject* t, float x, float y, float duration, int vibrato,
                                                float elasticity);
  static engine::tween::TweenPtr DOLocalScaleXY(engine::SceneObject* t, float x, float y, float duration);
  static engine::tween::TweenPtr DOSizeDeltaX(engine::SceneObject* t, float x, float duration);
  static engine::tween::TweenPtr DOSizeDeltaY(engine::SceneObject* t, float y, float duration);
  static engine::tween::TweenPtr DOSizeDeltaSplit(engine::SceneObject* t, float x, float y, float duration);
  static engine::tween::TweenPtr DOTextAlpha(engine::Text* text, float alpha, float duration);
  static engine::tween::TweenPtr DOFade(engine::RawImage* image, float alpha, float duration);
  // The image draws with a new grey material (shader "UI/Default Grey"), or its default again.
  static void ToGrey(engine::Image* image);
  static void ToColor(engine::Image* image);
};

}  // namespace Slots::Common::Utility
