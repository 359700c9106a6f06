/*
 * Keeps a single modal dialog as static data. The Show variants choose the buttons and pass them
 * to Present, which copies the current title and anchor into s_state and raises Shown; Press later
 * answers by button name. Title, captions and anchor must be set before the dialog is shown, and
 * closing it puts them back to their defaults.
 */
#include "diag/abonormal.h"

#include "engine/scene/scene_object.h"

namespace ZvFramework {

namespace {
constexpr const char* kUploadButtonPath = "AppMain/UIRoot/Canvas/FX_NOTICE/upload_log_btn";
}

// A dialog shown while another is open replaces it, and the old buttons' callbacks are dropped
// without being called.
void Abonormal::Present(const std::string& text, std::vector<DialogButton> buttons) {
  s_state.open = true;
  s_state.title = titleStr;
  s_state.text = text;
  s_state.anchor = anchor;
  s_state.buttons = std::move(buttons);
  Shown.Invoke(s_state);
}

// The stay flag affects only the confirm button: when true, the dialog remains after a press and
// the callback can run again. Without a cancel callback there is one button, and its name is
// confirm2, which Press must be given.
void Abonormal::Show(const std::string& text, Action callbackConfirm, Action callbackCancel, bool stay) {
  if (callbackCancel) {
    Present(text, {{"confirm", confirmStr, !stay, std::move(callbackConfirm)},
                   {"cancel", cancelStr, true, std::move(callbackCancel)}});
  } else {
    Present(text, {{"confirm2", confirmStr, !stay, std::move(callbackConfirm)}});
  }
}

void Abonormal::ShowWithClose(const std::string& text, Action callbackConfirm, bool confirmClose, Action callbackCancel,
                              bool cancelClose) {
  if (callbackCancel) {
    Present(text, {{"confirm", confirmStr, confirmClose, std::move(callbackConfirm)},
                   {"cancel", cancelStr, true, std::move(callbackCancel)}});
  } else {
    // The single button follows the cancel flag: scripts rely on this long-standing rule.
    Present(text, {{"confirm2", confirmStr, cancelClose, std::move(callbackConfirm)}});
  }
}

// Shows all three buttons even when a callback is empty; pressing such a button only applies its
// close flag.
void Abonormal::ShowAddCopyLink(const std::string& text, Action callbackConfirm, bool confirmClose,
                                Action callbackCancel, bool cancelClose, Action callbackCopy, bool copyClose) {
  Present(text, {{"btn_ok", confirmStr, confirmClose, std::move(callbackConfirm)},
                 {"btn_cancel", cancelStr, cancelClose, std::move(callbackCancel)},
                 {"btn_copylink", "Copy Link", copyClose, std::move(callbackCopy)}});
}

void Abonormal::Reset() {
  titleStr = "Gợi ý";
  cancelStr = "Hủy bỏ";
  confirmStr = "xác định";
  anchor = TextAnchor::MiddleCenter;
}

void Abonormal::Close() {
  Reset();
  s_state = DialogState{};
}

bool Abonormal::Press(const std::string& buttonName) {
  if (!s_state.open) return false;
  for (const auto& button : s_state.buttons) {
    if (button.name != buttonName) continue;
    // Handlers close first and call afterwards, so a callback may open the next dialog.
    Action callback = button.callback;
    // Close replaces s_state and destroys the button being looped over, hence the copied callback
    // and the return without another loop step.
    if (button.closes) Close();
    if (callback) callback();
    return true;
  }
  return false;
}

void Abonormal::ShowUploadBtn() {
  // The button's visibility rule needs the UI controls; until they exist the layer has no
  // clickable upload button and there is nothing to show.
  (void)engine::SceneObject::Find(kUploadButtonPath);
}

void Abonormal::HideUploadBtn() {
  // The object is looked up on each call, and nothing happens when it is not in the scene.
  if (auto* button = engine::SceneObject::Find(kUploadButtonPath)) button->SetActive(false);
}

void Abonormal::SetUploadBtnVisible(bool a) {
  if (auto* button = engine::SceneObject::Find(kUploadButtonPath)) button->SetActive(a);
}

void Abonormal::ResetForTests() {
  Close();
  Shown.Clear();
}

}  // namespace ZvFramework
