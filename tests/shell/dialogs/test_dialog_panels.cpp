// The notice dialog and the tip view as panels under the notice layer, built from the demo's own
// "Prefabs/Update" templates and clicked through the event system as a person would.

#include <set>

#include <gtest/gtest.h>

#include "dialogs/abonormal.h"
#include "dialogs/second_tip_view.h"
#include "engine/assets/asset.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "luahost/util.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/luahost/lua_fixture.h"
#include "shell/notice_layer.h"

using namespace ZvFramework;
using engine::SceneObject;

namespace {

// Builds the two dialogs from the demo's templates, clicks their buttons through the event system
// and checks layout, texts, callbacks and lifetime. The fixture packs the templates into a bundle
// that the resource manager loads, and each test then makes the notice layer that carries the
// panels. Shows and clicks take effect at once, but a closed panel is gone only after a frame, so
// tests step one before counting panels. Titles, button names and the current panel are static
// state of Abonormal.
const std::filesystem::path kPrefabs = std::filesystem::path(ZV_SOURCE_DIR) / "examples/game/assets/Prefabs/Update";

// Holds the lookups shared by the tests. They search the scene again on each call and keep no
// pointers, as panels are destroyed and rebuilt in the middle of a test.
class DialogPanelTest : public zvtest::LuaShellTest {
 protected:
  // The bundle files have to be on disk before InitStartUp. The manifest names prefabs_update with
  // no dependencies, and the writer stores each template's JSON under the bare panel name, without
  // the ".prefab.json" ending.
  void SetUp() override {
    LuaShellTest::SetUp();
    // The packaged bundles the panels come from: the demo's templates, as the packer stores them.
    zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"prefabs_update", {}}});
    engine::AssetBundleWriter prefabs;
    for (const char* name : {"AbnormalPanel", "SecondTipPanel"}) {
      const std::string json = zvtest::ReadFile(kPrefabs / (std::string(name) + ".prefab.json"));
      prefabs.Add(name, engine::AssetType::Template, std::vector<uint8_t>(json.begin(), json.end()));
    }
    zvtest::WriteBytes(package() / "prefabs_update.assetbundle", zvtest::PlainBundleFile(prefabs));
    resources = AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
    resources->InitStartUp();
    // Click goes through EventSystem::Current(), so the scene needs one.
    SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  }

  SceneObject* Layer() const { return SceneObject::Find(Abonormal::NoticeLayerPath); }
  // Gives null for a null root or an unknown path, which lets Label and Click handle a part that
  // is not there without a crash.
  SceneObject* Part(SceneObject* root, const std::string& path) const {
    engine::Transform* t = root != nullptr ? root->transform().Find(path) : nullptr;
    return t != nullptr ? t->sceneObject() : nullptr;
  }
  // A label that cannot be found yields a text naming its path, so the failed comparison tells
  // which one was absent.
  std::string Label(SceneObject* root, const std::string& path) const {
    SceneObject* go = Part(root, path);
    auto* text = go != nullptr ? go->GetComponent<engine::Text>() : nullptr;
    return text != nullptr ? text->text() : "<no label " + path + ">";
  }
  // Returns names as a set, so the order of buttons in the template does not matter. The root must
  // not be null.
  std::set<std::string> VisibleButtons(SceneObject* root) const {
    std::set<std::string> names;
    for (auto* button : root->GetComponentsInChildren<engine::Button>()) names.insert(button->sceneObject()->GetName());
    return names;
  }
  // Children of the notice layer called `name` that are not on their way out.
  int Live(const std::string& name) const {
    // A destroyed panel can stay among the children until the frame ends, so it is filtered out
    // here. The layer must exist. Adding the bool counts 1 for a match and 0 otherwise.
    int count = 0;
    for (int i = 0; i < Layer()->transform().childCount(); ++i) {
      SceneObject* child = Layer()->transform().GetChild(i)->sceneObject();
      count += child->GetName() == name && !child->IsInDestroyedSubtree() && child->activeSelf();
    }
    return count;
  }
  // A person's click on the panel's button: null when the click reached no button.
  SceneObject* Click(SceneObject* root, const std::string& button) {
    SceneObject* target = Part(root, button);
    if (target == nullptr) return nullptr;
    // The result is the object that took the click, which a test can compare with its target to
    // notice something lying in front of it.
    return engine::EventSystem::Current()->Click(target);
  }

  ResourceManager* resources = nullptr;
};

