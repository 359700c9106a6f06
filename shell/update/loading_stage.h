#pragma once
// The loading screen: the start-up loading text, the progress panel of the resource update and
// the progress values that worker threads share with it.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace ZvFramework {

enum class LoadingState : int { None = 0, Check = 1, Progress = 2, Decompress = 3, Install = 4 };

class LoadingStage {
 public:
  static constexpr float ProgressSementFlag_3List = 0.25f;
  static constexpr float ProgressSementFlag_DonwZips = 0.55f;
  static constexpr float ProgressSementFlag_UnZips = 0.2f;

  // "AppMain/UIRoot/Canvas/FX_NOTICE/LOADING", shown while the start-up runs.
  static void ShowLoadingText();
  static void HideLoadingText();

  static constexpr const char* LoadingTextPath = "AppMain/UIRoot/Canvas/FX_NOTICE/LOADING";

  // Where the panel goes and what it is made from.
  static constexpr const char* PanelLayerPath = "AppMain/UIRoot/Canvas/FX_NOTICE";
  static constexpr const char* PanelBundlePath = "Prefabs/Loading";
  static constexpr const char* PanelTemplateName = "LoadingPanel";
  static constexpr const char* SplashImagePath = "Canvas/Image";

  // Panel calls: main thread; each does nothing while there is no panel.
  // Builds the panel on first use (under PanelLayerPath, from the template PanelTemplateName of
  // the bundle PanelBundlePath) and shows its "checking" part.
  static void DisplayLoading();
  static void SetVersionVisible(bool visible);
  // The bar during the download, written straight from the downloader's progress (0..1 of the
  // download); the per-frame copy of the shared values pauses until the next Trigger* call.
  static void UpdateProgress_DownZips(float precent, const std::string& description);
  static void InitProgress_UnZips();
  // Shows the install button of a downloaded app package; `call` runs on its click.
  static void UpdateInstall(std::function<void()> call);
  static void CloseProgress();
  static void InitProgressSementFlag_AddMd5() {}
  static void ProgressSementFlag_AddMd5() {}

  // Any thread: they only write the shared values below.
  static void TriggerProgress_3List(float precent, const std::string& description);
  static void TriggerProgressMax_3List(const std::string& description);
  static void TriggerProgress_UnZips(float precent);

  // Written by worker threads, read by the panel each frame; one frame old is fine.
  static inline std::atomic<bool> AllowProgress{false};
  static inline std::atomic<float> Precent{0.0f};
  // A string is not one word: it goes through a lock.
  static void SetDescription(const std::string& description);
  static std::string Description();

  static LoadingState state() { return _state; }
  // The bar's percentage: the whole part of value x 100, then "%" (0.525 -> "52%").
  static int WholePercent(float value);
  static std::string PercentText(float value) { return std::to_string(WholePercent(value)) + "%"; }

  // The panel and its parts; each reads as none once the panel is destroyed.
  static inline engine::Ref<engine::SceneObject> panel;
  static inline engine::Ref<engine::Text> version;
  static inline engine::Ref<engine::SceneObject> check;
  static inline engine::Ref<engine::SceneObject> decompress;
  static inline engine::Ref<engine::Text> decompressText;
  static inline engine::Ref<engine::SceneObject> install;
  static inline engine::Ref<engine::Button> installBtn;
  static inline engine::Ref<engine::SceneObject> update;
  static inline engine::Ref<engine::Slider> slider;
  static inline engine::Ref<engine::Text> progress;
  static inline engine::Ref<engine::Text> tag;
  static inline engine::Ref<engine::Text> size;

  static void ResetForTests();

 private:
  static bool CreatePanel();
  static void ForgetPanel();

  static inline engine::Ref<engine::SceneObject> _loadingGo;
  static inline LoadingState _state = LoadingState::None;
  static inline std::mutex s_descriptionMutex;
  static inline std::string s_description;
};

}  // namespace ZvFramework
