/*
 * Greys graphics out, turns pointer and lifecycle events into callbacks, switches effect objects
 * on and off, and draws a frame-rate label. The components work independently, driven by the
 * engine's create, first-active, frame and destroy calls. The effect selectors work in two steps:
 * ApplyFields checks the JSON and stores paths, then OnCreate looks the objects up, so fields
 * applied after OnCreate change nothing. State shared between instances is static: Gray's spare
 * materials, the first GetCanvasSize, the effect level and the frame-rate values. Durations are
 * measured in unscaled time, so slowing or pausing game time does not distort them.
 */
#include "ui/small_components.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace ZvFramework {

namespace {

// The real-time clock: unscaled time, which the running player takes from the wall clock and
// tests step by hand.
float Now() { return static_cast<float>(engine::Time::unscaledTime()); }

}  // namespace

// ---- Gray ----

std::vector<engine::Ref<engine::Material>> Gray::materials;

// Runs once per enabled period; isInit makes further calls return at once until Clear resets it. A
// spare is taken from the back of the list, the latest returned first, and a new material is
// created only when no live spare is left.
void Gray::Init() {
  if (isInit) return;
  while (material == nullptr && !materials.empty()) {  // skip spares destroyed meanwhile
    material = materials.back().Get();
    materials.pop_back();
  }
  if (material == nullptr) material = engine::Material::Create("UIGray", kShader);
  if (graphic == nullptr) graphic = sceneObject()->GetComponent<engine::Graphic>();
  if (graphic != nullptr) graphic->SetMaterial(material);
  // A spare still carries the keyword state of its last holder, so the keyword is set or cleared
  // here in either case.
  ApplyKeyword();
  isInit = true;
}

void Gray::ApplyKeyword() {
  if (material == nullptr) return;
  if (isGray)
    material->EnableKeyword(kGreyKeyword);
  else
    material->DisableKeyword(kGreyKeyword);
}

// Init comes first so that there is a material to carry the keyword. If Init does the setup now,
// it applies the old flag, and the second ApplyKeyword puts the new one in place.
void Gray::EnableGray() {
  Init();
  isGray = true;
  ApplyKeyword();
}

void Gray::DisableGray() {
  Init();
  isGray = false;
  ApplyKeyword();
}

// Hands the material to the spares and forgets it, so a second call adds nothing to the list.
// isGray is kept, which lets the next Init bring the grey look back.
void Gray::Clear() {
  if (material != nullptr) materials.emplace_back(material);
  material = nullptr;
  if (graphic != nullptr) graphic->SetMaterial(nullptr);
  graphic = nullptr;
  isInit = false;
}

// ---- ButtonAnimation ----

void ButtonAnimation::OnCreate() { animator = sceneObject()->GetComponent<engine::Animator>(); }

void ButtonAnimation::Play(const char* state) {
  if (animator != nullptr) animator->Play(state);
}

// Replays the idle state at once, so the button changes its look without waiting for a press.
void ButtonAnimation::SetIsJump(bool value) {
  IsJump = value;
  PlayIdle();
}

void ButtonAnimation::OnPointerDown(engine::PointerEventData&) { Play("Down"); }

void ButtonAnimation::OnPointerUp(engine::PointerEventData&) { Play(IsJump ? "Jump" : "Up"); }

void ButtonAnimation::OnPointerClick(engine::PointerEventData&) {
  if (Click) Click(sceneObject());
}

// ---- ButtonPointDown ----

void ButtonPointDown::OnPointerDown(engine::PointerEventData&) {
  pointDown = true;
  m_startTime = Now();
  if (onPressDown) onPressDown.Call();
}

// Passes the seconds since the press to Lua: pressed at 12.5 and released at 14.0, onPressUp
// receives 1.5.
void ButtonPointDown::OnPointerUp(engine::PointerEventData&) {
  pointDown = false;
  if (onPressUp) onPressUp.Call(Now() - m_startTime);
}

