/*
 * Shows the start-up loading text and the update's panel, and keeps the progress values that
 * worker threads share with them. The panel is built on demand, and its parts are switched by
 * showing one and hiding the others. One bar covers three consecutive segments: lists (0.25),
 * download (0.55) and extraction (0.2). Trigger calls store a position on that bar in Precent and
 * raise AllowProgress, while the download writes the slider directly and lowers the flag.
 * CloseProgress drops everything, so a later DisplayLoading builds a new panel.
 */
#include "update/loading_stage.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "luahost/resource_manager.h"
#include "luahost/util.h"

namespace ZvFramework {

void LoadingStage::ShowLoadingText() {
  engine::SceneObject* text = engine::SceneObject::Find(LoadingTextPath);
  if (text == nullptr) return;
  AllowProgress = false;
  text->SetActive(true);
  _loadingGo = engine::Ref<engine::SceneObject>(text);
}

void LoadingStage::HideLoadingText() {
  // Works on the object that ShowLoadingText found; without it the progress flag is left as it is
  // too.
  if (!_loadingGo) return;
  AllowProgress = false;
  _loadingGo->SetActive(false);
}

void LoadingStage::TriggerProgress_3List(float precent, const std::string& description) {
  AllowProgress = true;
  // Scales into the first segment: a precent of 0.5 gives 0.25 * 0.5 = 0.125 of the whole bar.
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
  // Extraction starts where lists and download end, at 0.25 + 0.55 = 0.8, so a precent of 0.5
  // gives 0.9.
  float value = ProgressSementFlag_3List + ProgressSementFlag_DonwZips + ProgressSementFlag_UnZips * precent;
  // Snaps the end of the bar to full, so float rounding cannot leave it just short: a precent of
  // 0.96 gives 0.992, which becomes 1.
  if (value > 0.99f) value = 1.0f;
  Precent = value;
}

void LoadingStage::SetDescription(const std::string& description) {
  std::lock_guard lock(s_descriptionMutex);
  s_description = description;
}

// Returns a copy made under the lock, so the caller's string stays intact while a worker writes
// the next one.
std::string LoadingStage::Description() {
  std::lock_guard lock(s_descriptionMutex);
  return s_description;
}

namespace {

void SetShown(const engine::Ref<engine::SceneObject>& part, bool shown) {
  if (part) part->SetActive(shown);
}

void SetLabel(const engine::Ref<engine::Text>& label, std::string text) {
  if (label) label->SetText(std::move(text));
}

engine::SceneObject* ChildAt(engine::SceneObject& root, const char* path) {
  engine::Transform* found = root.transform().Find(path);
  return found != nullptr ? found->sceneObject() : nullptr;
}

template <class T>
T* ComponentAt(engine::SceneObject& root, const char* path) {
  engine::SceneObject* go = ChildAt(root, path);
  return go != nullptr ? go->GetComponent<T>() : nullptr;
}

}  // namespace

int LoadingStage::WholePercent(float value) {
  // In float, as the bar's value is: 0.8f * 100 is exactly 80 there, a hair below it in double.
  const float scaled = value * 100.0f;
  // Converting NaN or infinity to int is undefined behaviour, hence the 0. The cast cuts off the
  // fraction: 0.999 gives 99, not 100.
  return std::isfinite(scaled) ? static_cast<int>(scaled) : 0;
}

// Only drops the references and destroys nothing, so a caller that wants the panel gone must
// destroy it first.
void LoadingStage::ForgetPanel() {
  panel.Reset();
  version.Reset();
  check.Reset();
  decompress.Reset();
  decompressText.Reset();
  install.Reset();
  installBtn.Reset();
  update.Reset();
  slider.Reset();
  progress.Reset();
  tag.Reset();
  size.Reset();
}

// The references are cleared first and filled only once an instance exists. Each failure therefore
// leaves `panel` empty, which makes the other panel calls return early and lets the next
// DisplayLoading try again.
bool LoadingStage::CreatePanel() {
  ForgetPanel();
  engine::SceneObject* layer = engine::SceneObject::Find(PanelLayerPath);
  if (layer == nullptr) {
    engine::Log::Warning(std::string("LoadingStage: no layer \"") + PanelLayerPath +
                         "\" for the loading panel yet; the first scene makes it, show the panel after that");
    return false;
  }
  auto* resources = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource);
  if (resources == nullptr) {
    engine::Log::Warning("LoadingStage: the resource manager is not registered yet; the loading panel is not shown");
    return false;
  }
  engine::TemplateAsset* prefab = resources->LoadPrefab(PanelBundlePath, PanelTemplateName, false);
  if (prefab == nullptr) {
    engine::Log::Warning(std::string("LoadingStage: the template \"") + PanelTemplateName +
                         "\" is not in the bundle \"" + PanelBundlePath + "\"; the loading panel is not shown");
    return false;
  }
  engine::SceneObject* made = nullptr;
  try {
    made = prefab->Instantiate(layer);
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("LoadingStage: the template \"") + PanelTemplateName +
                         "\" cannot be instantiated: " + e.what());
    return false;
  }
  if (made == nullptr) return false;
  made->SetName(PanelTemplateName);
  made->transform().SetLocalPosition(engine::Vector3{0, 0, 0});
  made->transform().SetLocalScale(engine::Vector3{1, 1, 1});

  // The splash background continues behind the panel.
  if (auto* bg = ComponentAt<engine::Image>(*made, "BG")) {
    engine::SceneObject* splash = engine::SceneObject::Find(SplashImagePath);
    if (auto* image = splash != nullptr ? splash->GetComponent<engine::Image>() : nullptr) {
      // An image without a sprite object passes on its sprite name instead.
      if (image->sprite() != nullptr) {
        bg->SetSprite(image->sprite());
      } else {
        bg->SetSpriteName(image->spriteName());
      }
    }
  }

  // The parts are found by their child paths in the template. A missing child leaves its reference
  // empty and SetShown, SetLabel and the null checks skip it, so renaming one in the template
  // disables that part without an error.
  panel = made;
  update = ChildAt(*made, "update");
  check = ChildAt(*made, "check");
  decompress = ChildAt(*made, "decompress");
  install = ChildAt(*made, "install");
  version = ComponentAt<engine::Text>(*made, "version");
  slider = ComponentAt<engine::Slider>(*made, "update/Slider");
  progress = ComponentAt<engine::Text>(*made, "update/progress");
  tag = ComponentAt<engine::Text>(*made, "update/text");
  size = ComponentAt<engine::Text>(*made, "update/size");
  installBtn = ComponentAt<engine::Button>(*made, "install/button");
  if (decompress) decompressText = decompress->GetComponentInChildren<engine::Text>(true);

  if (version) {
    version->SetText(AppConst::AppVersion());
    version->sceneObject()->SetActive(Util::IsShowVersion());
  }
  return true;
}

