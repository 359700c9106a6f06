// The telemetry server: the four report paths, URL-encoded and multipart, each report one JSON
// line in the log (fields, file part name and size), the configured answers, and whole lines
// under concurrent reports.

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/zv_util.h"
#include "zvserve_fixture.h"

namespace {

using nlohmann::json;

// These tests send reports to the telemetry paths and check two results: the answer the client
// gets and the line the server adds to its log file. LogLines reads that file back as JSON, one
// value for each line, so tests can count reports and look into them. The log is read only after
// the replies have arrived or the sending threads have been joined. The cases cover form and
// multipart bodies, bytes that are not valid text, configured faults and many clients at once.
class Telemetry : public zvtest::ZvServeTest {
 protected:
  // Reads the whole file again on each call. A line that is not valid JSON becomes a discarded
  // value instead of an exception, so it still counts and keeps its position.
  std::vector<json> LogLines() const {
    std::vector<json> lines;
    for (const std::string& line : zvtest::Lines(zvtest::ReadFile(TelemetryLogFile())))
      lines.push_back(json::parse(line, nullptr, false));
    return lines;
  }
};

TEST_F(Telemetry, EveryReportIsAnsweredAndLogged) {
  StartServer();
  auto client = Client();
  const std::string common =
      R"({"channel_id":"ZV001","device_id":"67C8A1B2-0f4e","count":1,"step":200,"msg":"访问UpdateUrl"})";
  const std::string crashLog(1000, 'x');  // longer than 256: the client sends multipart
  const std::string logFile = "line one\nline two\n" + std::string(5000, 'z');

  const auto store = client.Post("/log/store", httplib::Params{{"cmd", "loading"}, {"param", common}});
  const auto crash = client.Post(
      "/log/crash", httplib::MultipartFormDataItems{{"cmd", "crash_log", "", ""}, {"param", crashLog, "", ""}});
  const auto upload = client.Post(
      "/log/upload", httplib::MultipartFormDataItems{{"cmd", "upload_log", "", ""},
                                                     {"param", R"({"count":2})", "", ""},
                                                     {"data", logFile, "data.dat", "application/octet-stream"}});
  const auto event = client.Post("/upEventFlow", httplib::Params{{"params", R"({"event_type":"1"})"}});
  // The loop goes over pointers because an httplib::Result can be moved but not copied, and a
  // braced list would have to copy it.
  for (const auto* result : {&store, &crash, &upload, &event}) {
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->status, 200);
    EXPECT_EQ(json::parse((*result)->body, nullptr, false), json::parse(R"({"code":0})"));
  }

  const std::vector<json> lines = LogLines();
  // One client sends the reports one after another, so the lines stand in the order of sending and
  // can be checked by index.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].at("path"), "/log/store");
  EXPECT_EQ(lines[0].at("fields"), json({{"cmd", "loading"}, {"param", common}}));
  EXPECT_EQ(lines[0].at("files"), json::array());
  EXPECT_EQ(lines[1].at("path"), "/log/crash");
  EXPECT_EQ(lines[1].at("fields").at("param"), crashLog);
  EXPECT_EQ(lines[2].at("path"), "/log/upload");
  // The data part has a file name, so it belongs under files and must not appear among the fields.
  EXPECT_EQ(lines[2].at("fields"), json({{"cmd", "upload_log"}, {"param", R"({"count":2})"}}));
  ASSERT_EQ(lines[2].at("files").size(), 1u);
  const json& part = lines[2]["files"][0];
  EXPECT_EQ(part.at("name"), "data");
  EXPECT_EQ(part.at("filename"), "data.dat");
  EXPECT_EQ(part.at("content_type"), "application/octet-stream");
  // The expected size is 18 + 5000 = 5018 bytes, newlines included. Size and MD5 together show
  // that the upload arrived whole.
  EXPECT_EQ(part.at("size"), logFile.size());
  EXPECT_EQ(part.at("md5"), ZvFramework::ZVUtil::md5(logFile));
  EXPECT_EQ(lines[3].at("path"), "/upEventFlow");
  EXPECT_EQ(lines[3].at("fields").at("params"), R"({"event_type":"1"})");
  for (const json& line : lines) EXPECT_TRUE(line.at("time").get<std::string>().ends_with("Z"));
}

