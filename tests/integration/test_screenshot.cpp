// The player's --screenshot: the demo's screen as a PNG at exit, and the refusal of a path the
// picture cannot be written to.

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test starts the player as a separate process and judges it from outside, by exit code,
// captured output and the files it leaves. The command line built here puts the data directory
// inside the test's own temporary directory, so no test sees another's files.
std::string Args(const fs::path& data, const std::string& extra) {
  return "--package " + std::string(EXAMPLE_PACKAGE) + " --data " + data.string() + " " + extra;
}

TEST(ScreenshotTest, WritesTheDemoScreenAsAPngOfTheScreenSize) {
  zvtest::TempDir dir;
  const fs::path shot = dir / "shot.png";
  const auto run =
      zvtest::RunPlayer(ZVSHELL_PATH, Args(dir / "data", "--frames 30 --screen 640x360 --screenshot " + shot.string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(fs::exists(shot));
  int w = 0, h = 0, n = 0;
  // The final 3 makes stb_image deliver three bytes per pixel whatever the file stores, so pixel i
  // starts at byte i * 3; n only reports the file's own channel count.
  stbi_uc* pixels = stbi_load(shot.c_str(), &w, &h, &n, 3);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  std::set<int> colours;
  // Packs red, green and blue into one integer, so (255, 128, 0) becomes 0xFF8000 and the set's
  // size is the number of distinct colours.
  for (int i = 0; i < w * h; ++i) colours.insert((pixels[i * 3] << 16) | (pixels[i * 3 + 1] << 8) | pixels[i * 3 + 2]);
  stbi_image_free(pixels);
  EXPECT_GE(colours.size(), 2u) << "the screenshot is all one colour";
}

TEST(ScreenshotTest, RefusesAPathItCannotWriteBeforeRunning) {
  zvtest::TempDir dir;
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {dir / "missing" / "shot.png", "does not exist"},
      {dir.path(), "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto run = zvtest::RunPlayer(ZVSHELL_PATH, Args(dir / "data", "--frames 3 --screenshot " + c.path.string()));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("zvshell: --screenshot: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // Both cases share this data directory, so one check after the loop covers both runs.
  EXPECT_FALSE(fs::exists(dir / "data" / "Log"));  // nothing ran
}

}  // namespace
