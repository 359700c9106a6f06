// The telemetry client against the in-process local servers: what each report carries, how the
// answers are judged, the crash-log cap, reports from worker threads and the log upload.

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "crypto/zv_util.h"
#include "diag/log.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/application.h"
#include "engine/runtime/device.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/secure_store.h"
#include "engine/web/http_client.h"
#include "local_server.h"
#include "platform/web_post.h"
#include "shell/luahost/lua_fixture.h"
#include "shell/shell_fixture.h"

namespace {

using nlohmann::json;
using ZvFramework::AppConst;
using ZvFramework::WebPost;

// Identifier that SetUp installs in the engine, so tests can compare unique_id, deviceid and, off
// Android, device_id with a known value.
constexpr const char* DEVICE_UID = "0123456789abcdef0123456789abcdef";

// Gives each test a local server of its own and a freshly reset client pointed at it. The server
// writes what it receives to a JSON-lines file, and the assertions read that file back, so they
// judge what arrived rather than what the client meant to send. Completions need frames, so a test
// that waits has to go through PumpUntil or Drain instead of sleeping.
class WebPostTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    WebPost::ResetForTests();
    AppConst::Environment = "DEV";
    engine::Device::SetModel("Pixel Test");
    engine::Device::SetOperatingSystem("Android OS 13 / API-33");
    engine::Device::SetUniqueIdentifier(DEVICE_UID);
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    StartServer();
    // The client takes its root address on first use and then keeps it, so the reset above and
    // this assignment must both come before the first web() call at the end of SetUp.
    AppConst::WebIp = server->BaseUrl();
    // Work queued for the main thread is counted by the dispatcher's PendingCount, which Drain
    // waits on. The component has to be in the scene before a test steps frames.
    dispatcher = engine::SceneObject::Create("Dispatcher");
    dispatcher->AddComponent<engine::MainThreadDispatcher>();
    // GetCustomDeviceId treats other threads differently from the one named here. A reset gives a
    // fresh client, so tests that reset and then depend on the device id set this again.
    web().MainThreadId = std::this_thread::get_id();
  }
  // The null check covers a SetUp that ended before the server was made. One test stops the server
  // itself, so Stop has to stand a second call here.
  void TearDown() override {
    if (server) server->Stop();
    WebPost::ResetForTests();
    ShellTest::TearDown();
  }

  // The log file lies under the test's own temporary directory, so the report counts start from
  // zero in each test.
  void StartServer() {
    zvserve::ServerOptions options;
    options.telemetryLog = telemetryFile();
    server = std::make_unique<zvserve::LocalServer>(std::move(options));
    server->Start();
  }
  // Swaps the answers of the running server. The port stays the same, so the root address the
  // client already holds remains valid.
  void Configure(const std::string& config) { server->SetConfig(zvserve::ServeConfig::FromJson(config)); }

  static WebPost& web() { return WebPost::Instance(); }
  std::filesystem::path telemetryFile() const { return m_root.path() / "telemetry.jsonl"; }

  // Reads the whole file again on each call, so counts are cumulative over the test and do not
  // restart after a reset of the client. A file that does not exist yet gives an empty list.
  std::vector<json> Reports() const {
    std::vector<json> lines;
    std::ifstream in(telemetryFile());
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(json::parse(line));
    return lines;
  }
  // Keeps the order of the log, so back() is the latest report for that path.
  std::vector<json> ReportsAt(const std::string& path) const {
    std::vector<json> found;
    for (const auto& line : Reports())
      if (line["path"] == path) found.push_back(line);
    return found;
  }

  // Steps frames until `done` holds, at most 10 s of wall clock.
  bool PumpUntil(const std::function<bool()>& done) {
    // The steady clock keeps the limit at ten seconds even if the system time is changed. The
    // condition is tested before the limit, so one that already holds returns true without
    // stepping a frame.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      StepFrames(1);
    }
    return true;
  }
  // Steps frames until no request of the client is outstanding.
  bool Drain() {
    // Both counts must be zero in the same check: a request can have finished while its completion
    // still waits in the dispatcher's queue.
    return PumpUntil(
        [] { return engine::HttpClient::ActiveCount() == 0 && engine::MainThreadDispatcher::PendingCount() == 0; });
  }

  std::unique_ptr<zvserve::LocalServer> server;
  engine::SceneObject* dispatcher = nullptr;
};