// Lets go of both Lua functions as the component is destroyed, so that it no longer keeps them
// referenced.
void ButtonPointDown::OnDestroy() {
  onPressDown = {};
  onPressUp = {};
}

// ---- onSlider ----

void onSlider::OnFirstActive() {
  engine::Log::Info("Util.Onslider");
  controlSlider = sceneObject()->GetComponent<engine::Slider>();
}

void onSlider::OnPointerDown(engine::PointerEventData&) {
  if (onSliderDown) onSliderDown();
  engine::Log::Info("Util.Onslider Down  ");
}

void onSlider::OnPointerUp(engine::PointerEventData&) {
  if (onSliderUp) onSliderUp();
  engine::Log::Info("Util.Onslider Up  ");
}

// ---- NexoEventListener ----

NexoEventListener* NexoEventListener::Get(engine::SceneObject* go) {
  // An existing listener is reused, so callbacks set by an earlier caller stay and one object does
  // not relay its notifications twice.
  if (go == nullptr) return nullptr;
  if (auto* existing = go->GetComponent<NexoEventListener>()) return existing;
  return go->AddComponent<NexoEventListener>();
}

void NexoEventListener::OnCreate() {
  if (onAwake) onAwake.Call(sceneObject());
}

void NexoEventListener::OnFirstActive() {
  if (onStart) onStart.Call(sceneObject());
}

void NexoEventListener::OnFrame() {
  if (onUpdate) onUpdate.Call(sceneObject());
}

void NexoEventListener::OnAfterFrame() {
  auto* rect = sceneObject()->GetComponent<engine::RectTransform>();
  const engine::Vector2 size =
      rect != nullptr ? engine::Vector2{rect->rect().width, rect->rect().height} : engine::Vector2{};
  engine::Transform* parent = transform().parent();
  // The first pass only records the starting size and parent; without this the initial layout
  // would be reported as a change.
  if (!m_watching) {
    m_watching = true;
  } else {
    if ((size.x != m_size.x || size.y != m_size.y) && onRectTransformDimensionsChange)
      onRectTransformDimensionsChange.Call();
    if (parent != m_parent) {
      if (onBeforeTransformParentChanged) onBeforeTransformParentChanged.Call();
      if (onTransformParentChanged) onTransformParentChanged.Call();
    }
  }
  // Stores the values read before the callbacks ran, so a resize or move made inside a callback is
  // noticed on the next pass.
  m_size = size;
  m_parent = parent;
}

void NexoEventListener::OnDestroy() {
  if (onDestroy) onDestroy.Call();
}

void NexoEventListener::NotifyDidApplyAnimationProperties() {
  if (onDidApplyAnimationProperties) onDidApplyAnimationProperties.Call();
}
void NexoEventListener::NotifyCanvasGroupChanged() {
  if (onCanvasGroupChanged) onCanvasGroupChanged.Call();
}
void NexoEventListener::NotifyCanvasHierarchyChanged() {
  if (onCanvasHierarchyChanged) onCanvasHierarchyChanged.Call();
}

// ---- GetCanvasSize ----

GetCanvasSize* GetCanvasSize::Ins = nullptr;

void GetCanvasSize::OnFirstActive() {
  // The first instance to become active holds Ins; later ones still measure their own size.
  if (Ins == nullptr) Ins = this;
  if (auto* rect = sceneObject()->GetComponent<engine::RectTransform>()) {
    canvasSizeX = rect->rect().width;
    canvasSizeY = rect->rect().height;
  }
}

void GetCanvasSize::OnDestroy() {
  // Only the holder clears Ins, so destroying another instance leaves the pointer valid.
  if (Ins == this) Ins = nullptr;
}

// ---- EffectLod ----

int EffectLod::LodLevel = 3;

