// The demo lobby's toolkit parts, run by the player at three screen sizes.

#include <string>

#include <gtest/gtest.h>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace {

// Plays the example package for 90 frames at each screen size, with a data directory of its own,
// and judges the run by its exit code and printed lines.
TEST(DemoLobbyTest, LobbyFitsEachScreenAndRunsItsWidgets) {
  struct Case {
    const char* screen;
    const char* frame;
  };
  // The expected frame is the largest 16:9 area that fits: at 2340x1080 the height limits it (1080
  // * 16 / 9 = 1920), at 1024x768 the width (1024 * 9 / 16 = 576).
  for (const Case& c : {Case{"1920x1080", "demo: screen 1920x1080, 16:9 frame 1920x1080"},
                        Case{"2340x1080", "demo: screen 2340x1080, 16:9 frame 1920x1080"},
                        Case{"1024x768", "demo: screen 1024x768, 16:9 frame 1024x576"}}) {
    SCOPED_TRACE(c.screen);
    zvtest::TempDir dir;
    const zvtest::PlayerRun run =
        zvtest::RunPlayer(ZVSHELL_PATH, "--package " + std::string(EXAMPLE_PACKAGE) + " --data " +
                                            (dir / "data").string() + " --frames 90 --screen " + c.screen);
    // A failed run ends the whole test here, so later sizes are not tried.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Lines may come in any order.
    for (const char* line : {c.frame, "demo: 1000 rooms listed with 4 row objects", "demo: coins passed 1M",
                             "demo: coins rolled to 1,234,567 (1.2M)", "demo: the prize wheel stopped on slot 3",
                             "demo: tutorial mask shown over PlayButton", "demo: PlayButton clicked"})
      EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.output.find("GuideHighlightMask is null"), std::string::npos);
    EXPECT_EQ(run.output.find("SrollView"), std::string::npos);
  }
}

}  // namespace
