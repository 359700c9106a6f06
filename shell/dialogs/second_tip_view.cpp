/*
 * Runs a small confirm box whose parts are looked up by path under its own scene object. OnCreate
 * fills the references and wires the buttons, Show fills in the texts and stores the callback, and
 * a click travels through OnClickCallback to that callback. Parts that are not found stay null and
 * are skipped, so OnCreate has to run before Show for anything to appear.
 */
#include "dialogs/second_tip_view.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace ZvFramework {

namespace {

// The path is relative to root, with a slash for each level, as in "bg/content"; the result is
// null when nothing lies there.
engine::SceneObject* Child(engine::SceneObject& root, const char* path) {
  engine::Transform* found = root.transform().Find(path);
  return found != nullptr ? found->sceneObject() : nullptr;
}

engine::Button* ButtonAt(engine::SceneObject& root, const char* path) {
  engine::SceneObject* go = Child(root, path);
  return go != nullptr ? go->GetComponent<engine::Button>() : nullptr;
}

engine::Text* TextAt(engine::SceneObject& root, const char* path) {
  engine::SceneObject* go = Child(root, path);
  return go != nullptr ? go->GetComponent<engine::Text>() : nullptr;
}

void SetLabel(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (label) label->SetText(text);
}

void SetVisible(const engine::Ref<engine::Button>& button, bool visible) {
  if (button) button->sceneObject()->SetActive(visible);
}

}  // namespace

void SecondTipView::OnCreate() {
  engine::SceneObject& root = *sceneObject();
  confirmBtn = ButtonAt(root, "confirm");
  confirmLabel = TextAt(root, "confirm/Text");
  cancelBtn = ButtonAt(root, "cancel");
  cancelLabel = TextAt(root, "cancel/Text");
  confirmBtn2 = ButtonAt(root, "confirm2");
  confirm2Label = TextAt(root, "confirm2/Text");
  contentLabel = TextAt(root, "bg/content");
  titleLabel = TextAt(root, "title");

  // The view may be gone by the time a click arrives (its panel destroyed by an earlier click
  // of the same frame), so handlers reach it through a handle.
  engine::Ref<engine::Component> self(this);
  auto answer = [self](bool isConfirm) {
    if (auto* view = dynamic_cast<SecondTipView*>(self.Get())) view->OnClickCallback(isConfirm);
  };
  for (const auto& [button, isConfirm] : {std::pair{cancelBtn, false}, {confirmBtn, true}, {confirmBtn2, true}}) {
    if (!button) continue;
    // Clearing first keeps one click from giving two answers if a handler was already attached.
    button->onClick().Clear();
    button->onClick().Add([answer, isConfirm = isConfirm] { answer(isConfirm); });
  }
}

void SecondTipView::Show(ShowType type, const std::string& content, std::function<void(bool)> callback) {
  UpdateBtns(type);
  SetLabel(confirmLabel, confirmStr);
  SetLabel(confirm2Label, confirmStr);
  SetLabel(cancelLabel, cancelStr);
  SetLabel(titleLabel, titleStr);
  SetLabel(contentLabel, content);
  // An empty callback does not erase the stored one, so a later Show without a callback still
  // answers to the earlier one.
  if (callback) OnCallback = std::move(callback);
}

void SecondTipView::UpdateBtns(ShowType type) {
  showType = type;
  // confirm and confirm2 are separate buttons with the same answer, and exactly one of them is
  // meant to show in either layout.
  const bool two = type == ShowType::TwoBtn;
  SetVisible(confirmBtn, two);
  SetVisible(cancelBtn, two);
  SetVisible(confirmBtn2, !two);
}

void SecondTipView::OnClickCallback(bool isConfirm) {
  // Destroying is deferred to the end of the frame, so the callback may still be taken after.
  auto callback = OnCallback;
  if (IsClose) Close();
  // Calling the local copy lets the callback run Show again and replace OnCallback without
  // destroying the function that is executing.
  if (callback) callback(isConfirm);
}

void SecondTipView::Close() { engine::Object::Destroy(sceneObject()); }

}  // namespace ZvFramework