// One completion, recorded with the thread it ran on.
struct Outcome {
  // A count and not a flag, so a second completion makes the comparisons with 1 fail.
  int calls = 0;
  bool value = false;
  std::thread::id thread;
  // The callback holds a pointer to this object, so the Outcome must stay in place and outlive the
  // request. Tests therefore wait for the completion before leaving the scope.
  WebPost::Callback Callback() {
    return [this](bool ok) {
      ++calls;
      value = ok;
      thread = std::this_thread::get_id();
    };
  }
};

// Works on ordered_json because it keeps the keys in the order of the text. Plain nlohmann::json
// sorts them, which would hide a change in the order sent.
std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST_F(WebPostTest, LoadingReportCarriesTheCommonBlockInOrderWithARisingCount) {
  web().AccountId = "";
  Outcome first, second;
  // Taken just before the reports and again after both complete. The two readings bracket the
  // millisecond stamp that the client puts into timestame.
  const auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Both reports are started before a frame is stepped, so they can be under way together.
  web().GameDotLoading(7, "loading step seven", first.Callback());
  web().GameDotLoading(8, "step eight", second.Callback());
  ASSERT_TRUE(PumpUntil([&] { return first.calls == 1 && second.calls == 1; }));
  const auto after =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  EXPECT_TRUE(first.value);
  EXPECT_TRUE(second.value);
  EXPECT_EQ(first.thread, std::this_thread::get_id());

  const auto reports = ReportsAt("/log/store");
  ASSERT_EQ(reports.size(), 2u);
  // Arrival order of the two requests is not fixed, so they are looked up by step instead of by
  // position in the log.
  std::map<int, nlohmann::ordered_json> bySteps;
  for (const auto& report : reports) {
    EXPECT_EQ(report["fields"]["cmd"], "loading");
    // The param field is itself JSON text inside a form field, hence the second parse. Parsing to
    // ordered_json keeps the order for the check below.
    const auto param = nlohmann::ordered_json::parse(report["fields"]["param"].get<std::string>());
    bySteps[param["step"].get<int>()] = param;
  }
  const auto& param = bySteps.at(7);
  EXPECT_EQ(Keys(param),
            (std::vector<std::string>{"channel_id", "channel", "platform_name", "system_info", "device_name",
                                      "unique_id", "account_id", "device_id", "timestame", "count", "step", "msg"}));
  EXPECT_EQ(param["channel_id"], AppConst::ChannelCode);
  EXPECT_EQ(param["channel"], AppConst::ZvSubChannel);
  EXPECT_EQ(param["platform_name"], "LinuxPlayer");
  EXPECT_EQ(param["system_info"], "Android OS 13 / API-33");
  EXPECT_EQ(param["device_name"], "Pixel Test");
  EXPECT_EQ(param["unique_id"], DEVICE_UID);
  EXPECT_EQ(param["account_id"], "");
  EXPECT_EQ(param["device_id"], DEVICE_UID);  // off Android the engine's identifier
  EXPECT_EQ(param["msg"], "loading step seven");
  // The stamp travels as a string, not as a JSON number, and has to be converted before comparing.
  ASSERT_TRUE(param["timestame"].is_string());
  const long long stamp = std::stoll(param["timestame"].get<std::string>());
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(param["count"], 0);
  EXPECT_EQ(bySteps.at(8)["count"], 1);
  // The counter holds the next number to hand out: the two reports carried 0 and 1, so it now
  // stands at 2.
  EXPECT_EQ(web().count, 2);
}

TEST_F(WebPostTest, DotsAndCashUseTheirStepsAndCrashLogsTheirPath) {
  web().AccountId = "acc-42";
  web().PostDot("a dot");
  web().PostCash("cash");
  Outcome crash;
  web().GameDotCashLog("NullReference at Foo()", crash.Callback());
  ASSERT_TRUE(PumpUntil([&] { return crash.calls == 1; }));
  // PostDot and PostCash are called without a callback, so the crash log's completion says nothing
  // about them. Drain waits until they have finished too.
  ASSERT_TRUE(Drain());
  EXPECT_TRUE(crash.value);

  std::map<int, std::string> steps;
  for (const auto& report : ReportsAt("/log/store")) {
    const auto param = json::parse(report["fields"]["param"].get<std::string>());
    steps[param["step"].get<int>()] = param["msg"];
    EXPECT_EQ(param["account_id"], "acc-42");
  }
  // PostDot files its text under step 200 and PostCash under step 210, both with the loading
  // command's path.
  EXPECT_EQ(steps, (std::map<int, std::string>{{200, "a dot"}, {210, "cash"}}));

  const auto crashes = ReportsAt("/log/crash");
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(crashes[0]["fields"]["cmd"], "crash_log");
  const auto param = nlohmann::ordered_json::parse(crashes[0]["fields"]["param"].get<std::string>());
  // The crash text comes after the common block, so log must be the last key.
  EXPECT_EQ(Keys(param).back(), "log");
  EXPECT_EQ(param["log"], "NullReference at Foo()");
  EXPECT_EQ(param["account_id"], "acc-42");
}

