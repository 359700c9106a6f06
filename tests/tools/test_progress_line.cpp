// The player's progress line: its texts, its speed reading and when it prints, on a terminal and
// into a log file. Time is passed in, so nothing here waits.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "progress_line.h"
#include "run_report.h"

using namespace zvshell;
using ZvFramework::UpdatePhase;

namespace {

constexpr std::int64_t MB = 1048576;

ProgressSample Sample(UpdatePhase phase, std::int64_t done, std::int64_t total, int doneItems, int totalItems) {
  ProgressSample s;
  s.phase = phase;
  s.doneBytes = done;
  s.totalBytes = total;
  s.doneItems = doneItems;
  s.totalItems = totalItems;
  return s;
}

int CountOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

TEST(ProgressFormat, LinesOfEachPhase) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"lists", FormatLiveLine(Sample(UpdatePhase::Lists, 0, 0, 120, 300), 0), "update: building file lists  120/300"},
      {"download", FormatLiveLine(Sample(UpdatePhase::Download, 12897485, 150 * MB, 37, 300), 8.2 * MB),
       "update: download  12.3 MB / 150.0 MB  8.2 MB/s  37/300 archives"},
      {"download before the first byte", FormatLiveLine(Sample(UpdatePhase::Download, 0, 0, 0, 0), 0),
       "update: download  0.0 kB / 0.0 kB  0.0 kB/s  0/0 archives"},
      {"verify", FormatLiveLine(Sample(UpdatePhase::Verify, 0, 0, 120, 300), 0), "update: verify  120/300 archives"},
      {"extract", FormatLiveLine(Sample(UpdatePhase::Extract, 0, 0, 120, 300), 0), "update: extract  120/300 archives"},
      {"no live line when idle", FormatLiveLine(Sample(UpdatePhase::Idle, 0, 0, 0, 0), 0), ""},
      {"no live line when done", FormatLiveLine(Sample(UpdatePhase::Done, 5, 5, 1, 1), 0), ""},
      {"lists done", FormatPhaseDone(Sample(UpdatePhase::Lists, 0, 0, 299, 300), 1.24),
       "update: building file lists done  300  1.2 s"},
      {"download done with its average",
       FormatPhaseDone(Sample(UpdatePhase::Download, 140 * MB, 150 * MB, 290, 300), 20),
       "update: download done  150.0 MB  300 archives  20.0 s  7.5 MB/s average"},
      {"download done at once", FormatPhaseDone(Sample(UpdatePhase::Download, 0, 0, 0, 0), 0),
       "update: download done  0.0 kB  0 archives  0.0 s"},
      {"verify done", FormatPhaseDone(Sample(UpdatePhase::Verify, 0, 0, 300, 300), 0.8),
       "update: verify done  300 archives  0.8 s"},
      {"extract done", FormatPhaseDone(Sample(UpdatePhase::Extract, 0, 0, 300, 300), 2.1),
       "update: extract done  300 archives  2.1 s"},
      {"outcome done", FormatOutcome(true, Sample(UpdatePhase::Done, 0, 0, 0, 0), 22.44), "update: done  22.4 s"},
      {"failed in the download", FormatOutcome(false, Sample(UpdatePhase::Download, 12897485, 150 * MB, 37, 300), 5.2),
       "update: failed during download  12.3 MB / 150.0 MB  37/300 archives  5.2 s"},
      {"failed before any phase", FormatOutcome(false, Sample(UpdatePhase::Idle, 0, 0, 0, 0), 0),
       "update: failed  0.0 s"},
      {"megabytes round to one decimal", FormatMegabytes(MB * 3 / 2 + MB / 16), "1.6 MB"},
      {"negative counters read as zero", FormatMegabytes(-5), "0.0 kB"},
      {"below a megabyte in kilobytes", FormatMegabytes(3584), "3.5 kB"},
      {"slow speeds in kilobytes", FormatSpeed(317440), "310.0 kB/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(ProgressSpeed, BytesOverTheLastTwoSeconds) {
  SpeedWindow speed;
  EXPECT_EQ(speed.BytesPerSecond(), 0) << "no reading yet";
  speed.Add(10.0, 0);
  EXPECT_EQ(speed.BytesPerSecond(), 0) << "one reading has no span";
  // 1 MB/s for four seconds, then 3 MB/s for two: the window sees only the last two seconds.
  for (int i = 1; i <= 40; ++i) speed.Add(10.0 + i * 0.1, i * MB / 10);
  EXPECT_NEAR(speed.BytesPerSecond(), 1.0 * MB, 1);
  for (int i = 1; i <= 20; ++i) speed.Add(14.0 + i * 0.1, 4 * MB + i * 3 * MB / 10);
  EXPECT_NEAR(speed.BytesPerSecond(), 3.0 * MB, 0.1 * MB);
  // A stall shows as the speed falling to nothing within the window.
  speed.Add(16.5, 10 * MB);
  speed.Add(18.5, 10 * MB);
  EXPECT_EQ(speed.BytesPerSecond(), 0);
  // A counter that starts again is a new measurement, not a negative speed.
  speed.Add(18.6, 0);
  speed.Add(19.6, 2 * MB);
  EXPECT_NEAR(speed.BytesPerSecond(), 2.0 * MB, 1);
}

