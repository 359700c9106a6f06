#pragma once
// The loading screen's shared state. This file holds the start-up loading text; the progress
// panel arrives with the hot update.

#include <atomic>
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

  // Written by worker threads, read by the panel each frame; one frame old is fine.
  static inline std::atomic<bool> AllowProgress{false};
  static inline std::atomic<float> Precent{0.0f};

  static void ResetForTests();

 private:
  static inline engine::Ref<engine::SceneObject> _loadingGo;
  static inline LoadingState _state = LoadingState::None;
};

}  // namespace ZvFramework
