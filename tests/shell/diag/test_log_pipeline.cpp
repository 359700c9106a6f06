// The log file: line format, routing of main-thread and worker messages, production silence,
// close and re-open, and a directory that cannot be made.

#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

class LogPipelineTest : public zvtest::ShellTest {
 protected:
  // The LOG calls write nothing under PROD, so the tests start from DEV.
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::Environment = "DEV";
  }
  std::string FileText() { return zvtest::ReadFile(data() / "Log/output_log.txt"); }
  // Counts occurrences so that a message delivered twice is noticed, which a plain find would
  // miss.
  int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
};

// Only a positive number becomes a tag: 3 gives "[3]" before the time, while 0 and -3 give none.
// regex_match covers the whole string, so a line break at the end would fail too.
TEST_F(LogPipelineTest, LineFormatCarriesTheLocalTimeAndAnOptionalTag) {
  EXPECT_TRUE(std::regex_match(LogToFile::FormatLine("ok", 0), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: ok)")));
  EXPECT_TRUE(std::regex_match(LogToFile::FormatLine("ok", -3), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: ok)")));
  EXPECT_TRUE(
      std::regex_match(LogToFile::FormatLine("ok", 3), std::regex(R"(\[3\]\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: ok)")));
}

// With marks off the text passes through unchanged, colour tags included. With marks on, opening
// and closing colour tags go, but other tags such as <b> and the lone "<" in "a<b" stay.
TEST_F(LogPipelineTest, LevelMarksPrefixTheLevelAndDropColourTagsOnlyWhenOn) {
  const std::string coloured = "<color=#FF0000>red</color> and <color=yellow>named</color> <b>bold</b> a<b";
  EXPECT_EQ(LogToFile::FileText(coloured, engine::LogType::Error), coloured);
  LogToFile::SetLevelMarks(true);
  struct Case {
    engine::LogType type;
    const char* line;
  };
  for (const Case& c : {Case{engine::LogType::Log, "[info] red and named <b>bold</b> a<b"},
                        Case{engine::LogType::Warning, "[warning] red and named <b>bold</b> a<b"},
                        Case{engine::LogType::Error, "[error] red and named <b>bold</b> a<b"},
                        Case{engine::LogType::Assert, "[assert] red and named <b>bold</b> a<b"},
                        Case{engine::LogType::Exception, "[exception] red and named <b>bold</b> a<b"}})
    EXPECT_EQ(LogToFile::FileText(coloured, c.type), c.line);
  // A tag without its closing ">" is ordinary text, so nothing after it is swallowed.
  EXPECT_EQ(LogToFile::StripColourTags("<color=#00FF00"), "<color=#00FF00");  // no end: kept

  // Through the pipeline into the file.
  LOG::RegLogHander(true, FileMode::Create);
  // RLog wraps its text in a red colour tag, so this line shows that the tag is gone by the time
  // it reaches the file.
  ZvGame::ZvDebug::RLog("stage <b>x</b>");
  engine::Log::Warning("two\nlines");
  LOG::CloseLog();
  // The switch is static and would change the lines that later tests expect.
  LogToFile::SetLevelMarks(false);
  const std::string text = FileText();
  // The mark stands between the time and the text, and a message of two lines gets one mark and
  // one time.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(: \[info\] stage <b>x</b>\n)"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(: \[warning\] two\nlines\n)"))) << text;
  EXPECT_EQ(text.find("color"), std::string::npos) << text;
}

// The old content is planted first so that its absence proves Create truncates the file.
TEST_F(LogPipelineTest, StartTruncatesAndEveryMessageIsWrittenOnceWhateverItsThread) {
  zvtest::WriteFile(data() / "Log/output_log.txt", "previous run\n");
  LOG::RegLogHander(true, FileMode::Create);
  engine::Log::Info("from the main thread");
  std::thread worker([] { engine::Log::Warning("from a worker thread"); });
  // The worker must have finished logging before the file is read. Its count of 1 then shows that
  // the message was neither lost nor written by two routes.
  worker.join();
  engine::Log::Info("two\nlines");
  // The file is read while the log is still open, so lines must reach it without waiting for
  // CloseLog.
  const std::string text = FileText();
  EXPECT_EQ(text.find("previous run"), std::string::npos);
  EXPECT_EQ(Count(text, "from the main thread"), 1);
  EXPECT_EQ(Count(text, "from a worker thread"), 1);
  EXPECT_NE(text.find(": two\nlines\n"), std::string::npos);  // written whole
  EXPECT_EQ(LOG::GetLogFilePath(), (data() / "Log/output_log.txt").string());
}

// The environment is looked at on each LOG call, not once at opening: the same open log drops the
// PROD messages and accepts the DEV ones. ZvDebug does not go through that check, so its line is
// kept.
TEST_F(LogPipelineTest, FrontEndIsSilentInProductionButEngineLinesAreStillKept) {
  LOG::RegLogHander(true, FileMode::Create);
  AppConst::Environment = "PROD";
  LOG::Log("prod {0}", 1);
  LOG::Warn("prod warning");
  LOG::Error("prod error {0}", "x");
  LOG::Assert(false, "prod assert");
  ZvGame::ZvDebug::Log("debug line kept");
  AppConst::Environment = "DEV";
  LOG::Log("dev {0}/{1}", 1, 2);
  LOG::Log("literal {0} without arguments");
  LOG::Assert(true, "never written");
  LOG::Assert(false, "assert {0}", "a");
  const std::string text = FileText();
  // Each silenced message contains "prod", so one search covers all four.
  EXPECT_EQ(text.find("prod"), std::string::npos);
  EXPECT_NE(text.find("debug line kept"), std::string::npos);
  EXPECT_NE(text.find(": dev 1/2\n"), std::string::npos);
  EXPECT_NE(text.find(": literal {0} without arguments\n"), std::string::npos);
  EXPECT_EQ(text.find("never written"), std::string::npos);
  EXPECT_NE(text.find(": assert a\n"), std::string::npos);
}

// Closing ends reading as well as writing, but GetLogFilePath still answers, which lets callers
// find the file afterwards.
TEST_F(LogPipelineTest, CloseKeepsThePathAndDropsLinesUntilReopenedForAppend) {
  LOG::RegLogHander(true, FileMode::Create);
  engine::Log::Info("before close");
  auto content = LOG::ReadAllLog();
  ASSERT_TRUE(content.has_value());
  EXPECT_NE(std::string(content->begin(), content->end()).find("before close"), std::string::npos);

  LOG::CloseLog();
  EXPECT_FALSE(LOG::IsLogOpen);
  EXPECT_EQ(LOG::GetLogFilePath(), (data() / "Log/output_log.txt").string());
  EXPECT_FALSE(LOG::ReadAllLog().has_value());
  // Lines logged while closed are lost, not queued: the reopened file must not contain this one.
  engine::Log::Info("while closed");

  LOG::OpenLog(FileMode::Append);
  engine::Log::Info("after reopen");
  const std::string text = FileText();
  EXPECT_NE(text.find("before close"), std::string::npos);
  EXPECT_EQ(text.find("while closed"), std::string::npos);
  EXPECT_NE(text.find("after reopen"), std::string::npos);
}

// A plain file takes the name of the Log folder, so the folder cannot be created. The log still
// counts as open, later messages do not throw, and ReadAllLog has nothing to return.
TEST_F(LogPipelineTest, ADirectoryThatCannotBeMadeLeavesTheLogRunningWithoutAFile) {
  zvtest::WriteFile(data() / "Log", "a file where the folder should be");
  // Must exist before RegLogHander, because the error is reported during that call.
  zvtest::LogCapture capture;
  LOG::RegLogHander(true, FileMode::Create);
  EXPECT_TRUE(LOG::IsLogOpen);
  EXPECT_TRUE(capture.Contains("initLogFile errormsg:"));
  EXPECT_NO_THROW(engine::Log::Info("no file to write to"));
  EXPECT_FALSE(LOG::ReadAllLog().has_value());
}

TEST_F(LogPipelineTest, NotSavingMeansNoFile) {
  LOG::RegLogHander(false, FileMode::Create);
  engine::Log::Info("not saved");
  EXPECT_FALSE(std::filesystem::exists(data() / "Log/output_log.txt"));
}

TEST_F(LogPipelineTest, OnlyTheMainThreadIsTheMainThread) {
  LOG::RegLogHander(true, FileMode::Create);
  EXPECT_TRUE(LOG::IsOnMainThread());
  // Starts as true so that the expected false can only come from the worker, and join makes it
  // readable here.
  bool onWorker = true;
  std::thread([&] { onWorker = LOG::IsOnMainThread(); }).join();
  EXPECT_FALSE(onWorker);
}

}  // namespace