TEST_F(WebPostTest, AtMostAHundredCrashLogsPerRunAndTheRestNeverComplete) {
  // Plain integers are enough, because the completions run on the main thread while this test
  // steps frames.
  int successes = 0, calls = 0;
  for (int i = 0; i < 100; ++i)
    web().GameDotCashLog("crash " + std::to_string(i), [&](bool ok) {
      ++calls;
      successes += ok ? 1 : 0;
    });
  bool extraCalled = false;
  // Indexes 0 to 99 use up the cap, so this is the 101st call. Past the cap the callback is
  // dropped, unlike with reporting switched off, where it is called with false.
  web().GameDotCashLog("crash 100", [&](bool) { extraCalled = true; });
  ASSERT_TRUE(PumpUntil([&] { return calls == 100; }));
  ASSERT_TRUE(Drain());
  // A few more frames give a late callback of the refused report the chance to show itself before
  // the checks.
  StepFrames(3);
  EXPECT_EQ(successes, 100);
  EXPECT_FALSE(extraCalled);
  EXPECT_EQ(web().ErrorCount, 100);
  const auto crashes = ReportsAt("/log/crash");
  EXPECT_EQ(crashes.size(), 100u);
  // The param is searched as raw JSON text, so the closing quote in the pattern marks the end of
  // the log value.
  for (const auto& report : crashes)
    EXPECT_EQ(report["fields"]["param"].get<std::string>().find("crash 100\""), std::string::npos);
}