TEST(ProgressThrottle, TerminalRedrawsAtMostTenTimesASecond) {
  ProgressThrottle throttle(true);
  throttle.StartPhase();
  int printed = 0;
  // Three seconds of frames at 30 per second.
  for (int frame = 0; frame < 90; ++frame) printed += throttle.Due(frame / 30.0, frame / 90.0);
  EXPECT_EQ(printed, 30);
  throttle.StartPhase();
  EXPECT_TRUE(throttle.Due(3.0, 0)) << "a new phase draws at once";
}

TEST(ProgressThrottle, LogFilePrintsEveryTenPercentOrFiveSeconds) {
  struct Step {
    double now;
    double fraction;
    bool due;
  };
  const std::vector<Step> steps = {
      {0.0, 0.00, true},  // the phase starts
      {0.5, 0.05, false}, {1.0, 0.09, false},
      {1.1, 0.10, true},                      // 10 % on
      {1.2, 0.15, false}, {1.3, 0.30, true},  // a jump prints once, not once per step passed
      {1.4, 0.35, false}, {6.2, 0.36, false},
      {6.3, 0.37, true},  // five seconds since the last line, even with little progress
      {6.4, 1.00, true},  {6.5, 1.00, false},
  };
  ProgressThrottle throttle(false);
  throttle.StartPhase();
  for (const auto& s : steps) EXPECT_EQ(throttle.Due(s.now, s.fraction), s.due) << "at " << s.now;
}

// A whole update as the player sees it frame by frame.
std::string PlayUpdate(ProgressLine& line) {
  std::string out;
  double t = 0;
  auto frames = [&](UpdatePhase phase, std::int64_t totalBytes, int totalItems, int count, bool bytes) {
    for (int i = 0; i <= count; ++i, t += 1.0 / 30) {
      const int items = totalItems * i / count;
      out += line.Step(Sample(phase, bytes ? totalBytes * i / count : 0, totalBytes, items, totalItems), t);
    }
  };
  out += line.Step(Sample(UpdatePhase::Idle, 0, 0, 0, 0), t);
  frames(UpdatePhase::Lists, 0, 300, 30, false);
  frames(UpdatePhase::Download, 150 * MB, 300, 600, true);  // 20 s at 7.5 MB/s
  frames(UpdatePhase::Verify, 0, 300, 30, false);
  frames(UpdatePhase::Extract, 0, 300, 60, false);
  out += line.Step(Sample(UpdatePhase::Done, 0, 0, 300, 300), t);
  return out;
}