namespace {

// An array of object paths; null entries read as "" (an empty slot).
std::vector<std::string> ReadPathList(const nlohmann::json& value, const std::string& key) {
  const auto wrong = [&key] {
    return std::invalid_argument("field \"" + key + "\" must be an array of object paths (text, or null)");
  };
  if (!value.is_array()) throw wrong();
  std::vector<std::string> paths;
  for (const nlohmann::json& entry : value) {
    if (entry.is_null()) {
      paths.emplace_back();
    } else if (entry.is_string()) {
      paths.push_back(entry.get<std::string>());
    } else {
      throw wrong();
    }
  }
  return paths;
}

std::optional<std::vector<std::string>> ReadPathField(const nlohmann::json& fields, const char* key) {
  // Noted before the checks, so the key is recorded even when the fields do not contain it.
  engine::FieldKeyRecorder::Note(key);
  if (!fields.is_object()) return std::nullopt;
  const auto it = fields.find(key);
  // A missing or null field gives no value, which keeps the list as it is; an empty array gives an
  // empty list, which replaces it.
  if (it == fields.end() || it->is_null()) return std::nullopt;
  return ReadPathList(*it, key);
}

// The objects of `paths`, null where a path is empty or finds nothing (with a warning).
std::vector<engine::SceneObject*> ResolvePaths(const engine::Component& from, const std::vector<std::string>& paths,
                                               const char* what) {
  std::vector<engine::SceneObject*> objects;
  for (const std::string& path : paths) {
    engine::SceneObject* object = engine::ResolveFieldReference(from, path);
    if (object == nullptr && !path.empty())
      engine::Log::Warning(std::string(what) + ": '" + from.GetName() + "' finds no object at '" + path +
                           "'; that entry is left empty");
    // Null results are pushed too, so the objects keep the positions of their paths.
    objects.push_back(object);
  }
  return objects;
}

}  // namespace

void EffectLod::ApplyFields(const nlohmann::json& fields) {
  m_highPaths = ReadPathField(fields, "highList");
  m_middlePaths = ReadPathField(fields, "middleList");
  m_highShowPaths = ReadPathField(fields, "highShowList");
  m_middleShowPaths = ReadPathField(fields, "middleShowList");
}

void EffectLod::OnCreate() {
  const auto resolve = [this](const std::optional<std::vector<std::string>>& paths,
                              std::vector<engine::SceneObject*>& list) {
    if (paths) list = ResolvePaths(*this, *paths, "EffectLod");
  };
  resolve(m_highPaths, highList);
  resolve(m_middlePaths, middleList);
  resolve(m_highShowPaths, highShowList);
  resolve(m_middleShowPaths, middleShowList);
  auto setAll = [](const std::vector<engine::SceneObject*>& objects, bool active) {
    for (engine::SceneObject* object : objects)
      if (object != nullptr) object->SetActive(active);
  };
  // Level 3 and up turns both show lists on and nothing off. Level 2 turns highList off and
  // middleShowList on. Level 1 and below turns highList and middleList off and leaves the show
  // lists untouched.
  if (LodLevel <= 2) setAll(highList, false);
  if (LodLevel <= 1) setAll(middleList, false);
  if (LodLevel > 2) setAll(highShowList, true);
  if (LodLevel >= 2) setAll(middleShowList, true);
}

// ---- EffectShowOrHide ----

void EffectShowOrHide::HideAllEffect() {
  for (const auto& group : Effect) {
    if (!group) continue;
    for (engine::SceneObject* object : *group)
      if (object != nullptr) object->SetActive(false);
  }
}

void EffectShowOrHide::ShowEffect(const std::vector<engine::SceneObject*>& objects) {
  for (engine::SceneObject* object : objects)
    if (object != nullptr) object->SetActive(true);
}

// Groups are numbered from 1. Hiding comes before the range check, so with two groups
// UpdateEffect(1) shows Effect[0], while 0 or 3 leaves everything hidden.
void EffectShowOrHide::UpdateEffect(int num) {
  HideAllEffect();
  if (num < 1 || num > static_cast<int>(Effect.size())) return;
  const auto& group = Effect[num - 1];
  if (group && !group->empty()) ShowEffect(*group);
}

