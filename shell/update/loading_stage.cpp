#include "update/loading_stage.h"

namespace ZvFramework {

void LoadingStage::ShowLoadingText() {
  engine::SceneObject* text = engine::SceneObject::Find(LoadingTextPath);
  if (text == nullptr) return;
  AllowProgress = false;
  text->SetActive(true);
  _loadingGo = engine::Ref<engine::SceneObject>(text);
}

void LoadingStage::HideLoadingText() {
  if (!_loadingGo) return;
  AllowProgress = false;
  _loadingGo->SetActive(false);
}

void LoadingStage::ResetForTests() {
  _loadingGo = {};
  _state = LoadingState::None;
  AllowProgress = false;
  Precent = 0.0f;
}

}  // namespace ZvFramework