void LoadingStage::DisplayLoading() {
  ZvGame::ZvDebug::GLog("LoadingStage.DisplayLoading()");
  // A failed build is not an error here: the state and the flag are still set, and SetShown skips
  // the empty references.
  if (!panel) CreatePanel();
  _state = LoadingState::Check;
  AllowProgress = false;
  SetShown(check, true);
  SetShown(update, false);
  SetShown(decompress, false);
  SetShown(install, false);
}

void LoadingStage::SetVersionVisible(bool visible) {
  if (version) version->sceneObject()->SetActive(visible);
}

void LoadingStage::UpdateProgress_DownZips(float precent, const std::string& description) {
  // The description stays with the caller: the bar shows only the share done.
  (void)description;
  if (!panel) return;
  _state = LoadingState::Progress;
  SetShown(check, false);
  SetShown(update, true);
  SetShown(decompress, false);
  AllowProgress = false;
  // Half of the download gives 0.25 + 0.55 * 0.5 = 0.525, shown as "52%"; the finished download
  // ends at 0.8. The cap keeps a precent that is too large from passing the full bar.
  const float value = std::min(ProgressSementFlag_3List + ProgressSementFlag_DonwZips * precent, 1.0f);
  if (slider) slider->SetValue(value);
  SetLabel(progress, PercentText(value));
}

// Extraction goes on using the bar of the update part, so that part stays visible and only its tag
// and size texts are emptied. AllowProgress is not touched here; TriggerProgress_UnZips raises it
// with the first value.
void LoadingStage::InitProgress_UnZips() {
  ZvGame::ZvDebug::GLog("LoadingStage.InitProgress_UnZips()");
  if (!panel) return;
  SetShown(update, true);
  SetLabel(tag, "");
  SetLabel(size, "");
  SetShown(check, false);
  SetShown(install, false);
  SetShown(decompress, false);
  SetLabel(decompressText, "");
  _state = LoadingState::Decompress;
}

void LoadingStage::UpdateInstall(std::function<void()> call) {
  ZvGame::ZvDebug::GLog("LoadingStage.UpdateInstall() 开始安装apk");
  if (!panel) return;
  _state = LoadingState::Install;
  // An empty function is not registered, because calling one throws std::bad_function_call.
  if (installBtn && call) installBtn->onClick().Add(std::move(call));
  AllowProgress = false;
  SetShown(check, false);
  SetShown(update, false);
  SetShown(decompress, false);
  SetShown(install, true);
}

void LoadingStage::CloseProgress() {
  ZvGame::ZvDebug::GLog("LoadingStage.CloseProgress()");
  AllowProgress = false;
  _state = LoadingState::None;
  // Must come before ForgetPanel, which clears the reference needed to reach the object.
  if (engine::SceneObject* go = panel.Get()) engine::Object::Destroy(go);
  ForgetPanel();
}

void LoadingStage::ResetForTests() {
  ForgetPanel();
  _loadingGo = {};
  _state = LoadingState::None;
  AllowProgress = false;
  Precent = 0.0f;
  SetDescription("");
}

}  // namespace ZvFramework