TEST_F(WebPostTest, ReportingSwitchedOffSendsNothingAndCompletesFalse) {
  AppConst::isGameDotEnable = false;
  // Three entry points that take a callback are covered. Each must call it once with false, so
  // that a caller waiting for the answer is not left hanging.
  Outcome loading, crash, common;
  web().GameDotLoading(5, "x", loading.Callback());
  web().GameDotCashLog("x", crash.Callback());
  web().CommonPost(web().RootUrl + "/log/store", "loading", "{}", common.Callback());
  web().PostDot("x");
  web().PostCash("x");
  ASSERT_TRUE(Drain());
  for (const Outcome* o : {&loading, &crash, &common}) {
    EXPECT_EQ(o->calls, 1);
    EXPECT_FALSE(o->value);
  }
  EXPECT_EQ(web().ErrorCount, 0);  // a crash log that was not sent does not use up the cap
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WebPostTest, BadAnswersAndADownServerCompleteFalseWithTheirLogLine) {
  struct Case {
    const char* config;
    const char* logLine;
  };
  const Case cases[] = {
      {R"({"telemetry": {"fault": "not-json"}})", "parse error"},
      {R"({"telemetry": {"fault": "missing-keys"}})", "parse json errorloading"},
      {R"({"telemetry": {"code": 3}})", "打点失败: code = 3; cmd = loading;"},
      {R"({"telemetry": {"status": 500}})", "/log/store, HTTP 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    Configure(c.config);
    zvtest::LogCapture log;
    Outcome outcome;
    EXPECT_NO_THROW(web().GameDotLoading(9, "m", outcome.Callback()));
    ASSERT_TRUE(PumpUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.value);
    EXPECT_TRUE(log.Contains(c.logLine));
  }

  // Nobody listening any more.
  server->Stop();
  zvtest::LogCapture log;
  Outcome outcome, upload;
  EXPECT_NO_THROW(web().GameDotLoading(9, "m", outcome.Callback()));
  EXPECT_NO_THROW(web().UploadFile(web().RootUrl + "/log/upload", "upload_log", "{}", {1, 2, 3}, upload.Callback()));
  ASSERT_TRUE(PumpUntil([&] { return outcome.calls == 1 && upload.calls == 1; }));
  EXPECT_FALSE(outcome.value);
  EXPECT_FALSE(upload.value);
  EXPECT_TRUE(log.Contains("gamedot url cannot connect: url = " + web().RootUrl + "/log/store, no answer ("));
}

TEST_F(WebPostTest, UploadJudgesItsOwnAnswer) {
  // The upload words its failures differently from the plain reports: missing keys log 解析失败 here,
  // where a loading report logs "parse json error".
  const std::pair<const char*, const char*> cases[] = {
      {R"({"telemetry": {"fault": "missing-keys"}})", "解析失败"},
      {R"({"telemetry": {"code": 5}})", "打点失败: code = 5; cmd = upload_log"},
  };
  for (const auto& [config, line] : cases) {
    SCOPED_TRACE(config);
    Configure(config);
    zvtest::LogCapture log;
    Outcome outcome;
    web().UploadFile(web().RootUrl + "/log/upload", "upload_log", "{}", {7}, outcome.Callback());
    ASSERT_TRUE(PumpUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.value);
    EXPECT_TRUE(log.Contains(line));
    // The raw answer is logged as well, even when it is judged a failure.
    EXPECT_TRUE(log.Contains("WebPost result {"));
  }
}

TEST_F(WebPostTest, CrashLogFromAWorkerThreadArrivesOnceAndCompletesOnTheMainThread) {
  Outcome outcome;
  std::thread worker([&] { web().GameDotCashLog("worker crash", outcome.Callback()); });
  // Joining before a frame is stepped shows that the call does not wait for the main thread. If it
  // did, this join would block for good, since frames are stepped from here.
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return outcome.calls == 1; }));
  EXPECT_TRUE(outcome.value);
  EXPECT_EQ(outcome.thread, std::this_thread::get_id());

  // The log pipeline's own path: an error logged on a worker thread is reported once.
  AppConst::showAssertDialog = true;
  // Registered before the worker starts, so that its error passes through the handler.
  ZvFramework::LOG::RegLogHander(true, ZvFramework::FileMode::Create);
  std::thread logger([] { engine::Log::Error("worker error 7c1d"); });
  logger.join();
  // The pipeline gives the test no completion to wait for, so the server's log is polled. Each
  // call reads the file afresh.
  auto countOf = [&](const std::string& text) {
    int n = 0;
    for (const auto& report : ReportsAt("/log/crash"))
      if (report["fields"]["param"].get<std::string>().find(text) != std::string::npos) ++n;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return countOf("worker error 7c1d") >= 1; }));
  ASSERT_TRUE(Drain());
  // Waiting stopped at the first matching report, so the drain and these frames leave time for a
  // duplicate to appear before the exact counts.
  StepFrames(3);
  EXPECT_EQ(countOf("worker error 7c1d"), 1);
  EXPECT_EQ(countOf("worker crash"), 1);
}

