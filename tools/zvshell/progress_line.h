#pragma once
// The player's live progress line for the resource update. Once per frame it reads what the
// update publishes (ZvFramework::UpdateProgress) and prints one line per phase:
//   update: building file lists  120/300
//   update: download  12.3 MB / 150.0 MB  8.2 MB/s  37/300 archives
//   update: verify  120/300 archives
//   update: extract  120/300 archives
// plus a closing line for each finished phase (its totals and time) and one for the outcome.
//
// On a terminal the live line is rewritten in place ("\r") at most ten times a second; log lines
// printed meanwhile wipe it first (EndLiveLine) and it is drawn again on the next tick. Into a
// file or a pipe it prints only when a phase starts, ends, or has moved on by 10 % or 5 seconds
// since its last line, so a CI log stays short.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/ref.h"
#include "update/update_progress.h"

namespace engine {
class Component;
}

namespace zvshell {

using ZvFramework::UpdatePhase;

// One reading of the update's progress.
struct ProgressSample {
  UpdatePhase phase = UpdatePhase::Idle;
  std::int64_t doneBytes = 0;
  std::int64_t totalBytes = 0;
  std::int32_t doneItems = 0;
  std::int32_t totalItems = 0;
  std::int32_t waitingSeconds = 0;  // the download has had no byte for this long

  static ProgressSample Read();
  // 0..1 of the phase: bytes when the phase counts bytes, else items; 0 while the total is 0.
  double Fraction() const;
};

// Pure formatting.
std::string FormatMegabytes(std::int64_t bytes);  // "12.3 MB" (1 MB = 1048576 bytes), "3.5 kB" below 1 MB
std::string FormatSpeed(double bytesPerSecond);   // "8.2 MB/s", "310.0 kB/s"
std::string FormatSeconds(double seconds);        // "18.3 s"
// The live line of a working phase; empty for Idle, Done and Failed.
std::string FormatLiveLine(const ProgressSample& sample, double bytesPerSecond);
// The closing line of a finished phase from its last reading: "update: download done  150.0 MB
// 300 archives  18.3 s". Totals are the phase's own; the last reading may lag one frame behind.
std::string FormatPhaseDone(const ProgressSample& last, double seconds);
// The outcome: "update: done  22.4 s", or "update: failed during download  12.3 MB / 150.0 MB
// 37/300 archives  5.2 s" with the counters as they stood when it failed.
std::string FormatOutcome(bool success, const ProgressSample& atEnd, double seconds);

// Download speed over the last ~2 seconds of readings.
class SpeedWindow {
 public:
  explicit SpeedWindow(double windowSeconds = 2.0) : m_window(windowSeconds) {}
  void Add(double now, std::int64_t bytes);
  double BytesPerSecond() const;
  void Clear() { m_samples.clear(); }

 private:
  double m_window;
  std::deque<std::pair<double, std::int64_t>> m_samples;
};

// When to print the live line. Times are seconds on any steady clock.
class ProgressThrottle {
 public:
  static constexpr double TerminalInterval = 0.1;
  static constexpr double LogInterval = 5.0;
  static constexpr double LogStep = 0.10;

  explicit ProgressThrottle(bool terminal) : m_terminal(terminal) {}
  // A new phase: its first line is due at once.
  void StartPhase() { m_printed = false; }
  // True when a line is due now; a true answer counts as printed.
  bool Due(double now, double fraction);

 private:
  bool m_terminal;
  bool m_printed = false;
  double m_lastTime = 0;
  double m_lastFraction = 0;
};

class RunReport;

class ProgressLine {
 public:
  // `print` false: the phases are followed (for the report) but nothing is written.
  explicit ProgressLine(bool terminal, bool print = true);
  // Where finished phases and the outcome are recorded as well; null for none.
  void SetReport(RunReport* report) { m_report = report; }
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // What to write for `sample` at `now`: text ending in "\n" for lines that stay, a "\r" line
  // without a newline for the live line on a terminal; empty when nothing is due.
  std::string Step(const ProgressSample& sample, double now);
  bool liveLineOpen() const { return m_liveOpen; }

  // Writes Step(ProgressSample::Read(), steady clock) to standard output, under OutputLock.
  void Tick();
  // Starts ticking once per frame (a scene object kept across scenes), and stops it.
  void Attach();
  void Detach();

  // Everything the player writes to standard output goes under this lock.
  static std::mutex& OutputLock();
  // Before another line is written (OutputLock held): writes the closing lines of a phase that
  // has ended since the last tick, and wipes the live line of the attached progress line, if
  // one is on the screen. The next tick draws it again.
  static void EndLiveLine(std::FILE* out);

 private:
  bool m_terminal;
  bool m_print = true;
  RunReport* m_report = nullptr;
  ProgressThrottle m_throttle;
  SpeedWindow m_speed;
  UpdatePhase m_phase = UpdatePhase::Idle;
  ProgressSample m_last;
  double m_phaseStart = 0;
  double m_updateStart = -1;  // first working phase seen; -1 before
  bool m_liveOpen = false;
  engine::Ref<engine::Component> m_pump;
  static inline ProgressLine* s_attached = nullptr;
};

}  // namespace zvshell
