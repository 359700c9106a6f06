/*
 * Builds the notice dialog, shows it and answers it. The Show variants turn their arguments into a
 * button list for Present, which makes or reuses the panel, stores the dialog in s_state, copies
 * it onto the panel and raises Shown. A click on the panel goes through Press, which finds the
 * button in s_state by name, closes the dialog if asked and runs the callback. The log-upload
 * button and its tip views work apart from that dialog state, but tip views come from the same
 * template loader as the panel.
 */
#include "dialogs/abonormal.h"

#include <exception>

#include "core/facade.h"
#include "core/manager_name.h"
#include "dialogs/second_tip_view.h"
#include "engine/core/log.h"
#include "engine/scene/scene_lookup.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "luahost/resource_manager.h"
#include "luahost/util.h"
#include "platform/web_post.h"

namespace ZvFramework {

namespace {

constexpr const char* kUploadButtonPath = "AppMain/UIRoot/Canvas/FX_NOTICE/upload_log_btn";

// A template object of the bundle "Prefabs/Update" placed under the notice layer at local
// position zero and scale one. Null, with `why` set, when it cannot be made.
engine::SceneObject* InstantiateUpdatePrefab(const std::string& name, std::string& why) {
  // Looked up on every call, so a dialog shown before the layer exists does not keep a later one
  // from getting its panel.
  engine::SceneObject* layer = engine::SceneObject::Find(Abonormal::NoticeLayerPath);
  if (layer == nullptr) {
    why = std::string("there is no notice layer \"") + Abonormal::NoticeLayerPath + "\" yet";
    return nullptr;
  }
  auto* resources = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource);
  if (resources == nullptr) {
    why = "the resource manager is not registered yet";
    return nullptr;
  }
  engine::TemplateAsset* prefab = resources->LoadPrefab(Abonormal::PanelBundlePath, name, false);
  if (prefab == nullptr) {
    why = std::string("the template \"") + name + "\" is not in the bundle \"" + Abonormal::PanelBundlePath + "\"";
    return nullptr;
  }
  engine::SceneObject* instance = nullptr;
  // Instantiation can fail by an exception or by a null result; both become a reason in `why`, so
  // the caller can carry on without the object.
  try {
    instance = prefab->Instantiate(layer);
  } catch (const std::exception& e) {
    why = std::string("the template \"") + name + "\" cannot be instantiated: " + e.what();
    return nullptr;
  }
  if (instance == nullptr) {
    why = std::string("the template \"") + name + "\" cannot be instantiated";
    return nullptr;
  }
  instance->SetName(name);
  instance->transform().SetLocalPosition(engine::Vector3{0, 0, 0});
  instance->transform().SetLocalScale(engine::Vector3{1, 1, 1});
  return instance;
}

// A missing child gives null rather than an error, and ButtonAt and TextAt pass that on. A
// template that lacks some button or label therefore still loads, and users of the stored
// references must test them.
engine::SceneObject* ChildAt(engine::SceneObject& root, const char* path) {
  engine::Transform* found = root.transform().Find(path);
  return found != nullptr ? found->sceneObject() : nullptr;
}

engine::Button* ButtonAt(engine::SceneObject& root, const char* path) {
  engine::SceneObject* go = ChildAt(root, path);
  return go != nullptr ? go->GetComponent<engine::Button>() : nullptr;
}

engine::Text* TextAt(engine::SceneObject& root, const char* path) {
  engine::SceneObject* go = ChildAt(root, path);
  return go != nullptr ? go->GetComponent<engine::Text>() : nullptr;
}

// Makes OnClickUploadBtn the button's only handler.
void WireUploadButton(engine::Button& button) {
  // ShowUploadBtn may wire the same button many times; without the clearing, one click would run
  // the handler once per wiring.
  button.onClick().Clear();
  button.onClick().Add([] { Abonormal::OnClickUploadBtn(); });
}

}  // namespace

// Drops the references only and destroys nothing, so Close has to destroy the panel before calling
// this.
void Abonormal::ForgetPanel() {
  panel.Reset();
  for (auto* button : {&confirm, &confirm2, &cancel, &btn_ok, &btn_cancel, &btn_copylink, &uploadLogBtnInAbnormalPanel})
    button->Reset();
  for (auto* label :
       {&confirmLable, &confirm2Lable, &cancelLable, &lable_ok, &lable_cancel, &lable_copylink, &content, &titleLable})
    label->Reset();
}