TEST_F(Telemetry, LinesStayValidForAnyBytesAndAreAppended) {
  // The line is there before the server starts, so it is lost if the log is opened in a way that
  // empties it. Its newline lets the next report begin on a line of its own.
  zvtest::WriteFile(TelemetryLogFile(), R"({"path":"/log/store","earlier":true})"
                                        "\n");
  StartServer();
  auto client = Client();
  const auto result =
      client.Post("/log/store", httplib::Params{{"cmd", "loading"}, {"param", std::string("bad \xff\xfe bytes")}});
  ASSERT_TRUE(result);
  const std::vector<json> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].at("earlier"));
  ASSERT_FALSE(lines[1].is_discarded());
  EXPECT_EQ(lines[1].at("fields").at("cmd"), "loading");
}

TEST_F(Telemetry, ConfiguredAnswersStillLogTheReport) {
  struct Case {
    const char* telemetry;
    int status;
    const char* body;
  };
  // A null body means that only the status is checked.
  const Case cases[] = {
      {R"({"code": 7})", 200, R"({"code":7})"},
      {R"({"fault": "missing-keys"})", 200, "{}"},
      {R"({"status": 500})", 500, nullptr},
  };
  StartServer();
  // Counts what was sent, to be compared with the log at the end: a report must be logged even
  // when its answer is an error or is broken.
  std::size_t reports = 0;
  for (const Case& c : cases) {
    PostConfig(std::string(R"({"telemetry": )") + c.telemetry + "}");
    const auto result = Client().Post("/log/crash", httplib::Params{{"cmd", "crash_log"}, {"param", "{}"}});
    ++reports;
    ASSERT_TRUE(result) << c.telemetry;
    EXPECT_EQ(result->status, c.status) << c.telemetry;
    if (c.body) {
      EXPECT_EQ(result->body, c.body) << c.telemetry;
    }
  }
  PostConfig(R"({"telemetry": {"fault": "not-json"}})");
  const auto result = Client().Post("/log/store", httplib::Params{{"cmd", "loading"}});
  ++reports;
  ASSERT_TRUE(result);
  EXPECT_TRUE(json::parse(result->body, nullptr, false).is_discarded());
  // Three cases and the broken reply make 4 reports, so 4 lines are expected. The PostConfig calls
  // in between must not add any.
  EXPECT_EQ(LogLines().size(), reports);
}

TEST_F(Telemetry, ConcurrentReportsGiveWholeLines) {
  StartServer();
  constexpr int THREADS = 8;
  constexpr int REPORTS = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([this, t] {
      // Each thread has its own client and so its own connection, which lets the reports reach the
      // server at the same time.
      auto client = Client();
      for (int i = 0; i < REPORTS; ++i) {
        // The thread and report numbers make each value unique, and the long tail makes each line
        // big enough for mixed writes to show.
        const std::string param = std::to_string(t) + ":" + std::to_string(i) + ":" + std::string(3000, 'p');
        client.Post("/log/crash",
                    httplib::MultipartFormDataItems{{"cmd", "crash_log", "", ""}, {"param", param, "", ""}});
      }
    });
  }
  // All senders must be done before the log is read, or the count of 8 * 25 = 200 lines would be
  // too low.
  for (auto& thread : threads) thread.join();
  const std::vector<json> lines = LogLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(THREADS * REPORTS));
  std::set<std::string> seen;
  for (const json& line : lines) {
    ASSERT_FALSE(line.is_discarded());
    const std::string param = line.at("fields").at("param");
    // Keeps the text before the second colon: in "3:7:ppp" the first colon is at 1, the search
    // goes on from 2 and finds the next at 3, which leaves "3:7".
    seen.insert(param.substr(0, param.find(':', param.find(':') + 1)));
  }
  // With exactly 200 lines, 200 different marks mean that no report was lost or written twice.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(THREADS * REPORTS));
}

}  // namespace