void EffectShowOrHide::ApplyFields(const nlohmann::json& fields) {
  engine::FieldKeyRecorder::Note("Effect");
  if (!fields.is_object()) return;
  const auto it = fields.find("Effect");
  if (it == fields.end() || it->is_null()) return;
  const auto wrong = [] {
    return std::invalid_argument(
        "field \"Effect\" must be an array of groups, each {\"effects\": [object paths]} (or {} / null for a group "
        "without an array)");
  };
  if (!it->is_array()) throw wrong();
  std::vector<std::optional<std::vector<std::string>>> groups;
  for (const nlohmann::json& group : *it) {
    if (group.is_null()) {
      groups.emplace_back();
      continue;
    }
    if (!group.is_object()) throw wrong();
    const auto effects = group.find("effects");
    if (effects == group.end() || effects->is_null()) {
      groups.emplace_back();
    } else {
      groups.emplace_back(ReadPathList(*effects, "Effect[].effects"));
    }
  }
  // Stored only after the whole array has been read, so a malformed group throws without replacing
  // earlier paths.
  m_groupPaths = std::move(groups);
}

void EffectShowOrHide::OnCreate() {
  if (!m_groupPaths) return;
  // Removes the empty slot that Effect starts with; otherwise the first group of the template
  // would become number 2.
  Effect.clear();
  for (const auto& group : *m_groupPaths) {
    if (group) {
      Effect.emplace_back(ResolvePaths(*this, *group, "EffectShowOrHide"));
    } else {
      Effect.emplace_back(std::nullopt);
    }
  }
}

// ---- DebugTools ----

int DebugTools::m_fps = 0;
bool DebugTools::isShowTools = false;

void DebugTools::OnFirstActive() {
  last_update_time = Now();
  if (styleFontSize == 0) styleFontSize = 35;
  engine::Log::Info(engine::Application::packageDataPath());
  engine::Log::Info(engine::Application::writableDataPath());
}

void DebugTools::OnFrame() {
  m_elapseTime = Now() - last_update_time;
  ++m_frame;
  // The rate is averaged over at least one second and cut to a whole number: 61 frames in 1.01
  // seconds is 60.39, shown as 60.
  if (m_elapseTime >= 1.0f) {
    m_fps = static_cast<int>(static_cast<float>(m_frame) / m_elapseTime);
    m_frame = 0;
    last_update_time = Now();
  }
}

void DebugTools::OnAfterFrame() {
  if (!isShowTools) {
    if (label) label->sceneObject()->SetActive(false);
    return;
  }
  drawnText = "FPS: " + std::to_string(m_fps);
  drawnColor = m_fps >= 30 ? engine::Color{0.0f, 1.0f, 0.0f, 1.0f} : engine::Color{1.0f, 0.0f, 0.0f, 1.0f};
  if (!label) {
    engine::SceneObject* object = engine::SceneObject::Create("FPS", sceneObject());
    auto* rect = engine::RectTransform::Ensure(object);
    rect->SetAnchorMin({0.0f, 1.0f});
    rect->SetAnchorMax({0.0f, 1.0f});
    rect->SetPivot({0.0f, 1.0f});
    rect->SetSizeDelta({fps.width, fps.height});
    // Anchors and pivot are at the top left, where y grows upwards, so fps.y of 10 becomes -10 to
    // sit below the top edge.
    rect->SetAnchoredPosition({fps.x, -fps.y});
    label = engine::Ref<engine::Text>(object->AddComponent<engine::Text>());
    label->SetFontSize(styleFontSize);
    // Keeps the overlay from catching touches meant for the controls beneath it.
    label->SetRaycastTarget(false);
  }
  // The label may have been switched off by the branch above while the tools were hidden.
  label->sceneObject()->SetActive(true);
  label->SetText(drawnText);
  label->SetColor(drawnColor);
}

}  // namespace ZvFramework
