#include "update/loading_stage.h"

#include <mutex>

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

void LoadingStage::TriggerProgress_3List(float precent, const std::string& description) {
  AllowProgress = true;
  Precent = ProgressSementFlag_3List * precent;
  SetDescription(description);
}

void LoadingStage::TriggerProgressMax_3List(const std::string& description) {
  AllowProgress = true;
  Precent = 1.0f;
  SetDescription(description);
}

void LoadingStage::TriggerProgress_UnZips(float precent) {
  AllowProgress = true;
  float value = ProgressSementFlag_3List + ProgressSementFlag_DonwZips + ProgressSementFlag_UnZips * precent;
  if (value > 0.99f) value = 1.0f;
  Precent = value;
}

void LoadingStage::SetDescription(const std::string& description) {
  std::lock_guard lock(s_descriptionMutex);
  s_description = description;
}

std::string LoadingStage::Description() {
  std::lock_guard lock(s_descriptionMutex);
  return s_description;
}

void LoadingStage::DisplayLoading() {}
void LoadingStage::SetVersionVisible(bool) {}
void LoadingStage::UpdateProgress_DownZips(float, const std::string&) {}
void LoadingStage::InitProgress_UnZips() {}
void LoadingStage::CloseProgress() {}

void LoadingStage::ResetForTests() {
  _loadingGo = {};
  _state = LoadingState::None;
  AllowProgress = false;
  Precent = 0.0f;
  SetDescription("");
}

}  // namespace ZvFramework
