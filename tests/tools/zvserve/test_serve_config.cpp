// The config file: the documented example reads as documented, and every kind of mistake is
// refused with a message that names the value at fault (a silently ignored typo would leave a
// fault test testing nothing).

#include <string>

#include <gtest/gtest.h>

#include "config_error.h"
#include "live_config.h"
#include "serve_config.h"
#include "support/temp_dir.h"

namespace {

using zvserve::CdnFaultMode;
using zvserve::ConfigError;
using zvserve::LiveConfig;
using zvserve::ServeConfig;

// These tests feed config text and files to ServeConfig and check either the values read or the
// text of the ConfigError thrown. FromJson takes the text itself, while LoadFile takes a path and
// must also name the file when it fails. The last test wraps a parsed config in LiveConfig and
// checks how a CDN path picks its fault, which depends on the order of the faults and on how often
// each has been used.
TEST(ServeConfig, ExampleConfigReadsAsDocumented) {
  // The path starts from the source folder fixed at build time, so the test does not depend on the
  // working directory.
  const ServeConfig config =
      ServeConfig::LoadFile(std::filesystem::path(ZV_SOURCE_DIR) / "tools/zvserve/examples/zvserve.json");
  EXPECT_EQ(config.maintenance.errorCode, 1);
  EXPECT_FALSE(config.maintenance.title.empty());
  EXPECT_EQ(config.update.version, "1.0.0");
  ASSERT_TRUE(config.update.resVersion);
  EXPECT_FALSE(config.update.urls);  // the server's own CDN
  // Flags keep the JSON type they were written with: force_update is the text "1" here, and
  // down_merge is the number 1.
  EXPECT_EQ(config.update.flags.at("force_update"), "1");
  EXPECT_EQ(config.update.flags.at("down_merge"), 1);
  ASSERT_EQ(config.cdnFaults.size(), 1u);
  EXPECT_EQ(config.cdnFaults[0].mode, CdnFaultMode::Status);
  EXPECT_EQ(config.cdnFaults[0].times, 1);
}

TEST(ServeConfig, EmptyObjectGivesAWorkingDefault) {
  const ServeConfig config = ServeConfig::FromJson("{}");
  EXPECT_EQ(config.maintenance.errorCode, 1);  // no notice: start-up goes straight on
  EXPECT_EQ(config.update.errorCode, 0);
  EXPECT_EQ(config.update.status, 200);
  EXPECT_TRUE(config.cdnFaults.empty());
}

TEST(ServeConfig, MistakesAreRefusedWithTheirName) {
  struct Case {
    const char* json;
    const char* named;  // a text the message must contain
  };
  // Each case holds one mistake: broken JSON, an unknown key, a wrong type, a value out of range
  // or a missing key. The message must give the full path of the value, with list positions
  // counted from 0: in the case with two faults the first is valid, so the error must point at
  // cdn.faults[1].mode. A delay of 600001 is just one above a round 600000.
  const Case cases[] = {
      {"{", "not JSON"},
      {"[]", "top level"},
      {R"({"maintainance": {}})", "maintainance"},
      {R"({"maintenance": {"fault": "not_json"}})", "maintenance.fault"},
      {R"({"maintenance": {"error_code": "1"}})", "maintenance.error_code"},
      {R"({"maintenance": {"status": 99}})", "maintenance.status"},
      {R"({"update": {"delay_ms": 600001}})", "update.delay_ms"},
      {R"({"update": {"urls": ["http://a", 3]}})", "update.urls"},
      {R"({"update": {"force_update": true}})", "update.force_update"},
      {R"({"update": {"apk_url": "x"}})", "update.apk_url"},
      {R"({"telemetry": {"code": 1.5}})", "telemetry.code"},
      {R"({"cdn": {"faults": {}}})", "cdn.faults"},
      {R"({"cdn": {"faults": [{"mode": "status"}]}})", "cdn.faults[0].path"},
      {R"({"cdn": {"faults": [{"path": "*", "mode": "status"}, {"path": "*", "mode": "explode"}]}})",
       "cdn.faults[1].mode"},
      {R"({"cdn": {"faults": [{"path": "*", "mode": "truncate", "bytes": -1}]}})", "cdn.faults[0].bytes"},
      {R"({"cdn": {"faults": [{"path": "*", "mode": "stall", "stall_ms": 3600000}]}})", "cdn.faults[0].stall_ms"},
  };
  for (const Case& c : cases) {
    try {
      ServeConfig::FromJson(c.json);
      // Reaching this line means nothing was thrown. The failure is recorded without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << c.json << " -> " << error.what();
    }
  }
}

TEST(ServeConfig, UnreadableFileNamesTheFile) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir / "bad.json", R"({"update": {"fault": "nope"}})");
  // The first file does not exist. The second can be read and is valid JSON but has an unknown
  // fault name, so the file must be named for errors in the values as well.
  for (const auto& file : {dir / "missing.json", dir / "bad.json"}) {
    try {
      ServeConfig::LoadFile(file);
      ADD_FAILURE() << "accepted " << file;
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
  }
}

TEST(LiveConfig, FaultPatternsAndUseCounts) {
  EXPECT_TRUE(LiveConfig::PatternMatches("*.zip", "a/b/c.zip"));  // "*" crosses folders
  EXPECT_TRUE(LiveConfig::PatternMatches("res_bundle_data.dat", "res_bundle_data.dat"));
  // A pattern has to match the whole path, so a plain file name does not match the same name in a
  // subfolder.
  EXPECT_FALSE(LiveConfig::PatternMatches("res_bundle_data.dat", "sub/res_bundle_data.dat"));
  // The end of the path counts too: text left over after ".zip" means no match.
  EXPECT_FALSE(LiveConfig::PatternMatches("*.zip", "a.zip.md5"));

  // Two uses of the first fault, then the catch-all behind it.
  const LiveConfig live(ServeConfig::FromJson(R"({"cdn": {"faults": [
      {"path": "*.dat", "mode": "status", "status": 503, "times": 2},
      {"path": "*", "mode": "status", "status": 404}]}})"));
  // Gives the status of the chosen fault, or 0 when none applies. Each call can use up one of the
  // fault's times, even though live is const, so the order of the calls below matters.
  const auto statusOf = [&](const char* path) {
    const zvserve::CdnFault* fault = live.TakeCdnFault(path);
    return fault ? fault->status : 0;
  };
  // "x.txt" does not match "*.dat" and falls to the catch-all, which leaves the first fault with 2
  // uses. The next two calls for "a.dat" take those, and the third finds them spent and moves on
  // to the 404. The catch-all has no times and answers more than once.
  EXPECT_EQ(statusOf("x.txt"), 404);  // does not use up the first fault
  EXPECT_EQ(statusOf("a.dat"), 503);
  EXPECT_EQ(statusOf("a.dat"), 503);
  EXPECT_EQ(statusOf("a.dat"), 404);
}

}  // namespace
