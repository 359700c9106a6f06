#pragma once
// LoadingMono: the component on the loading panel. Each frame while the update's steps publish
// progress (LoadingStage::AllowProgress), it copies LoadingStage::Precent into the bar and the
// percentage text, and sends the platform SDK one attribution event per tenth of the way
// ("af_loading_1" .. "af_loading_10"), each once per panel.
//
// Template fields: "_goCheck", "_goDecompress", "_goInstall", "_goUpdata", "_goUpdataSlider",
// "_goUpdataProgress", "_goUpdataSize" (paths of scene objects), "_slider" (path of the object
// with the bar's Slider), "_sliderProgress", "_textDecompress" (paths of objects with a Text);
// paths are looked up from the panel downwards first, then from its parents. "stage" (the next
// event to send, default 1) and "customList" (the ten event codes of the deployment's
// attribution service, one per stage).

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace ZvFramework {

class LoadingMono : public engine::Component {
 public:
  static constexpr int StageCount = 10;

  engine::Ref<engine::SceneObject> _goCheck;
  engine::Ref<engine::SceneObject> _goDecompress;
  engine::Ref<engine::SceneObject> _goInstall;
  engine::Ref<engine::SceneObject> _goUpdata;
  engine::Ref<engine::SceneObject> _goUpdataSlider;
  engine::Ref<engine::SceneObject> _goUpdataProgress;
  engine::Ref<engine::SceneObject> _goUpdataSize;
  engine::Ref<engine::Slider> _slider;
  engine::Ref<engine::Text> _sliderProgress;
  engine::Ref<engine::Text> _textDecompress;

  int stage = 1;
  std::vector<std::string> customList;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void ApplyFields(const nlohmann::json& fields) override;
  void OnCreate() override;
  void OnFrame() override;

  // {"eventType": "af_loading_<stage>", "_custom_data": <the stage's code>} to the platform SDK
  // as "SendAppFlyEvent". Never throws: a lost attribution event must not stop the update.
  void SendProgressLogEvent(int stage);
  // The event's JSON text, keys in that order; empty when `stage` has no code.
  std::string ProgressEventJson(int stage) const;

 private:
  struct Paths {
    std::string goCheck, goDecompress, goInstall, goUpdata, goUpdataSlider, goUpdataProgress, goUpdataSize;
    std::string slider, sliderProgress, textDecompress;
  };
  Paths m_paths;
};

}  // namespace ZvFramework