// The cases run in order on the same dialog without closing it, so each layout also has to hide
// the buttons of the one before. That is why "back to one" follows the three-button case.
TEST_F(DialogPanelTest, EachShowLaysOutItsButtonSetOnThePanel) {
  zvtest::MakeNoticeLayer();
  // A second child of the layer gives the "in front" check a meaning; alone, the panel would be
  // last anyway.
  SceneObject* sibling = SceneObject::Create("LOADING", Layer());
  struct Case {
    const char* what;
    std::function<void()> show;
    std::set<std::string> buttons;
    std::map<std::string, std::string> labels;
  };
  // The ShowWithClose case passes a null cancel callback and so gets the single confirm2 button.
  // An empty label map means that the texts are not checked for that case.
  const std::vector<Case> cases = {
      {"one button", [] { Abonormal::Show("one", [] {}); }, {"confirm2"}, {{"confirm2/Text", "xác định"}}},
      {"two buttons",
       [] {
         Abonormal::Show(
             "two", [] {}, [] {});
       },
       {"confirm", "cancel"},
       {{"confirm/Text", "xác định"}, {"cancel/Text", "Hủy bỏ"}}},
      {"single of ShowWithClose",
       [] {
         Abonormal::ShowWithClose(
             "one", [] {}, true, nullptr, true);
       },
       {"confirm2"},
       {}},
      {"copy link",
       [] {
         Abonormal::ShowAddCopyLink(
             "three", [] {}, true, [] {}, true, [] {}, true);
       },
       {"btn_ok", "btn_cancel", "btn_copylink"},
       {{"btn_ok/Text", "xác định"}, {"btn_cancel/Text", "Hủy bỏ"}, {"btn_copylink/Text", "Copy Link"}}},
      {"back to one", [] { Abonormal::Show("again", [] {}); }, {"confirm2"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.show();
    SceneObject* panel = Abonormal::panel.Get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), Layer());
    // The last sibling is drawn over the others, so with n children the panel must have index n -
    // 1.
    EXPECT_EQ(panel->transform().GetSiblingIndex(), Layer()->transform().childCount() - 1) << "in front";
    EXPECT_EQ(panel->transform().GetLocalPosition(), engine::Vector3(0, 0, 0));
    EXPECT_EQ(panel->transform().GetLocalScale(), engine::Vector3(1, 1, 1));
    std::set<std::string> visible = VisibleButtons(panel);
    // The upload button is no part of a dialog's own button set and has its own test.
    visible.erase("upload_log_btn");
    EXPECT_EQ(visible, c.buttons);
    for (const auto& [path, text] : c.labels) EXPECT_EQ(Label(panel, path), text) << path;
    EXPECT_EQ(Label(panel, "bg/content"), Abonormal::Current().text);
    EXPECT_EQ(Label(panel, "title"), "Gợi ý");
  }
  // The panel was brought to the front again after another object went in front of it.
  sibling->transform().SetAsLastSibling();
  // The sibling was just moved in front, so Show has to raise a panel that already exists, and
  // without making a second one.
  Abonormal::Show("front", [] {});
  EXPECT_EQ(Abonormal::panel->transform().GetSiblingIndex(), Layer()->transform().childCount() - 1);
  EXPECT_EQ(Live("AbnormalPanel"), 1);
}

