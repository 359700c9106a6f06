// The notice dialogs as the scripts see them.

#include "dialogs/dialogs_bindings.h"

#include "dialogs/abonormal.h"
#include "dialogs/second_tip_view.h"
#include "lua/class_builder.h"
#include "lua/function.h"

namespace ZvFramework {

using std::string;

namespace {

// A Lua callback of a dialog button; none for nil, so the button set follows what the script gave.
Action DialogAction(const lua::Function& f) {
  // The empty Action is built explicitly: a lambda around a nil function would still make a
  // non-empty Action, and the dialog could not tell that the script gave no callback.
  return f ? Action([f] { f.Call(); }) : Action();
}

}  // namespace

// Both classes are registered in one pass on the given machine. Enum values cross to Lua as plain
// ints and are cast back here, and Lua callbacks are captured by value in C++ closures, so each
// closure holds its own lua::Function for as long as the dialog keeps it.
void BindDialogClasses(lua::Vm& vm) {
  // Show is registered under one name with two, four and three parameters. The forms differ in
  // whether a cancel callback and the stay flag are passed on.
  lua::Class<Abonormal>(vm, "ZvFramework.Abonormal", "Abonormal")
      .StaticMethod("Show",
                    [](const string& text, lua::Function confirm) {
                      // The confirm action is non-empty even for a nil callback, unlike what
                      // DialogAction gives, so the nil test has to wait until the button is
                      // pressed.
                      Abonormal::Show(text, [confirm] {
                        if (confirm) confirm.Call();
                      });
                    })
      .StaticMethod("Show",
                    [](const string& text, lua::Function confirm, lua::Function cancel, bool stay) {
                      // Only cancel may arrive as an empty Action here; confirm is wrapped
                      // whatever the script passed. A script that gives nil for cancel thus asks
                      // for a dialog without a cancel action.
                      Abonormal::Show(
                          text,
                          [confirm] {
                            if (confirm) confirm.Call();
                          },
                          cancel ? Action([cancel] { cancel.Call(); }) : Action(), stay);
                    })
      .StaticMethod("Show",
                    [](const string& text, lua::Function confirm, lua::Function cancel) {
                      Abonormal::Show(
                          text,
                          [confirm] {
                            if (confirm) confirm.Call();
                          },
                          DialogAction(cancel));
                    })
      .StaticMethod(
          "ShowWithClose",
          [](const string& text, lua::Function confirm, bool confirmClose, lua::Function cancel, bool cancelClose) {
            // Here confirm goes through DialogAction too, so nil for either callback reaches the
            // dialog as an empty Action, while its close flag is still passed along.
            Abonormal::ShowWithClose(text, DialogAction(confirm), confirmClose, DialogAction(cancel), cancelClose);
          })
      .StaticMethod("ShowAddCopyLink",
                    [](const string& text, lua::Function confirm, bool confirmClose, lua::Function cancel,
                       bool cancelClose, lua::Function copy, bool copyClose) {
                      // The copy action follows the same nil rule as the other two, and each of
                      // the three actions travels with a close flag of its own.
                      Abonormal::ShowAddCopyLink(text, DialogAction(confirm), confirmClose, DialogAction(cancel),
                                                 cancelClose, DialogAction(copy), copyClose);
                    })
      .StaticMethod("SetTitle", &Abonormal::SetTitle)
      .StaticMethod("SetButtonName", &Abonormal::SetButtonName)
      .StaticMethod("SetTextAnchor", [](int anchor) { Abonormal::SetTextAnchor(static_cast<TextAnchor>(anchor)); })
      .StaticMethod("ShowUploadBtn", &Abonormal::ShowUploadBtn)
      .StaticMethod("HideUploadBtn", &Abonormal::HideUploadBtn)
      .StaticMethod("SetUploadBtnVisible", &Abonormal::SetUploadBtnVisible)
      .StaticMethod("OnClickUploadBtn", &Abonormal::OnClickUploadBtn)
      .StaticMethod("GetTipView", &Abonormal::GetTipView)
      .StaticProperty("titleStr", &Abonormal::titleStr)
      .StaticProperty("cancelStr", &Abonormal::cancelStr)
      .StaticProperty("confirmStr", &Abonormal::confirmStr)
      .StaticProperty(
          "anchor", [] { return static_cast<int>(Abonormal::anchor); },
          [](int a) { Abonormal::anchor = static_cast<TextAnchor>(a); });
  // The numbers given for ShowType repeat those of SecondTipView::ShowType and must change
  // together with them, because showType, Show and UpdateBtns cast the script's int straight to
  // that enum. The part properties have a getter only, so scripts can use the buttons and labels
  // but not replace them.
  lua::Class<SecondTipView>(vm, "ZvFramework.SecondTipView", "SecondTipView")
      .Base<engine::Component>()
      .Enum("ShowType", {{"TwoBtn", 0}, {"OneBtn", 1}})
      .Property("confirmBtn", [](SecondTipView& v) { return v.confirmBtn.Get(); })
      .Property("confirmLabel", [](SecondTipView& v) { return v.confirmLabel.Get(); })
      .Property("cancelBtn", [](SecondTipView& v) { return v.cancelBtn.Get(); })
      .Property("cancelLabel", [](SecondTipView& v) { return v.cancelLabel.Get(); })
      .Property("confirmBtn2", [](SecondTipView& v) { return v.confirmBtn2.Get(); })
      .Property("confirm2Label", [](SecondTipView& v) { return v.confirm2Label.Get(); })
      .Property("contentLabel", [](SecondTipView& v) { return v.contentLabel.Get(); })
      .Property("titleLabel", [](SecondTipView& v) { return v.titleLabel.Get(); })
      .Property(
          "anchor", [](SecondTipView& v) { return static_cast<int>(v.anchor); },
          [](SecondTipView& v, int a) { v.anchor = static_cast<TextAnchor>(a); })
      .Field("titleStr", &SecondTipView::titleStr)
      .Field("cancelStr", &SecondTipView::cancelStr)
      .Field("confirmStr", &SecondTipView::confirmStr)
      .Field("IsClose", &SecondTipView::IsClose)
      // Answered with true for confirm, false for cancel; nil removes it.
      .Property("OnCallback", &SecondTipView::OnCallback,
                [](SecondTipView& v, lua::Function callback) {
                  // Clearing first is what lets nil remove the handler: the next line assigns only
                  // for a real function.
                  v.OnCallback = nullptr;
                  if (callback) v.OnCallback = [callback](bool isConfirm) { callback.Call(isConfirm); };
                })
      .Property(
          "showType", [](SecondTipView& v) { return static_cast<int>(v.showType); },
          [](SecondTipView& v, int t) { v.showType = static_cast<SecondTipView::ShowType>(t); })
      .Method("Show",
              [](SecondTipView& v, int type, const string& content, lua::Function callback) {
                // Stays empty for nil, which Show takes as no callback given. An OnCallback set
                // earlier is then kept, whereas assigning nil to the OnCallback property removes
                // it.
                std::function<void(bool)> onAnswer;
                if (callback) onAnswer = [callback](bool isConfirm) { callback.Call(isConfirm); };
                v.Show(static_cast<SecondTipView::ShowType>(type), content, std::move(onAnswer));
              })
      .Method("UpdateBtns",
              [](SecondTipView& v, int type) { v.UpdateBtns(static_cast<SecondTipView::ShowType>(type)); })
      .Method("OnClickCallback", &SecondTipView::OnClickCallback)
      .Method("Close", &SecondTipView::Close);
}

}  // namespace ZvFramework