bool Abonormal::LoadPanel() {
  if (!panel) {
    // Clears part references left from an earlier panel, so they are all null if the build below
    // fails.
    ForgetPanel();
    std::string why;
    engine::SceneObject* made = InstantiateUpdatePrefab("AbnormalPanel", why);
    if (made == nullptr) {
      engine::Log::Warning("Abonormal: the dialog panel is missing (" + why + "); the dialog is kept without it");
      return false;
    }
    panel = made;
    confirm = ButtonAt(*made, "confirm");
    confirm2 = ButtonAt(*made, "confirm2");
    cancel = ButtonAt(*made, "cancel");
    btn_ok = ButtonAt(*made, "btn_ok");
    btn_cancel = ButtonAt(*made, "btn_cancel");
    btn_copylink = ButtonAt(*made, "btn_copylink");
    confirmLable = TextAt(*made, "confirm/Text");
    confirm2Lable = TextAt(*made, "confirm2/Text");
    cancelLable = TextAt(*made, "cancel/Text");
    lable_ok = TextAt(*made, "btn_ok/Text");
    lable_cancel = TextAt(*made, "btn_cancel/Text");
    lable_copylink = TextAt(*made, "btn_copylink/Text");
    content = TextAt(*made, "bg/content");
    titleLable = TextAt(*made, "title");
    uploadLogBtnInAbnormalPanel = ButtonAt(*made, "upload_log_btn");
    if (uploadLogBtnInAbnormalPanel) {
      WireUploadButton(*uploadLogBtnInAbnormalPanel);
      // The upload button is not among the buttons hidden below. Its visibility is set once when
      // the panel is built and stays when the panel is reused, until SetUploadBtnVisible changes
      // it.
      uploadLogBtnInAbnormalPanel->sceneObject()->SetActive(Util::IsShowUploadLog());
    }
  }
  panel->transform().SetAsLastSibling();
  // A reused panel may still show the previous dialog's buttons. All are hidden here, and
  // ShowOnPanel turns on just those the new dialog has.
  for (const auto* button : {&confirm, &confirm2, &cancel, &btn_ok, &btn_cancel, &btn_copylink})
    if (*button) (*button)->sceneObject()->SetActive(false);
  return true;
}

// Reads everything from s_state, so Present must fill that first, and it counts on LoadPanel
// having hidden the buttons.
void Abonormal::ShowOnPanel() {
  auto setText = [](const engine::Ref<engine::Text>& label, const std::string& text) {
    if (label) label->SetText(text);
  };
  setText(titleLable, s_state.title);
  setText(content, s_state.text);
  for (const auto& shown : s_state.buttons) {
    const engine::Ref<engine::Button>* button = nullptr;
    const engine::Ref<engine::Text>* label = nullptr;
    if (shown.name == "confirm")
      button = &confirm, label = &confirmLable;
    else if (shown.name == "confirm2")
      button = &confirm2, label = &confirm2Lable;
    else if (shown.name == "cancel")
      button = &cancel, label = &cancelLable;
    else if (shown.name == "btn_ok")
      button = &btn_ok, label = &lable_ok;
    else if (shown.name == "btn_cancel")
      button = &btn_cancel, label = &lable_cancel;
    else if (shown.name == "btn_copylink")
      button = &btn_copylink, label = &lable_copylink;
    // The entry is skipped on the panel but stays in s_state, so Press can still answer it by
    // name.
    if (button == nullptr || !*button) {
      engine::Log::Warning("Abonormal: the dialog panel has no button \"" + shown.name + "\"");
      continue;
    }
    setText(*label, shown.caption);
    (*button)->sceneObject()->SetActive(true);
    // A click does what Press does, so the panel and the data model can never disagree.
    (*button)->onClick().Clear();
    (*button)->onClick().Add([name = shown.name] { Press(name); });
  }
}

void Abonormal::Present(const std::string& text, std::vector<DialogButton> buttons) {
  // Showing a dialog while another is open replaces the old one: its panel is reused and its
  // callbacks are dropped without being run.
  const bool hasPanel = LoadPanel();
  s_state.open = true;
  s_state.title = titleStr;
  s_state.text = text;
  s_state.anchor = anchor;
  s_state.buttons = std::move(buttons);
  if (hasPanel) ShowOnPanel();
  // Raised last, so a listener that answers at once with Press finds the state and the panel
  // complete.
  Shown.Invoke(s_state);
}

void Abonormal::Show(const std::string& text, Action callbackConfirm, Action callbackCancel, bool stay) {
  // The cancel callback decides the layout: with one there are "confirm" and "cancel", without one
  // there is a single "confirm2". `stay` affects only the confirming button: with stay true its
  // `closes` is false, so the dialog remains open after the callback.
  if (callbackCancel) {
    Present(text, {{"confirm", confirmStr, !stay, std::move(callbackConfirm)},
                   {"cancel", cancelStr, true, std::move(callbackCancel)}});
  } else {
    Present(text, {{"confirm2", confirmStr, !stay, std::move(callbackConfirm)}});
  }
}