TEST_F(WebPostTest, LogUploadSendsTheWholeFileAsAFilePartAndLoggingGoesOn) {
  AppConst::isGameDotEnable = false;  // the upload does not look at the switch
  ZvFramework::LOG::RegLogHander(true, ZvFramework::FileMode::Create);
  engine::Log::Info("first line before upload");
  engine::Log::Warning("second line before upload");
  const std::string path = ZvFramework::LOG::GetLogFilePath();
  ASSERT_FALSE(path.empty());

  web().AccountId = "acc-up";
  Outcome outcome;
  web().GameDotUploadLogFile(outcome.Callback());
  // What the file held when it was read.
  std::string sent;
  {
    // Read before any frame is stepped, because lines logged later would change the size and the
    // md5 compared below.
    std::ifstream in(path, std::ios::binary);
    sent.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_TRUE(PumpUntil([&] { return outcome.calls == 1; }));
  EXPECT_TRUE(outcome.value);

  const auto uploads = ReportsAt("/log/upload");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["fields"]["cmd"], "upload_log");
  const auto param = nlohmann::ordered_json::parse(uploads[0]["fields"]["param"].get<std::string>());
  // An upload carries a shorter block than a report: no channel, platform or system fields, and no
  // step or msg.
  EXPECT_EQ(Keys(param), (std::vector<std::string>{"unique_id", "account_id", "device_id", "timestame", "count"}));
  EXPECT_EQ(param["account_id"], "acc-up");
  ASSERT_EQ(uploads[0]["files"].size(), 1u);
  const auto& file = uploads[0]["files"][0];
  EXPECT_EQ(file["name"], "data");
  EXPECT_EQ(file["filename"], "data.dat");
  EXPECT_EQ(file["content_type"], "application/octet-stream");
  // The test calls no FlushLog before the upload, so finding the line also shows that it had
  // reached the file by the time the upload call returned.
  EXPECT_NE(sent.find("first line before upload"), std::string::npos);
  // Size and md5 together show that the part holds the file's bytes unchanged and complete.
  EXPECT_EQ(file["size"], sent.size());
  EXPECT_EQ(file["md5"], ZvFramework::ZVUtil::md5(sent));

  // The log was reopened for appending: old lines stay, new ones are written.
  engine::Log::Info("line after upload");
  // Flushed first, since the new line could otherwise still be in a buffer when the file is read.
  ZvFramework::LOG::FlushLog();
  std::ifstream in(path, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(after.find("first line before upload"), std::string::npos);
  EXPECT_NE(after.find("line after upload"), std::string::npos);
}

TEST_F(WebPostTest, EmptyLogFileSendsNothingAndReportsFalse) {
  ZvFramework::LOG::RegLogHander(true, ZvFramework::FileMode::Create);
  // Makes sure of the premise: registering with FileMode::Create leaves an empty file without any
  // header line.
  ASSERT_EQ(std::filesystem::file_size(ZvFramework::LOG::GetLogFilePath()), 0u);
  Outcome outcome;
  web().GameDotUploadLogFile(outcome.Callback());
  ASSERT_TRUE(Drain());
  // Drain looks at outstanding work and not at this outcome, so the single completion is checked
  // separately.
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.value);
  EXPECT_TRUE(ReportsAt("/log/upload").empty());
}

TEST_F(WebPostTest, ServerEventsCarryAStableGroupAndAreOffForBareHosts) {
  AppConst::Channel = "";
  // The sub-channel is looked up by Channel. The empty channel of the first event has no entry, so
  // the key is left out, while "chanA" gives "subA" in the second.
  AppConst::customSubChannelDict = {{"chanA", "subA"}};
  web().SendServerEvent("1");
  AppConst::Channel = "chanA";
  web().SendServerEvent("2");
  ASSERT_TRUE(Drain());
  const auto events = ReportsAt("/upEventFlow");
  ASSERT_EQ(events.size(), 2u);
  std::map<std::string, json> byType;
  for (const auto& e : events) {
    // This endpoint's form field is named params, while the other reports use param.
    const auto event = json::parse(e["fields"]["params"].get<std::string>());
    byType[event["event_type"]] = event;
  }
  const json& first = byType.at("1");
  // The pattern is that of a version 4 UUID in lower case: the third group starts with 4 and the
  // fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(first["group_id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(first["group_id"], byType.at("2")["group_id"]);
  // The group is kept in the secure store under this key, which is what lets later events use the
  // same one.
  EXPECT_EQ(engine::SecureStore::GetString("KEY_SERVER_EVENT_GROUP_ID"), first["group_id"]);
  EXPECT_EQ(first["deviceid"], DEVICE_UID);
  const long long seconds = std::stoll(first["event_time"].get<std::string>());
  // event_time is in whole seconds, unlike the milliseconds of timestame. A minute of tolerance
  // absorbs a slow run.
  EXPECT_NEAR(static_cast<double>(seconds),
              static_cast<double>(
                  std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                      .count()),
              60.0);
  EXPECT_FALSE(first.contains("sub_channel"));
  EXPECT_EQ(byType.at("2")["sub_channel"], "subA");

  // A bare host with a port: the root is built from both, and server events are off.
  WebPost::ResetForTests();
  AppConst::WebIp = "127.0.0.1";
  AppConst::WebPort = std::to_string(server->Port());
  EXPECT_FALSE(web().InitSuccess);  // loopback counts as not configured: retried on every use
  EXPECT_EQ(web().RootUrl, server->BaseUrl());
  // The root just checked leads to the running server, so the missing event shows that the client
  // held it back and not that the connection failed.
  web().SendServerEvent("3");
  ASSERT_TRUE(Drain());
  EXPECT_EQ(ReportsAt("/upEventFlow").size(), 2u);

  // Once the configured address arrives, events go out although the first use saw a bare host.
  AppConst::WebIp = server->BaseUrl();
  // Instance tries its set-up again as long as InitSuccess is false, so no reset is needed for the
  // new address to be taken.
  EXPECT_TRUE(web().InitSuccess);
  web().SendServerEvent("4");
  ASSERT_TRUE(Drain());
  EXPECT_EQ(ReportsAt("/upEventFlow").size(), 3u);
}