// Each button has its own close flag: btn_ok is given false and leaves the dialog open,
// btn_copylink is given true. The first case therefore hands its open panel to the second.
TEST_F(DialogPanelTest, ClicksOnThePanelRunTheHandlersAndCloseFirst) {
  zvtest::MakeNoticeLayer();
  std::vector<std::string> calls;
  struct Case {
    const char* button;
    bool closes;
    std::string call;
  };
  const std::vector<Case> cases = {{"btn_ok", false, "ok"}, {"btn_copylink", true, "copy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    calls.clear();
    // Starts as true so that the false expected for a closing button must have been recorded by
    // the callback itself.
    bool openDuringCallback = true;
    auto record = [&](std::string what) {
      // The text is captured by value because the parameter ends when record returns, while the
      // handler runs later, on the click.
      return [&, what] {
        openDuringCallback = Abonormal::Current().open;
        calls.push_back(what);
      };
    };
    Abonormal::ShowAddCopyLink("three", record("ok"), false, record("cancel"), true, record("copy"), true);
    SceneObject* panel = Abonormal::panel.Get();
    // Getting the very same button back shows that the click was not taken by another object.
    EXPECT_EQ(Click(panel, c.button), Part(panel, c.button));
    EXPECT_EQ(calls, std::vector<std::string>{c.call});
    EXPECT_EQ(Abonormal::Current().open, !c.closes);
    if (c.closes) {
      EXPECT_FALSE(openDuringCallback) << "the dialog closes before the callback runs";
    }
    // The closed panel is destroyed at the end of the frame; after that the panel handle reads
    // null and no live panel is left.
    StepFrames(1);
    EXPECT_EQ(Abonormal::panel.Get() != nullptr, !c.closes);
    EXPECT_EQ(Live("AbnormalPanel"), c.closes ? 0 : 1);
  }
}

// Title and button names set by a caller last for one dialog. Closing puts the defaults back, so
// "Notice" and "Yes" must not show up on the next panel.
TEST_F(DialogPanelTest, TheTitleIsBackToTheDefaultOnTheNextPanelAfterAClose) {
  zvtest::MakeNoticeLayer();
  Abonormal::SetTitle("Notice");
  // The cancel name comes first and the confirm name second.
  Abonormal::SetButtonName("No", "Yes");
  bool cancelled = false;
  Abonormal::Show(
      "text", [] {}, [&] { cancelled = true; });
  SceneObject* first = Abonormal::panel.Get();
  EXPECT_EQ(Label(first, "title"), "Notice");
  EXPECT_EQ(Label(first, "confirm/Text"), "Yes");
  EXPECT_EQ(Label(first, "cancel/Text"), "No");
  ASSERT_NE(Click(first, "cancel"), nullptr);
  EXPECT_TRUE(cancelled);
  StepFrames(1);

  Abonormal::Show("again", [] {});
  SceneObject* second = Abonormal::panel.Get();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Label(second, "title"), "Gợi ý");
  EXPECT_EQ(Label(second, "confirm2/Text"), "xác định");
}

