#pragma once
// The loading screen: the start-up loading text, the progress panel of the resource update and
// the progress values that worker threads share with it.

#include <atomic>
#include <mutex>
#include <string>

#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"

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

  // Panel calls: main thread; each does nothing while there is no panel.
  static void DisplayLoading();
  static void SetVersionVisible(bool visible);
  static void UpdateProgress_DownZips(float precent, const std::string& description);
  static void InitProgress_UnZips();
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

  static void ResetForTests();

 private:
  static inline engine::Ref<engine::SceneObject> _loadingGo;
  static inline LoadingState _state = LoadingState::None;
  static inline std::mutex s_descriptionMutex;
  static inline std::string s_description;
};

}  // namespace ZvFramework