void Abonormal::ShowWithClose(const std::string& text, Action callbackConfirm, bool confirmClose, Action callbackCancel,
                              bool cancelClose) {
  // Without a cancel callback confirmClose has no effect: with confirmClose true and cancelClose
  // false, pressing "confirm2" runs the callback and leaves the dialog open.
  if (callbackCancel) {
    Present(text, {{"confirm", confirmStr, confirmClose, std::move(callbackConfirm)},
                   {"cancel", cancelStr, true, std::move(callbackCancel)}});
  } else {
    // The single button follows the cancel flag: scripts rely on this long-standing rule.
    Present(text, {{"confirm2", confirmStr, cancelClose, std::move(callbackConfirm)}});
  }
}

void Abonormal::ShowAddCopyLink(const std::string& text, Action callbackConfirm, bool confirmClose,
                                Action callbackCancel, bool cancelClose, Action callbackCopy, bool copyClose) {
  // All three buttons appear even if a callback is null; pressing such a button only closes the
  // dialog, or does nothing when its close flag is false.
  Present(text, {{"btn_ok", confirmStr, confirmClose, std::move(callbackConfirm)},
                 {"btn_cancel", cancelStr, cancelClose, std::move(callbackCancel)},
                 {"btn_copylink", "Copy Link", copyClose, std::move(callbackCopy)}});
}

// Close calls this, so a custom title, caption or anchor must be set again before each new dialog.
// Present copies the values into s_state, so changing them later does not alter a dialog already
// shown.
void Abonormal::Reset() {
  titleStr = "Gợi ý";
  cancelStr = "Hủy bỏ";
  confirmStr = "xác định";
  anchor = TextAnchor::MiddleCenter;
}

void Abonormal::Close() {
  Reset();
  if (engine::SceneObject* old = panel.Get()) {
    // Destroying waits for the end of the frame: hide it now so nothing can click it meanwhile,
    // and forget it so the next show builds a new one.
    old->SetActive(false);
    engine::Object::Destroy(old);
  }
  ForgetPanel();
  // This also destroys the stored callbacks and the button list, which is why Press copies a
  // callback before closing.
  s_state = DialogState{};
}

bool Abonormal::Press(const std::string& buttonName) {
  if (!s_state.open) return false;
  for (const auto& button : s_state.buttons) {
    if (button.name != buttonName) continue;
    // Handlers close first and call afterwards, so a callback may open the next dialog.
    Action callback = button.callback;
    // After Close the list being looped over is gone, so `button` must not be used again and the
    // function returns without another turn of the loop.
    if (button.closes) Close();
    if (callback) callback();
    return true;
  }
  return false;
}

void Abonormal::ShowUploadBtn() {
  // Looked up with inactive objects too: the button may have been hidden before.
  engine::SceneObject* go = engine::SceneLookup::FindIncludingInactive(kUploadButtonPath);
  auto* button = go != nullptr ? go->GetComponent<engine::Button>() : nullptr;
  if (button == nullptr) return;
  go->SetActive(Util::IsShowUploadLog());
  // Wired even when it was just hidden, because SetUploadBtnVisible only switches visibility and
  // does not add a handler.
  WireUploadButton(*button);
}

void Abonormal::HideUploadBtn() {
  if (auto* go = engine::SceneLookup::FindIncludingInactive(kUploadButtonPath)) go->SetActive(false);
}

void Abonormal::SetUploadBtnVisible(bool a) {
  if (auto* go = engine::SceneLookup::FindIncludingInactive(kUploadButtonPath)) go->SetActive(a);
  // This copy exists only while there is a panel. A panel built later starts from
  // Util::IsShowUploadLog again, not from the value given here.
  if (uploadLogBtnInAbnormalPanel) uploadLogBtnInAbnormalPanel->sceneObject()->SetActive(a);
}

SecondTipView* Abonormal::GetTipView() {
  std::string why;
  engine::SceneObject* made = InstantiateUpdatePrefab("SecondTipPanel", why);
  if (made == nullptr) {
    engine::Log::Warning("Abonormal: no tip view (" + why + ")");
    return nullptr;
  }
  // Uses the view the template brings along and adds one only if it has none.
  if (auto* view = made->GetComponent<SecondTipView>()) return view;
  return made->AddComponent<SecondTipView>();
}

// Runs in three steps, each started by the callback of the one before: the question, the upload,
// and a second tip view with the result. Declining ends it after the first.
void Abonormal::OnClickUploadBtn() {
  SecondTipView* ask = GetTipView();
  if (ask == nullptr) return;
  ask->Show(SecondTipView::ShowType::TwoBtn, "Upload logs?", [](bool isConfirm) {
    if (!isConfirm) return;
    WebPost::Instance().GameDotUploadLogFile([](bool success) {
      // The upload may finish much later, so a new view is made for the result. If the notice
      // layer is gone by then, the result is not shown.
      if (SecondTipView* told = GetTipView())
        told->Show(SecondTipView::ShowType::OneBtn, success ? "Upload Success!" : "Upload Fail!", nullptr);
    });
  });
}

void Abonormal::ResetForTests() {
  Close();
  // Drops the listeners too, so those of one test do not hear the dialogs of the next.
  Shown.Clear();
}

}  // namespace ZvFramework