TEST(ProgressLineRun, LogFileGetsAShortRecordOfEachPhase) {
  ProgressLine line(false);
  const std::string out = PlayUpdate(line);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_FALSE(line.liveLineOpen());
  for (const char* done : {"update: building file lists done  300", "update: download done  150.0 MB  300 archives",
                           "update: verify done  300 archives", "update: extract done  300 archives"})
    EXPECT_EQ(CountOf(out, done), 1) << done;
  EXPECT_EQ(CountOf(out, "update: done  "), 1);
  // Download: its first line, one per 10 % (or 5 s) and no more.
  const int downloadLines = CountOf(out, "update: download  ");
  EXPECT_GE(downloadLines, 10);
  EXPECT_LE(downloadLines, 12);
  EXPECT_NE(out.find("7.5 MB/s"), std::string::npos) << out;
  // Every line is whole and in order: the phases do not interleave.
  EXPECT_LT(out.find("update: building file lists done"), out.find("update: download  "));
  EXPECT_LT(out.rfind("update: download  "), out.find("update: download done"));
  EXPECT_LT(out.find("update: extract done"), out.find("update: done  "));
  // At most eleven lines per phase (start and every 10 %) and the five closing lines.
  EXPECT_LE(CountOf(out, "\n"), 4 * 11 + 5);
}

TEST(ProgressLineRun, TerminalRewritesOneLineInPlace) {
  ProgressLine line(true);
  const std::string out = PlayUpdate(line);
  EXPECT_FALSE(line.liveLineOpen());
  // Only the closing lines end in a newline: four phases and the outcome.
  EXPECT_EQ(CountOf(out, "\n"), 5);
  // Each closing line wipes the live line first.
  EXPECT_EQ(CountOf(out, "\r\033[Kupdate: download done"), 1);
  const int redraws = CountOf(out, "\rupdate: download  ");
  EXPECT_GE(redraws, 190);  // 20 s at ten a second
  EXPECT_LE(redraws, 201);
}

TEST(ProgressLineRun, FailureReportsThePhaseItStoppedIn) {
  ProgressLine line(false);
  line.Step(Sample(UpdatePhase::Lists, 0, 0, 300, 300), 0);
  line.Step(Sample(UpdatePhase::Download, 10 * MB, 150 * MB, 20, 300), 1.0);
  const std::string out = line.Step(Sample(UpdatePhase::Failed, 12897485, 150 * MB, 37, 300), 6.2);
  EXPECT_EQ(out, "update: failed during download  12.3 MB / 150.0 MB  37/300 archives  6.2 s\n");
  // A later update starts its clock again.
  line.Step(Sample(UpdatePhase::Lists, 0, 0, 0, 10), 100.0);
  EXPECT_EQ(line.Step(Sample(UpdatePhase::Done, 0, 0, 0, 0), 101.5),
            "update: building file lists done  10  1.5 s\nupdate: done  1.5 s\n");
}

TEST(ProgressLineRun, TheReportGetsEachPhaseWithItsFiguresAndTheOutcome) {
  RunReport report;
  ProgressLine line(false);
  line.SetReport(&report);
  PlayUpdate(line);
  line.Step(Sample(UpdatePhase::Lists, 0, 0, 10, 10), 200.0);
  line.Step(Sample(UpdatePhase::Download, 1 * MB, 4 * MB, 2, 8), 201.0);
  line.Step(Sample(UpdatePhase::Failed, 2 * MB, 4 * MB, 3, 8), 203.0);

  const auto update = report.Json(1, "the resource update ended in failure", {}, 1.0)["update"];
  EXPECT_EQ(update["result"], "failed");
  EXPECT_EQ(update["failed_during"], "download");
  EXPECT_DOUBLE_EQ(update["seconds"].get<double>(), 3.0);
  const auto& phases = update["phases"];
  // The first update's four phases, then the second's file lists; the failed download has no entry.
  ASSERT_EQ(phases.size(), 5u) << update.dump(1);
  EXPECT_EQ(phases[0]["phase"], "building file lists");
  EXPECT_EQ(phases[0]["files"], 300);
  EXPECT_EQ(phases[1]["phase"], "download");
  EXPECT_EQ(phases[1]["bytes"], 150 * MB);
  EXPECT_EQ(phases[1]["archives"], 300);
  EXPECT_NEAR(phases[1]["seconds"].get<double>(), 20.0, 0.1);
  EXPECT_EQ(phases[3]["phase"], "extract");
  EXPECT_EQ(phases[4]["files"], 10);
}

}  // namespace
