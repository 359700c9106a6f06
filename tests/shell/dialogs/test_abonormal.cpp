// The notice dialog's button sets, close rules and texts.

#include <gtest/gtest.h>

#include "dialogs/abonormal.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// The tests treat the dialog as data: they raise it with one of the Show calls, read Current() and
// answer with Press() by button name, with no clicks on a panel.
class AbonormalTest : public zvtest::ShellTest {
 protected:
  // Keeps the order of the buttons, which the comparisons and the indexes into Current().buttons
  // depend on.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& b : Abonormal::Current().buttons) names.push_back(b.name);
    return names;
  }
};

TEST_F(AbonormalTest, ButtonSetsFollowTheCallbacksGiven) {
  // A lone button is called "confirm2"; "confirm" exists only beside "cancel". Code that presses
  // by name has to know which set is up.
  Abonormal::Show("one", [] {});
  EXPECT_EQ(Names(), (std::vector<std::string>{"confirm2"}));
  Abonormal::Show(
      "two", [] {}, [] {});
  EXPECT_EQ(Names(), (std::vector<std::string>{"confirm", "cancel"}));
  // Each flag belongs to the callback before it and says whether that button closes the dialog.
  Abonormal::ShowAddCopyLink(
      "three", [] {}, true, [] {}, true, [] {}, true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"btn_ok", "btn_cancel", "btn_copylink"}));
  EXPECT_EQ(Abonormal::Current().buttons[2].caption, "Copy Link");
  EXPECT_EQ(Abonormal::Current().text, "three");
}

TEST_F(AbonormalTest, StayKeepsTheDialogUpAndCallsTheCallback) {
  int calls = 0;
  // The last argument is the stay flag: the callback runs and the dialog remains open.
  Abonormal::Show(
      "stay", [&] { ++calls; }, nullptr, true);
  EXPECT_TRUE(Abonormal::Press("confirm2"));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Abonormal::Current().open);

  // Confirm would close and cancel would not. With no cancel callback only "confirm2" is shown,
  // and it obeys the second flag, so the dialog stays.
  Abonormal::ShowWithClose(
      "single", [&] { ++calls; }, true, nullptr, false);
  EXPECT_TRUE(Abonormal::Press("confirm2"));  // the cancel flag rules the single button
  EXPECT_TRUE(Abonormal::Current().open);
  EXPECT_EQ(calls, 2);
}

TEST_F(AbonormalTest, TitleAppliesUntilAButtonClosesTheDialog) {
  Abonormal::SetTitle("Notice");
  // The cancel caption comes first: "No" ends up on cancel and "Yes" on confirm.
  Abonormal::SetButtonName("No", "Yes");
  bool cancelled = false;
  Abonormal::Show(
      "text", [] {}, [&] { cancelled = true; });
  EXPECT_EQ(Abonormal::Current().title, "Notice");
  EXPECT_EQ(Abonormal::Current().buttons[0].caption, "Yes");
  EXPECT_EQ(Abonormal::Current().buttons[1].caption, "No");
  EXPECT_TRUE(Abonormal::Press("cancel"));
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(Abonormal::Current().open);
  // The close has reset title and captions, so custom texts have to be set again before each
  // dialog that wants them.
  Abonormal::Show("again", [] {});
  EXPECT_EQ(Abonormal::Current().title, "Gợi ý");
  EXPECT_EQ(Abonormal::Current().buttons[0].caption, "xác định");
}

TEST_F(AbonormalTest, ASecondShowReplacesTextsAndHandlers) {
  int first = 0, second = 0;
  Abonormal::Show("first", [&] { ++first; });
  Abonormal::Show("second", [&] { ++second; });
  EXPECT_EQ(Abonormal::Current().text, "second");
  EXPECT_TRUE(Abonormal::Press("confirm2"));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // Press reports whether the button could be pressed, and a closed dialog has none to offer.
  EXPECT_FALSE(Abonormal::Press("confirm2"));  // closed now
}

TEST_F(AbonormalTest, ACallbackMayOpenTheNextDialog) {
  // Works only if the first dialog is closed before its callback runs; closing afterwards would
  // shut "next" as well.
  Abonormal::Show("first", [] { Abonormal::Show("next", [] {}); });
  EXPECT_TRUE(Abonormal::Press("confirm2"));
  EXPECT_TRUE(Abonormal::Current().open);
  EXPECT_EQ(Abonormal::Current().text, "next");
}

}  // namespace

namespace {

// Before the notice layer and the resource manager exist (the start-up's first dialogs) there is
// no panel, yet the dialog is raised with everything it shows and can be answered.
TEST_F(AbonormalTest, WithoutAPanelTheDialogIsRaisedAsDataAndAWarningSaysSo) {
  zvtest::LogCapture log;
  std::vector<DialogState> shown;
  // Stores copies, so what was shown can still be checked after the dialog has changed.
  Abonormal::Shown.Add([&](const DialogState& d) { shown.push_back(d); });
  // Like the title, the anchor is set before Show and lasts until a close.
  Abonormal::SetTextAnchor(TextAnchor::UpperLeft);
  bool quit = false;
  Abonormal::Show("Error(1): Load Config Fail!", [&] { quit = true; });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].open);
  EXPECT_EQ(shown[0].title, "Gợi ý");
  EXPECT_EQ(shown[0].anchor, TextAnchor::UpperLeft);
  ASSERT_EQ(shown[0].buttons.size(), 1u);
  EXPECT_EQ(shown[0].buttons[0].caption, "xác định");
  EXPECT_EQ(Abonormal::panel.Get(), nullptr);
  EXPECT_TRUE(log.Contains("the dialog panel is missing (there is no notice layer"));
  // A refused press changes nothing: the dialog is still open for the next one.
  EXPECT_FALSE(Abonormal::Press("cancel"));  // not a button of this dialog
  EXPECT_TRUE(Abonormal::Press("confirm2"));
  EXPECT_TRUE(quit);
  EXPECT_EQ(Abonormal::anchor, TextAnchor::MiddleCenter);  // closing restored the defaults
}

}  // namespace
