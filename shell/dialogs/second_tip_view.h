#pragma once
// The small confirm box of the log-upload flow: a component of the template object
// "SecondTipPanel" (bundle "Prefabs/Update"), with a two-button and a one-button layout. Its parts
// are the panel's children "confirm", "cancel" and "confirm2" (each labelled by its child "Text"),
// "title" and "bg/content". Abonormal::GetTipView makes one.

#include <functional>
#include <string>

#include "dialogs/abonormal.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace ZvFramework {

class SecondTipView : public engine::Component {
 public:
  enum class ShowType : int { TwoBtn = 0, OneBtn = 1 };

  // Finds the parts and makes cancel answer false, both confirm buttons true, each as the
  // button's only handler.
  void OnCreate() override;

  // Lays the buttons out for `type`, sets the labels and the content; keeps `callback` as
  // OnCallback when one is given.
  void Show(ShowType type, const std::string& content, std::function<void(bool)> callback);
  void UpdateBtns(ShowType type);
  // Closes first when IsClose, then calls OnCallback(isConfirm).
  void OnClickCallback(bool isConfirm);
  void Close();

  engine::Ref<engine::Button> confirmBtn;
  engine::Ref<engine::Text> confirmLabel;
  engine::Ref<engine::Button> cancelBtn;
  engine::Ref<engine::Text> cancelLabel;
  engine::Ref<engine::Button> confirmBtn2;
  engine::Ref<engine::Text> confirm2Label;
  engine::Ref<engine::Text> contentLabel;
  engine::Ref<engine::Text> titleLabel;

  TextAnchor anchor = TextAnchor::MiddleCenter;
  std::string titleStr = "Message";
  std::string cancelStr = "Cancel";
  std::string confirmStr = "OK";
  std::function<void(bool)> OnCallback;
  bool IsClose = true;
  ShowType showType = ShowType::TwoBtn;
};

}  // namespace ZvFramework