// The lone button follows the cancel-close flag of ShowWithClose, not the confirm-close one:
// (true, false) stays open and (false, true) closes.
TEST_F(DialogPanelTest, SingleButtonCloseRules) {
  zvtest::MakeNoticeLayer();
  struct Case {
    const char* what;
    std::function<void(Action)> show;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"Show with stay", [](Action a) { Abonormal::Show("stay", a, nullptr, true); }, false},
      {"ShowWithClose: confirm-close only", [](Action a) { Abonormal::ShowWithClose("x", a, true, nullptr, false); },
       false},
      {"ShowWithClose: cancel-close only", [](Action a) { Abonormal::ShowWithClose("x", a, false, nullptr, true); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    c.show([&] { ++calls; });
    SceneObject* panel = Abonormal::panel.Get();
    ASSERT_NE(Click(panel, "confirm2"), nullptr);
    EXPECT_EQ(calls, 1);
    StepFrames(1);
    EXPECT_EQ(Abonormal::Current().open, !c.closes);
    if (!c.closes) {
      EXPECT_EQ(Abonormal::panel.Get(), panel);
      // A dialog that stays open must keep its handler, so a second click brings the count to 2.
      ASSERT_NE(Click(panel, "confirm2"), nullptr) << "the button still answers";
      EXPECT_EQ(calls, 2);
    }
    // Ends the dialogs that stayed open so that the next case starts with a new panel. For the
    // closing case the dialog is already closed here.
    Abonormal::Close();
    StepFrames(1);
  }
}

// The second Show takes over the open panel and replaces both handlers. One click must therefore
// leave first at 0 and raise second to 1; handlers that piled up would change both.
TEST_F(DialogPanelTest, TwoShowsReuseOnePanelAndOnlyTheLastHandlersRun) {
  zvtest::MakeNoticeLayer();
  int first = 0, second = 0;
  Abonormal::Show(
      "first", [&] { ++first; }, [&] { ++first; });
  SceneObject* panel = Abonormal::panel.Get();
  Abonormal::Show(
      "second", [&] { ++second; }, [&] { ++second; });
  EXPECT_EQ(Abonormal::panel.Get(), panel);
  EXPECT_EQ(Live("AbnormalPanel"), 1);
  EXPECT_EQ(Label(panel, "bg/content"), "second");
  ASSERT_NE(Click(panel, "confirm"), nullptr);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(DialogPanelTest, ACallbackThatOpensTheNextDialogGetsAFreshPanel) {
  zvtest::MakeNoticeLayer();
  // The inner Show runs inside the click, after the first dialog has closed but before the frame
  // has removed its panel. Reusing that panel would make the new dialog vanish with it at the end
  // of the frame.
  Abonormal::Show("first", [] { Abonormal::Show("next", [] {}); });
  SceneObject* first = Abonormal::panel.Get();
  ASSERT_NE(Click(first, "confirm2"), nullptr);
  SceneObject* next = Abonormal::panel.Get();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, first) << "the closed panel is on its way out and must not carry the next dialog";
  // Lets the first panel go; the new one must survive the same frame.
  StepFrames(1);
  EXPECT_EQ(Live("AbnormalPanel"), 1);
  EXPECT_EQ(Abonormal::panel.Get(), next);
  EXPECT_EQ(Label(next, "bg/content"), "next");
  EXPECT_EQ(VisibleButtons(next).count("confirm2"), 1u);
}

// The dialog's state does not depend on its panel: Shown is still raised, a log line tells of the
// absent panel, and Press can answer by button name.
TEST_F(DialogPanelTest, WithoutAPanelTheDialogIsStillRaisedAndAnswerable) {
  struct Case {
    const char* what;
    bool layer;
    bool resourceManager;
  };
  // The order matters: the first case needs a scene without the layer, and the second removes the
  // resource manager, which is not put back.
  for (const Case& c : {Case{"no notice layer", false, true}, Case{"no resource manager", true, false}}) {
    SCOPED_TRACE(c.what);
    if (c.layer && Layer() == nullptr) zvtest::MakeNoticeLayer();
    if (!c.resourceManager) AppFacade::Instance().RemoveManager(ManagerName::Resource);
    zvtest::LogCapture log;
    int shown = 0, answered = 0;
    // The bool adds 1 only for the expected text, so a total of 1 means one matching notice. The
    // handler refers to a local of this pass and is removed before the pass ends.
    const int id = Abonormal::Shown.Add([&](const DialogState& d) { shown += d.text == "Error(1): x"; });
    Abonormal::Show("Error(1): x", [&] { ++answered; });
    Abonormal::Shown.Remove(id);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Abonormal::panel.Get(), nullptr);
    EXPECT_TRUE(log.Contains("the dialog panel is missing"));
    EXPECT_TRUE(Abonormal::Press("confirm2"));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(Abonormal::GetTipView(), nullptr);
    Abonormal::OnClickUploadBtn();  // nothing to ask with: does nothing
    EXPECT_EQ(SceneObject::Find("SecondTipPanel"), nullptr);
  }
}

