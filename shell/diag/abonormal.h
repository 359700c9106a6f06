#pragma once
// The modal notice dialog of the start-up and update paths. The dialog is kept as data (title,
// text, buttons with their handlers) so that the desktop player can print it and answer it;
// the panel built from the "AbnormalPanel" template follows it once bundles are supported.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace ZvFramework {

enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

using Action = std::function<void()>;

struct DialogButton {
  std::string name;     // child name of the button in the panel ("confirm2", "confirm", ...)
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
  static void SetButtonName(const std::string& cancel, const std::string& confirm) {
    cancelStr = cancel;
    confirmStr = confirm;
  }
  static void SetTextAnchor(TextAnchor textAnchor) { anchor = textAnchor; }
  static void Close();
  static void Reset();

  // The log-upload button of the notice layer: "AppMain/UIRoot/Canvas/FX_NOTICE/upload_log_btn".
  static void ShowUploadBtn();
  static void HideUploadBtn();
  static void SetUploadBtnVisible(bool a);

  // What the dialog shows now, and a press of one of its buttons by name (as a click would);
  // false when no open dialog has that button.
  static const DialogState& Current() { return s_state; }
  static bool Press(const std::string& buttonName);

  // Raised every time a dialog is shown, with what it shows.
  static inline engine::Event<const DialogState&> Shown;

  static inline std::string titleStr = "Gợi ý";
  static inline std::string cancelStr = "Hủy bỏ";
  static inline std::string confirmStr = "xác định";
  static inline TextAnchor anchor = TextAnchor::MiddleCenter;

  static void ResetForTests();

 private:
  static void Present(const std::string& text, std::vector<DialogButton> buttons);
  static inline DialogState s_state;
};

}  // namespace ZvFramework
