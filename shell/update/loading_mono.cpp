/*
 * Copies the shared loading progress into the panel's widgets and turns it into a sequence of
 * numbered platform events. ApplyFields stores the template's paths and settings, OnCreate
 * resolves those paths and so must run after it, and OnFrame reads LoadingStage and drives the
 * widgets. `stage` ties drawing to reporting: it holds the next event to send, and OnFrame only
 * moves it forward, so progress that falls back repeats no event.
 */
#include "update/loading_mono.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/ui/field_reader.h"
#include "platform/native_bridge.h"
#include "update/loading_stage.h"

namespace ZvFramework {

namespace {

// Gives a null reference when the path resolves to nothing or the object lacks the component;
// OnFrame tests its references before use.
template <class T>
engine::Ref<T> ComponentAtPath(const engine::Component& from, const std::string& path) {
  engine::SceneObject* go = engine::ResolveFieldReference(from, path);
  return engine::Ref<T>(go != nullptr ? go->GetComponent<T>() : nullptr);
}

void SetShown(const engine::Ref<engine::SceneObject>& part, bool shown) {
  if (part) part->SetActive(shown);
}

}  // namespace

void LoadingMono::ApplyFields(const nlohmann::json& fields) {
  const engine::FieldReader reader(fields);
  reader.Read("_goCheck", m_paths.goCheck);
  reader.Read("_goDecompress", m_paths.goDecompress);
  reader.Read("_goInstall", m_paths.goInstall);
  reader.Read("_goUpdata", m_paths.goUpdata);
  reader.Read("_goUpdataSlider", m_paths.goUpdataSlider);
  reader.Read("_goUpdataProgress", m_paths.goUpdataProgress);
  reader.Read("_goUpdataSize", m_paths.goUpdataSize);
  reader.Read("_slider", m_paths.slider);
  reader.Read("_sliderProgress", m_paths.sliderProgress);
  reader.Read("_textDecompress", m_paths.textDecompress);
  // A template value of 4 makes event 4 the first one sent; events 1 to 3 are then left out.
  reader.Read("stage", stage);
  if (auto it = fields.find("customList"); it != fields.end() && !it->is_null()) {
    if (!it->is_array()) throw std::invalid_argument("\"customList\" must be an array of event codes");
    // Filled aside, so a wrong element throws before `customList` changes; the fields read above
    // are already applied by then.
    std::vector<std::string> codes;
    for (const auto& code : *it) {
      if (!code.is_string()) throw std::invalid_argument("\"customList\" must hold only text codes");
      codes.push_back(code.get<std::string>());
    }
    customList = std::move(codes);
  }
}

void LoadingMono::OnCreate() {
  // The template's paths are resolved once its whole tree exists.
  auto object = [this](const std::string& path) {
    return engine::Ref<engine::SceneObject>(engine::ResolveFieldReference(*this, path));
  };
  _goCheck = object(m_paths.goCheck);
  _goDecompress = object(m_paths.goDecompress);
  _goInstall = object(m_paths.goInstall);
  _goUpdata = object(m_paths.goUpdata);
  _goUpdataSlider = object(m_paths.goUpdataSlider);
  _goUpdataProgress = object(m_paths.goUpdataProgress);
  _goUpdataSize = object(m_paths.goUpdataSize);
  _slider = ComponentAtPath<engine::Slider>(*this, m_paths.slider);
  _sliderProgress = ComponentAtPath<engine::Text>(*this, m_paths.sliderProgress);
  _textDecompress = ComponentAtPath<engine::Text>(*this, m_paths.textDecompress);
}

void LoadingMono::OnFrame() {
  if (!LoadingStage::AllowProgress) return;
  SetShown(_goCheck, false);
  SetShown(_goInstall, false);
  SetShown(_goUpdata, true);

  // One read serves the text, the events and the bar, so they agree within a frame.
  float p = LoadingStage::Precent;
  if (p > 0.999f) {
    if (_sliderProgress) _sliderProgress->SetText("");
    // Everything not sent yet goes out now, in order: the bar is full.
    while (stage <= StageCount) SendProgressLogEvent(stage++);
    p = 1.0f;
  } else {
    const int percent = LoadingStage::WholePercent(p);
    if (_sliderProgress) _sliderProgress->SetText(std::to_string(percent) + "%");
    // Sends at most one event per frame: with `stage` at 1, a jump to 35 percent sends 1, 2 and 3
    // on successive frames, and 4 waits for 40. `stage` advances before the send, so a failed
    // event is not retried.
    if (stage <= StageCount && percent >= 10 * stage) SendProgressLogEvent(stage++);
  }
  if (_slider) _slider->SetValue(p);
}

std::string LoadingMono::ProgressEventJson(int eventStage) const {
  // Stages count from 1 and list positions from 0: stage 3 takes customList[2], and with four
  // codes stage 5 gives an empty string.
  if (eventStage < 1 || eventStage > static_cast<int>(customList.size())) return {};
  // The ordered type keeps insertion order; the plain json type sorts its keys and would put
  // "_custom_data" first.
  nlohmann::ordered_json event;
  event["eventType"] = "af_loading_" + std::to_string(eventStage);
  event["_custom_data"] = customList[static_cast<size_t>(eventStage - 1)];
  return event.dump();
}

void LoadingMono::SendProgressLogEvent(int eventStage) {
  try {
    // Built inside the try because dump() throws on text that is not valid UTF-8, which a code
    // from the template could hold.
    const std::string json = ProgressEventJson(eventStage);
    if (json.empty()) {
      engine::Log::Warning("LoadingMono: no event code for loading stage " + std::to_string(eventStage) +
                           "; give the panel's customList one code per stage 1 to 10");
      return;
    }
    NativeBridge* bridge = NativeBridge::Instance();
    if (bridge == nullptr) {
      ZvGame::ZvDebug::Log("native", "LoadingMono: no platform bridge; event not sent " + json);
      return;
    }
    ZvGame::ZvDebug::Log("native", "LoadingMono.SendProgressLogEvent " + json);
    bridge->NativeCallArgs1("SendAppFlyEvent", json);
  } catch (const std::exception& e) {
    ZvGame::ZvDebug::Log("native", std::string("LoadingMono: SendAppFlyEvent failed: ") + e.what());
  } catch (...) {
    ZvGame::ZvDebug::Log("native", "LoadingMono: SendAppFlyEvent failed");
  }
}

}  // namespace ZvFramework
