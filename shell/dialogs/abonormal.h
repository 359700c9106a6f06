#pragma once
// The modal notice dialog of the start-up and update paths. The dialog is kept as data (title,
// text, buttons with their handlers) so that the desktop player can print it and answer it, and
// shown as the panel "AbnormalPanel" (template object of the bundle "Prefabs/Update") under the
// notice layer. A dialog whose panel cannot be made (no notice layer yet, no resource manager,
// no bundle) still exists as data, is raised through Shown and can be answered with Press.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace ZvFramework {

enum class TextAnchor : int {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

using Action = std::function<void()>;

class SecondTipView;

struct DialogButton {
  std::string name;  // child name of the button in the panel ("confirm2", "confirm", ...)
  std::string caption;
  bool closes = true;
  Action callback;
};

struct DialogState {
  bool open = false;
  std::string title;
  std::string text;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  std::vector<DialogButton> buttons;
};

class Abonormal {
 public:
  static void Show(const std::string& text, Action callbackConfirm, Action callbackCancel = nullptr, bool stay = false);
  static void ShowWithClose(const std::string& text, Action callbackConfirm, bool confirmClose, Action callbackCancel,
                            bool cancelClose);
  static void ShowAddCopyLink(const std::string& text, Action callbackConfirm, bool confirmClose, Action callbackCancel,
                              bool cancelClose, Action callbackCopy, bool copyClose);
  static void SetTitle(const std::string& title) { titleStr = title; }
  static void SetButtonName(const std::string& cancelName, const std::string& confirmName) {
    cancelStr = cancelName;
    confirmStr = confirmName;
  }
  static void SetTextAnchor(TextAnchor textAnchor) { anchor = textAnchor; }
  static void Close();
  static void Reset();

  // The log-upload button of the notice layer: "AppMain/UIRoot/Canvas/FX_NOTICE/upload_log_btn".
  static void ShowUploadBtn();
  static void HideUploadBtn();
  static void SetUploadBtnVisible(bool a);
  // Asks in a tip view whether to upload the log file, uploads it on confirm and tells how it went.
  static void OnClickUploadBtn();
  // A new "SecondTipPanel" under the notice layer; null when the notice layer does not exist or
  // the template cannot be loaded.
  static SecondTipView* GetTipView();

  // What the dialog shows now, and a press of one of its buttons by name (as a click on the
  // panel's button would); false when no open dialog has that button.
  static const DialogState& Current() { return s_state; }
  static bool Press(const std::string& buttonName);

  // Raised every time a dialog is shown, with what it shows.
  static inline engine::Event<const DialogState&> Shown;

  static inline std::string titleStr = "Gợi ý";
  static inline std::string cancelStr = "Hủy bỏ";
  static inline std::string confirmStr = "xác định";
  static inline TextAnchor anchor = TextAnchor::MiddleCenter;

  // The panel and its parts, looked up by child name when the panel is built; null while there
  // is no panel.
  static inline engine::Ref<engine::SceneObject> panel;
  static inline engine::Ref<engine::Button> confirm, confirm2, cancel, btn_ok, btn_cancel, btn_copylink;
  static inline engine::Ref<engine::Button> uploadLogBtnInAbnormalPanel;
  static inline engine::Ref<engine::Text> confirmLable, confirm2Lable, cancelLable, lable_ok, lable_cancel,
      lable_copylink;
  static inline engine::Ref<engine::Text> content, titleLable;

  static constexpr const char* NoticeLayerPath = "AppMain/UIRoot/Canvas/FX_NOTICE";
  static constexpr const char* PanelBundlePath = "Prefabs/Update";

  static void ResetForTests();

 private:
  static void Present(const std::string& text, std::vector<DialogButton> buttons);
  // Builds the panel when there is none, brings it to the front and hides every button; false
  // (with a warning) when the panel cannot be made.
  static bool LoadPanel();
  static void ShowOnPanel();
  static void ForgetPanel();
  static inline DialogState s_state;
};

}  // namespace ZvFramework