TEST_F(WebPostTest, InitBuildsTheRootFromABareHostAndKeepsAFullAddress) {
  struct Case {
    const char* ip;
    const char* port;
    const char* root;
    bool success;
  };
  // A bare host is joined with its port. A full address is kept as it is and its port setting
  // ignored, so 443 does not appear in the root. Loopback gets a root too, but does not count as
  // set up.
  const Case cases[] = {
      {"10.1.2.3", "8080", "http://10.1.2.3:8080", true},
      {"https://dot.example.test", "443", "https://dot.example.test", true},
      {"127.0.0.1", "80", "http://127.0.0.1:80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    WebPost::ResetForTests();
    AppConst::WebIp = c.ip;
    AppConst::WebPort = c.port;
    WebPost& w = WebPost::Instance();
    EXPECT_EQ(w.RootUrl, c.root);
    EXPECT_EQ(w.InitSuccess, c.success);
    // Once set up, later configuration changes are not taken.
    AppConst::WebIp = "http://other.test";
    // The first two cases keep their root. The loopback case was not a success, so this use sets
    // the client up again and takes the new address.
    EXPECT_EQ(WebPost::Instance().RootUrl, c.success ? c.root : "http://other.test");
  }
}

TEST_F(WebPostTest, AndroidDeviceIdIsGeneratedOnceAndKeptAcrossRuns) {
  // The platform is switched before the client is reset and used again, since the generated id
  // applies to Android. Elsewhere the engine's identifier is sent.
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  WebPost::ResetForTests();
  web().MainThreadId = std::this_thread::get_id();
  const std::string id = web().GetCustomDeviceId();
  // The id is a run of upper-case hex digits, a dash and a lower-case version 4 UUID.
  EXPECT_TRUE(
      std::regex_match(id, std::regex("[0-9A-F]+-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  EXPECT_EQ(engine::SecureStore::GetString("custom_device_id_key"), id);

  // A new run (fresh client, store read back from its file) keeps the id.
  WebPost::ResetForTests();
  // Going to another key and back makes the store load its file again, so the id compared below
  // comes from disk and not from memory.
  engine::SecureStore::SetKey("another key first");
  engine::SecureStore::SetKey("test store key");
  web().MainThreadId = std::this_thread::get_id();
  EXPECT_EQ(web().GetCustomDeviceId(), id);

  // A worker thread before the main thread asked uses what is cached: nothing yet.
  WebPost::ResetForTests();
  web().MainThreadId = std::this_thread::get_id();
  std::string fromWorker = "unset";
  // The join makes the worker's write to fromWorker visible here. The stored id does exist at this
  // point, so the empty result shows that a worker neither loads it nor generates a new one.
  std::thread worker([&] { fromWorker = web().GetCustomDeviceId(); });
  worker.join();
  EXPECT_EQ(fromWorker, "");
  Outcome outcome;
  web().GameDotLoading(1, "", outcome.Callback());
  ASSERT_TRUE(PumpUntil([&] { return outcome.calls == 1; }));
  const auto param = json::parse(ReportsAt("/log/store").back()["fields"]["param"].get<std::string>());
  // This report was made on the main thread, which loads the stored id, so the worker's earlier
  // empty result did not stick.
  EXPECT_EQ(param["device_id"], id);
  EXPECT_EQ(param["platform_name"], "Android");
}

// The body type the client chose, seen by a server that records the Content-Type of each post
// (the telemetry log keeps only the fields).
TEST_F(WebPostTest, ShortFormsAreUrlEncodedAndLongTextOrFilesMultipart) {
  httplib::Server capture;
  // The handler runs on the server's own threads, so writes to the map are guarded. The reads at
  // the end need no lock because the serving thread has been joined by then.
  std::mutex lock;
  std::map<std::string, std::string> types;
  capture.Post(R"(/(log/\w+|upEventFlow))", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> guard(lock);
    types[request.path] = request.get_header_value("Content-Type");
    response.set_content(R"({"code":0})", "application/json");
  });
  // A short keep-alive keeps idle client connections from holding up the stop and join below.
  capture.set_keep_alive_timeout(1);
  // Bound before the serving thread starts, so the port is known when the client's address is
  // built.
  const int port = capture.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { capture.listen_after_bind(); });

  WebPost::ResetForTests();
  AppConst::WebIp = "http://127.0.0.1:" + std::to_string(port);
  web().MainThreadId = std::this_thread::get_id();
  Outcome crash, upload;
  web().SendServerEvent("1");                                     // one short field
  web().GameDotCashLog(std::string(300, 'x'), crash.Callback());  // a field past 256 characters
  web().UploadFile(web().RootUrl + "/log/upload", "upload_log", "{}", {1, 2}, upload.Callback());
  // Kept in a variable and asserted after the join. A failed ASSERT returns at once, and
  // destroying a thread that is still joinable would end the whole test program. Drain covers the
  // server event, which has no callback.
  const bool done = PumpUntil([&] { return crash.calls == 1 && upload.calls == 1; }) && Drain();
  capture.stop();
  serving.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(crash.value);
  EXPECT_TRUE(upload.value);
  EXPECT_EQ(types["/upEventFlow"], "application/x-www-form-urlencoded");
  // rfind with position 0 tests for a prefix. The exact value cannot be compared because a
  // boundary parameter follows the type.
  EXPECT_EQ(types["/log/crash"].rfind("multipart/form-data", 0), 0u) << types["/log/crash"];
  EXPECT_EQ(types["/log/upload"].rfind("multipart/form-data", 0), 0u) << types["/log/upload"];
}

// The scripts reach the client through WebPost.Instance.
class WebPostLuaTest : public zvtest::LuaShellTest {
 protected:
  // Keeps the same order as WebPostTest: reset the client, set the address, then use the instance
  // for the first time.
  void SetUp() override {
    LuaShellTest::SetUp();
    WebPost::ResetForTests();
    zvserve::ServerOptions options;
    options.telemetryLog = m_root.path() / "telemetry.jsonl";
    server = std::make_unique<zvserve::LocalServer>(std::move(options));
    server->Start();
    AppConst::WebIp = server->BaseUrl();
    WebPost::Instance().MainThreadId = std::this_thread::get_id();
  }
  void TearDown() override {
    server->Stop();
    WebPost::ResetForTests();
    LuaShellTest::TearDown();
  }
  std::unique_ptr<zvserve::LocalServer> server;
};

TEST_F(WebPostLuaTest, ScriptsReportAndReadTheClientsFields) {
  zvtest::LogCapture log;
  // The result starts as "pending", so the wait below can tell a completion that has not run from
  // one that gave false.
  ASSERT_TRUE(Run(R"(
    result = "pending"
    local w = WebPost.Instance
    w.AccountId = "lua-account"
    cash = WebPost.TYPE_LOADING_CASH_DOT
    w:GameDotLoading(WebPost.TYPE_LOADING_COMMON_DOT, "from lua", function(ok) result = tostring(ok) end)
    w:PostDot("dot from lua")
    block = w:GetCommonParams()
  )")) << ::testing::PrintToString(log.Texts());
  // PumpUntil belongs to the other fixture, so the ten-second limit is written out here.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Global<std::string>("result") == "pending" && std::chrono::steady_clock::now() < end) StepFrames(1);
  EXPECT_EQ(Global<std::string>("result"), std::optional<std::string>("true")) << ::testing::PrintToString(log.Texts());
  EXPECT_EQ(Global<int>("cash"), std::optional<int>(210));
  const auto block = json::parse(Global<std::string>("block").value_or("{}"));
  EXPECT_EQ(block["account_id"], "lua-account");
  EXPECT_EQ(block["count"], 2);  // after the two reports
  ASSERT_TRUE(Run("count = WebPost.Instance.count; root = WebPost.Instance.RootUrl"));
  // Building a common block uses up a number even when nothing is sent: the reports took 0 and 1
  // and GetCommonParams took 2, which leaves the counter at 3.
  EXPECT_EQ(Global<int>("count"), std::optional<int>(3));
  EXPECT_EQ(Global<std::string>("root"), std::optional<std::string>(server->BaseUrl()));
}

}  // namespace
