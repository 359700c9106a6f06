// The demo's slot screen as the console shows it: the board from the machine template, the spin,
// the big-win window's phases with their particles, and the volumes of the music and effect
// channels taken from the stored settings of an earlier run over the same data directory.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Play(const fs::path& data) {
  return zvtest::RunPlayer(ZVSHELL_PATH,
                           "--package " + std::string(EXAMPLE_PACKAGE) + " --data " + data.string() + " --frames 80")
      .output;
}

TEST(SlotScreenTest, ASpinAndItsWinWindowWithTheStoredVolumes) {
  zvtest::TempDir dir;
  const std::string first = Play(dir / "data");
  const char* inOrder[] = {
      "demo: slot board main: 3 of 3 reels filled, 3 symbols, symbol step 100, top at y 200",
      "demo: slot music slot_bgm.wav on channel 0 at volume 0.60",
      "demo: spin: reel_spin.wav on channel 1 at volume 0.90",
      "demo: big win (Demo/Slots/BigWinPopup pop-up, 1.2 s): big_win.wav on channel 2",
      "demo: big win window opened: 2500 coins",
      "demo: big win animation open completed, particles open false idle true close false",
      "demo: big win window closed",
      "demo: big win animation close completed, particles open false idle false close true",
  };
  std::size_t at = 0;
  for (const char* line : inOrder) {
    const std::size_t found = first.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << first;
    at = found;
  }
  // The win rolls up on the window's label (the UI toolkit's rolling number).
  EXPECT_NE(first.find("demo: big win coins rolled up to 2,500"), std::string::npos) << first;

  // The player changes the volumes between runs; the next run plays at them.
  const fs::path settings = dir / "data" / "stored_settings.json";
  nlohmann::json stored = nlohmann::json::parse(std::ifstream(settings));
  EXPECT_NEAR(stored["BgmVal"].get<double>(), 0.6, 1e-6);
  stored["BgmVal"] = 0.25;
  stored["SoundVal"] = 0.5;
  std::ofstream(settings) << stored.dump();
  const std::string second = Play(dir / "data");
  EXPECT_NE(second.find("demo: slot music slot_bgm.wav on channel 0 at volume 0.25"), std::string::npos) << second;
  EXPECT_NE(second.find("demo: spin: reel_spin.wav on channel 1 at volume 0.50"), std::string::npos) << second;
}

}  // namespace