// Confirm and confirm2 answer true and cancel answers false. Each pass ends with the view
// destroyed, so GetTipView builds another one for the next.
TEST_F(DialogPanelTest, TipViewLayoutsAndAnswers) {
  zvtest::MakeNoticeLayer();
  struct Case {
    SecondTipView::ShowType type;
    const char* button;
    std::set<std::string> visible;
    bool answer;
  };
  const std::vector<Case> cases = {{SecondTipView::ShowType::TwoBtn, "cancel", {"confirm", "cancel"}, false},
                                   {SecondTipView::ShowType::TwoBtn, "confirm", {"confirm", "cancel"}, true},
                                   {SecondTipView::ShowType::OneBtn, "confirm2", {"confirm2"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    SecondTipView* view = Abonormal::GetTipView();
    ASSERT_NE(view, nullptr);
    SceneObject* panel = view->sceneObject();
    EXPECT_EQ(panel->parent(), Layer());
    std::vector<bool> answers;
    view->Show(c.type, "Sure?", [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(VisibleButtons(panel), c.visible);
    EXPECT_EQ(Label(panel, "bg/content"), "Sure?");
    EXPECT_EQ(Label(panel, "title"), "Message");
    // All three button texts are checked in each layout, including those of buttons that are
    // hidden at the time.
    EXPECT_EQ(Label(panel, "confirm/Text"), "OK");
    EXPECT_EQ(Label(panel, "confirm2/Text"), "OK");
    EXPECT_EQ(Label(panel, "cancel/Text"), "Cancel");
    ASSERT_NE(Click(panel, c.button), nullptr);
    // Comparing the whole vector checks the value and also that the callback ran once.
    EXPECT_EQ(answers, std::vector<bool>{c.answer});
    StepFrames(1);
    EXPECT_EQ(Live("SecondTipPanel"), 0) << "IsClose destroys the view";
  }
  // With IsClose off the view stays after an answer.
  SecondTipView* staying = Abonormal::GetTipView();
  // Set on this one view, before its button is clicked, since the answer is what would close it.
  staying->IsClose = false;
  int answers = 0;
  staying->Show(SecondTipView::ShowType::OneBtn, "stay", [&](bool) { ++answers; });
  ASSERT_NE(Click(staying->sceneObject(), "confirm2"), nullptr);
  StepFrames(1);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(Live("SecondTipPanel"), 1);
}

// Show is given nil and the callback is assigned afterwards, so the click has to use the callback
// held at that moment. Reading cancelStr next to the changed confirmStr shows that setting one
// text leaves the other at its default.
TEST_F(DialogPanelTest, ScriptsSetTheTipViewsCallbackAndTheDialogTexts) {
  zvtest::MakeNoticeLayer();
  ASSERT_TRUE(Run(R"(
    answers = {}
    view = Abonormal.GetTipView()
    view:Show(SecondTipView.ShowType.TwoBtn, 'Sure?', nil)
    view.OnCallback = function(ok) answers[#answers + 1] = tostring(ok) end
    hasCallback = view.OnCallback ~= nil
    Abonormal.titleStr = 'Lua title'
    Abonormal.confirmStr = 'Yes'
    title, cancel = Abonormal.titleStr, Abonormal.cancelStr
  )"));
  EXPECT_EQ(Global<bool>("hasCallback"), true);
  EXPECT_EQ(Global<std::string>("title"), "Lua title");
  EXPECT_EQ(Global<std::string>("cancel"), "Hủy bỏ");
  ASSERT_EQ(Live("SecondTipPanel"), 1);
  // Cancel passes false, which the Lua callback stores as the text "false".
  ASSERT_NE(Click(Part(Layer(), "SecondTipPanel"), "cancel"), nullptr);
  ASSERT_TRUE(Run("answer_text = table.concat(answers, ',')"));
  EXPECT_EQ(Global<std::string>("answer_text"), "false");
  // Nil removes the callback.
  ASSERT_TRUE(
      Run("view2 = Abonormal.GetTipView(); view2.OnCallback = function() end; view2.OnCallback = nil; "
          "cleared = view2.OnCallback == nil"));
  EXPECT_EQ(Global<bool>("cleared"), true);
  // The texts set from Lua are the dialog's.
  Abonormal::Show("text", [] {});
  // Texts assigned as Lua fields must reach a dialog shown from C++, so both sides work on the
  // same values.
  EXPECT_EQ(Label(Abonormal::panel.Get(), "title"), "Lua title");
  EXPECT_EQ(Label(Abonormal::panel.Get(), "confirm2/Text"), "Yes");
}

// Clicking upload first opens a tip view that asks; only confirm starts the upload, and a second
// tip view then reports the outcome.
TEST_F(DialogPanelTest, UploadButtonAsksFirstAndTellsHowTheUploadWent) {
  SceneObject* layer = zvtest::MakeNoticeLayer();
  // The layer's own upload button is built by hand. It gets a size and an image so that a click
  // has something to hit, and starts inactive so that ShowUploadBtn has a visible effect.
  SceneObject* upload = SceneObject::Create("upload_log_btn", layer);
  upload->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 60});
  upload->AddComponent<engine::Image>();
  upload->AddComponent<engine::Button>();
  upload->SetActive(false);
  AppConst::ZvGPRM = false;
  // The rest of the test relies on uploading being offered, so it stops here if that does not
  // hold.
  ASSERT_TRUE(Util::IsShowUploadLog());
  Abonormal::ShowUploadBtn();
  EXPECT_TRUE(upload->activeSelf());

  // Cancel: nothing more happens.
  ASSERT_NE(engine::EventSystem::Current()->Click(upload), nullptr);
  SceneObject* ask = SceneObject::Find(std::string(Abonormal::NoticeLayerPath) + "/SecondTipPanel");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(Label(ask, "bg/content"), "Upload logs?");
  ASSERT_NE(Click(ask, "cancel"), nullptr);
  StepFrames(1);
  EXPECT_EQ(Live("SecondTipPanel"), 0);

  // Confirm: the upload runs; telemetry is not set up here, so it reports a failure.
  ASSERT_NE(engine::EventSystem::Current()->Click(upload), nullptr);
  ask = SceneObject::Find(std::string(Abonormal::NoticeLayerPath) + "/SecondTipPanel");
  ASSERT_NE(ask, nullptr);
  ASSERT_NE(Click(ask, "confirm"), nullptr);
  SceneObject* told = nullptr;
  // The result may take several frames to arrive, so up to 300 are stepped, ending at the first
  // one that shows it. The asking view has the same name and is told apart by its pointer.
  for (int frame = 0; frame < 300 && told == nullptr; ++frame) {
    StepFrames(1);
    for (int i = 0; i < layer->transform().childCount(); ++i) {
      SceneObject* child = layer->transform().GetChild(i)->sceneObject();
      if (child->GetName() == "SecondTipPanel" && child != ask && !child->IsInDestroyedSubtree()) told = child;
    }
  }
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(Label(told, "bg/content"), "Upload Fail!");
  // The report needs no choice, so it uses the one-button layout.
  EXPECT_EQ(VisibleButtons(told), std::set<std::string>{"confirm2"});

  // Both upload buttons follow SetUploadBtnVisible; HideUploadBtn hides the layer's.
  Abonormal::Show("x", [] {});
  // Showing a dialog fills this handle with the panel's own upload button, which is separate from
  // the layer's.
  ASSERT_TRUE(Abonormal::uploadLogBtnInAbnormalPanel);
  EXPECT_TRUE(Abonormal::uploadLogBtnInAbnormalPanel->sceneObject()->activeSelf());
  Abonormal::SetUploadBtnVisible(false);
  EXPECT_FALSE(upload->activeSelf());
  EXPECT_FALSE(Abonormal::uploadLogBtnInAbnormalPanel->sceneObject()->activeSelf());
  Abonormal::SetUploadBtnVisible(true);
  EXPECT_TRUE(upload->activeSelf());
  Abonormal::HideUploadBtn();
  EXPECT_FALSE(upload->activeSelf());
}

// Follows one list of answers through three dialogs driven from Lua. Only the clicked buttons may
// add to it, so "yes" must not appear, and the final text also proves the order of the answers.
TEST_F(DialogPanelTest, ScriptsShowAndAnswerTheDialogsThroughTheBindings) {
  zvtest::MakeNoticeLayer();
  ASSERT_TRUE(Run(R"(
    answers = {}
    Abonormal.SetTitle("T")
    Abonormal.SetButtonName("C", "Y")
    Abonormal.ShowWithClose("two", function() answers[#answers + 1] = "yes" end, true,
                            function() answers[#answers + 1] = "no" end, true)
  )"));
  SceneObject* panel = Abonormal::panel.Get();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Label(panel, "title"), "T");
  EXPECT_EQ(Label(panel, "confirm/Text"), "Y");
  ASSERT_NE(Click(panel, "cancel"), nullptr);
  // The handlers for the other two buttons are nil, which the binding has to accept. No frame is
  // stepped after the cancel click, so this dialog opens while the closed panel may still be in
  // the scene.
  ASSERT_TRUE(Run(R"(
    Abonormal.ShowAddCopyLink("three", nil, true, nil, true, function() answers[#answers + 1] = "copy" end, true)
  )"));
  ASSERT_NE(Click(Abonormal::panel.Get(), "btn_copylink"), nullptr);
  ASSERT_TRUE(Run(R"(
    view = Abonormal.GetTipView()
    view.titleStr = "Q"
    view:Show(SecondTipView.ShowType.OneBtn, "tip", function(ok) answers[#answers + 1] = tostring(ok) end)
  )"));
  // The tip view is in front of everything under the notice layer; its backdrop takes clicks
  // that miss its own buttons.
  SceneObject* tip = SceneObject::Find(std::string(Abonormal::NoticeLayerPath) + "/SecondTipPanel");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(Label(tip, "title"), "Q");
  // The click lands although the earlier panels were under the same layer and no frame has passed
  // since they closed.
  ASSERT_NE(Click(tip, "confirm2"), nullptr);
  ASSERT_TRUE(Run("joined = table.concat(answers, ',')"));
  EXPECT_EQ(Global<std::string>("joined"), "no,copy,true");
}

}  // namespace
