// The player answering notice dialogs: --answer presses the dialog's matching button in the
// order the dialogs open; without an answer (and without a terminal) the dialog stays open and
// the run goes on.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using zvtest::LineOf;
using zvtest::PlayerRun;

PlayerRun Player(const std::string& arguments) { return zvtest::RunPlayer(ZVSHELL_PATH, arguments); }

class DialogAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(EXAMPLE_PACKAGE, package(), fs::copy_options::recursive);
    zvtest::WriteFile(package() / "config.txt", "{\"Channel\": 5}");  // "Error(1): Load Config Fail!"
  }
  PlayerRun Run(const std::string& extra) {
    // The start-up's detail lines tell how far it got.
    return Player("--package " + package().string() + " --data " + (m_dir / "data").string() + " --log-level debug " +
                  extra);
  }
  fs::path package() const { return m_dir / "package"; }
  zvtest::TempDir m_dir;
};

TEST_F(DialogAnswersTest, ConfirmPressesTheConfigDialogsButtonWhichQuitsTheRun) {
  // Far more frames than the start-up needs: only the dialog's quit button ends the run early.
  const PlayerRun run = Run("--answer confirm --frames 300");
  EXPECT_NE(run.output.find("| Error(1): Load Config Fail!"), std::string::npos) << run.output;
  EXPECT_NE(
      run.output.find("zvshell: answering the dialog \"Error(1): Load Config Fail!\" with confirm (button confirm2)"),
      std::string::npos)
      << run.output;
  // The quit came on the frame after the dialog: the start-up never got to its update check.
  EXPECT_EQ(run.output.find("进入更新 InitUpdate()"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Error(1002)"), std::string::npos) << run.output;
  EXPECT_EQ(run.exitCode, 2);  // the broken config.txt is still reported at the end
  const auto last = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
  EXPECT_EQ(last.rfind("zvshell: config.txt of the package cannot be used", 0), 0u) << last;
}

TEST_F(DialogAnswersTest, WithoutAFittingAnswerTheDialogStaysOpenAndTheRunGoesOn) {
  struct Case {
    const char* arguments;
    const char* note;
  };
  for (const Case& c :
       {Case{"", nullptr}, Case{"--answer cancel", "zvshell: --answer cancel fits no button of the dialog"}}) {
    SCOPED_TRACE(c.arguments);
    const PlayerRun run = Run(std::string(c.arguments) + " --frames 90");
    EXPECT_NE(run.output.find("| Error(1): Load Config Fail!"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("zvshell: answering the dialog"), std::string::npos) << run.output;
    if (c.note != nullptr) {
      EXPECT_NE(run.output.find(c.note), std::string::npos) << run.output;
    }
    // Start-up went on with the defaults to the version check, whose failure (no update server
    // for the built-in address) opens the next dialog, now as the packaged panel.
    EXPECT_NE(run.output.find("进入更新 InitUpdate()"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("| Error(1002): Network connection failed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("LoadAsset, path=Prefabs/Update, assetname=AbnormalPanel"), std::string::npos);
    EXPECT_EQ(run.exitCode, 2);
  }
}

TEST_F(DialogAnswersTest, AnUnknownAnswerIsRefused) {
  const PlayerRun run = Run("--answer maybe --frames 1");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("--answer"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Load Config Fail"), std::string::npos);
}

}  // namespace
