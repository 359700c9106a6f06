#pragma once
// Small components the templates carry: press reporters for buttons and sliders, a relay of a
// scene object's notifications to Lua, the canvas size holder, the orientation switch, effect
// selectors and the frame-rate overlay.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/color.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/rect.h"
#include "engine/ui/vector2.h"
#include "lua/function.h"

namespace engine {
class Animator;
class Graphic;
class Material;
class SceneObject;
class Slider;
class Text;
class Transform;
}  // namespace engine

namespace ZvFramework {

// Greys a UI graphic out with a grey material ("UI/UIGray", keyword kGreyKeyword), taken from a
// queue of spare materials shared by every instance. A disabled component holds no material and
// gives its graphic the default one back.
class Gray : public engine::Component {
 public:
  static constexpr const char* kShader = "UI/UIGray";
  static constexpr const char* kGreyKeyword = "UI_GRAY_ON";
  static std::vector<engine::Ref<engine::Material>> materials;  // the spare materials

  engine::Material* material = nullptr;
  engine::Graphic* graphic = nullptr;
  bool isGray = false;
  bool isInit = false;

  void OnEnable() override { Init(); }
  void OnDisable() override { Clear(); }
  void EnableGray();
  void DisableGray();
  void Init();
  void Clear();

 private:
  void ApplyKeyword();
};

// Plays "Down" when pressed, "Up" (or "Jump" when IsJump is set) when released, and "Jump" or
// "Normal" when first active; clicks go to Click.
class ButtonAnimation : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerClickHandler {
 public:
  std::function<void(engine::SceneObject*)> Click;
  bool IsJump = false;
  engine::Animator* animator = nullptr;

  void OnCreate() override;
  void OnFirstActive() override { PlayIdle(); }
  void SetIsJump(bool value);
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnPointerClick(engine::PointerEventData& eventData) override;

 private:
  void Play(const char* state);
  void PlayIdle() { Play(IsJump ? "Jump" : "Normal"); }
};

// Reports how long the pointer was held on it.
class ButtonPointDown : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  bool pointDown = false;
  float m_startTime = 0.0f;
  lua::Function onPressDown;
  lua::Function onPressUp;

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  bool IsPointerDown() const { return pointDown; }
  void OnDestroy() override;
};

// Press and release of a slider, for scripts that pause a preview while it is dragged.
class onSlider : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  engine::Slider* controlSlider = nullptr;
  std::function<void()> onSliderDown;
  std::function<void()> onSliderUp;

  void OnFirstActive() override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
};

// Relays the scene object's notifications to Lua. Rectangle size and parent changes are noticed
// after the frame in which they happen (both parent notifications then run together); the
// animation and canvas notifications run when whoever applies them calls the Notify methods.
class NexoEventListener : public engine::Component {
 public:
  lua::Function onAwake, onStart, onUpdate, onEnable, onDestroy, onRectTransformDimensionsChange,
      onBeforeTransformParentChanged, onTransformParentChanged, onDidApplyAnimationProperties, onCanvasGroupChanged,
      onCanvasHierarchyChanged;

  static NexoEventListener* Get(engine::SceneObject* go);

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame | engine::FrameHooks::AfterFrame; }
  void OnCreate() override;
  void OnFirstActive() override;
  void OnFrame() override;
  void OnAfterFrame() override;
  void OnDestroy() override;
  void NotifyDidApplyAnimationProperties();
  void NotifyCanvasGroupChanged();
  void NotifyCanvasHierarchyChanged();

 private:
  engine::Vector2 m_size;
  engine::Transform* m_parent = nullptr;
  bool m_watching = false;
};

class GetCanvasSize : public engine::Component {
 public:
  static GetCanvasSize* Ins;
  float canvasSizeX = 0.0f;
  float canvasSizeY = 0.0f;
  void OnFirstActive() override;
  void OnDestroy() override;
};

class GameViewUtils {
 public:
  static void switchOrientation(bool /*bLandScape*/) {}
};

// Turns parts of an effect off on weaker devices, by the level the scripts set. The template
// fields "highList", "middleList", "highShowList" and "middleShowList" are arrays of object
// paths (found below the effect, then below its parents; null or "" for an empty slot): they
// fill the lists when the component is created.
class EffectLod : public engine::Component {
 public:
  static int LodLevel;
  std::vector<engine::SceneObject*> highList, middleList, highShowList, middleShowList;
  void OnCreate() override;
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  std::optional<std::vector<std::string>> m_highPaths, m_middlePaths, m_highShowPaths, m_middleShowPaths;
};

// The template field "Effect" is an array of groups, each {"effects": [object paths]}; a group
// written as {} or null has no array.
class EffectShowOrHide : public engine::Component {
 public:
  // Groups of objects; a group without an array is skipped.
  std::vector<std::optional<std::vector<engine::SceneObject*>>> Effect{std::nullopt};
  void HideAllEffect();
  void ShowEffect(const std::vector<engine::SceneObject*>& objects);
  void UpdateEffect(int num);
  void OnCreate() override;
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  std::optional<std::vector<std::optional<std::vector<std::string>>>> m_groupPaths;
};

// Counts frames per second of real time; with isShowTools on, each frame's UI pass writes
// "FPS: n" into the overlay label (green from 30 frames up, red below).
class DebugTools : public engine::Component {
 public:
  static int m_fps;
  static bool isShowTools;
  float m_elapseTime = 0.0f;
  float last_update_time = 0.0f;
  int m_frame = 0;
  engine::Rect fps{10.0f, 10.0f, 300.0f, 60.0f};
  int styleFontSize = 0;            // 0 until the style is made
  engine::Ref<engine::Text> label;  // the overlay label, made on first draw
  std::string drawnText;
  engine::Color drawnColor;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame | engine::FrameHooks::AfterFrame; }
  void OnFirstActive() override;
  void OnFrame() override;
  void OnAfterFrame() override;  // the UI drawing pass
  static int GetFps() { return m_fps; }
};

}  // namespace ZvFramework
