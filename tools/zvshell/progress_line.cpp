/*
 * Follows a resource update by polling its published counters and turns what it sees into console
 * lines and report entries. On each frame the pump calls Tick, which takes a reading and the time,
 * passes them to Step and prints the text Step returns. Step keeps the state between readings and
 * writes nothing to the console itself, so it can be driven with made-up readings and times. Code
 * that prints other lines must hold OutputLock and call EndLiveLine first; that call may run Step
 * too, which is why both paths share the lock.
 */
#include "progress_line.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "run_report.h"

namespace zvshell {

namespace {

// Back to the first column, then the terminal sequence that erases to the end of the line.
constexpr const char* kWipe = "\r\033[K";

// The phases that have counters and a live line. Label has a text for exactly these, so a phase
// added here needs one there and in Counters.
bool IsWorking(UpdatePhase phase) {
  return phase == UpdatePhase::Lists || phase == UpdatePhase::Download || phase == UpdatePhase::Verify ||
         phase == UpdatePhase::Extract;
}

const char* Label(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Lists:
      return "building file lists";
    case UpdatePhase::Download:
      return "download";
    case UpdatePhase::Verify:
      return "verify";
    case UpdatePhase::Extract:
      return "extract";
    default:
      return "";
  }
}

// Infinite, NaN and negative values print as "0.0", so a bad reading cannot put "nan" or "-0.1" on
// the line.
std::string OneDecimal(double value) {
  if (!std::isfinite(value) || value < 0) value = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Negative counts show as 0: -1 of 300 reads "0/300".
std::string Count(std::int32_t done, std::int32_t total) {
  return std::to_string(std::max(done, 0)) + "/" + std::to_string(std::max(total, 0));
}

// The counters of a working phase, as the live line shows them (without the speed).
std::string Counters(const ProgressSample& s, const std::string& speed) {
  switch (s.phase) {
    case UpdatePhase::Lists:
      return Count(s.doneItems, s.totalItems);
    case UpdatePhase::Download:
      // An empty `speed` drops its column together with the spacing. FormatOutcome relies on this,
      // since a speed means nothing once the update has failed.
      return FormatMegabytes(s.doneBytes) + " / " + FormatMegabytes(s.totalBytes) +
             (speed.empty() ? "" : "  " + speed) + "  " + Count(s.doneItems, s.totalItems) + " archives";
    case UpdatePhase::Verify:
    case UpdatePhase::Extract:
      return Count(s.doneItems, s.totalItems) + " archives";
    default:
      return {};
  }
}

// Frame pump of the attached progress line.
class ProgressPump : public engine::Component {
 public:
  // The pump does not own the line. ProgressLine::Detach, also run by the destructor, destroys the
  // pump's scene object so that it does not outlive the line.
  explicit ProgressPump(ProgressLine* line) : m_line(line) {}
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFrame() override { m_line->Tick(); }

 private:
  ProgressLine* m_line;
};

// A steady clock, so setting the system time during an update cannot bend the durations. Only
// differences between two results mean anything.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressSample ProgressSample::Read() {
  using ZvFramework::UpdateProgress;
  ProgressSample s;
  s.phase = UpdateProgress::phase();
  s.doneBytes = UpdateProgress::doneBytes();
  s.totalBytes = UpdateProgress::totalBytes();
  s.doneItems = UpdateProgress::doneItems();
  s.totalItems = UpdateProgress::totalItems();
  s.waitingSeconds = UpdateProgress::waitingSeconds();
  return s;
}

double ProgressSample::Fraction() const {
  // Bytes win over items when both have a total: 75 of 150 MB is 0.5 even if 10 of 300 archives
  // are done. The clamp covers a done count that runs past its total.
  double f = 0;
  if (totalBytes > 0) {
    f = static_cast<double>(doneBytes) / static_cast<double>(totalBytes);
  } else if (totalItems > 0) {
    f = static_cast<double>(doneItems) / static_cast<double>(totalItems);
  }
  return std::clamp(f, 0.0, 1.0);
}

// Below one megabyte the figures are kilobytes: a small update would otherwise read "0.0 MB".
std::string FormatMegabytes(std::int64_t bytes) {
  const double value = static_cast<double>(std::max<std::int64_t>(bytes, 0));
  // 3584 bytes read "3.5 kB" and 1048576 read "1.0 MB"; one byte less than that still reads
  // "1024.0 kB".
  return value < 1048576.0 ? OneDecimal(value / 1024.0) + " kB" : OneDecimal(value / 1048576.0) + " MB";
}

std::string FormatSpeed(double bytesPerSecond) {
  return FormatMegabytes(static_cast<std::int64_t>(std::max(bytesPerSecond, 0.0))) + "/s";
}

std::string FormatSeconds(double seconds) { return OneDecimal(seconds) + " s"; }

std::string FormatLiveLine(const ProgressSample& sample, double bytesPerSecond) {
  if (!IsWorking(sample.phase)) return {};
  std::string line =
      std::string("update: ") + Label(sample.phase) + "  " + Counters(sample, FormatSpeed(bytesPerSecond));
  // Added only while the wait is above 0, so the note vanishes from the next line drawn after
  // bytes arrive again.
  if (sample.phase == UpdatePhase::Download && sample.waitingSeconds > 0)
    line += "  waiting for the network " + std::to_string(sample.waitingSeconds) + " s";
  return line;
}

std::string FormatPhaseDone(const ProgressSample& last, double seconds) {
  const std::string time = FormatSeconds(seconds);
  // The total, not the done count: the last reading may have been taken just before the final
  // items were finished.
  const std::string items = std::to_string(std::max(last.totalItems, 0));
  switch (last.phase) {
    case UpdatePhase::Lists:
      return "update: building file lists done  " + items + "  " + time;
    case UpdatePhase::Download: {
      std::string line =
          "update: download done  " + FormatMegabytes(last.totalBytes) + "  " + items + " archives  " + time;
      // A phase that began and ended at the same instant has no average, and the test avoids
      // dividing by 0. 150 MB in 18.3 s gives "8.2 MB/s average".
      if (seconds > 0) line += "  " + FormatSpeed(static_cast<double>(last.totalBytes) / seconds) + " average";
      return line;
    }
    case UpdatePhase::Verify:
    case UpdatePhase::Extract:
      return std::string("update: ") + Label(last.phase) + " done  " + items + " archives  " + time;
    default:
      return {};
  }
}

std::string FormatOutcome(bool success, const ProgressSample& atEnd, double seconds) {
  if (success) return "update: done  " + FormatSeconds(seconds);
  // An update that failed before a working phase was seen has no label or counters to show.
  if (!IsWorking(atEnd.phase)) return "update: failed  " + FormatSeconds(seconds);
  return std::string("update: failed during ") + Label(atEnd.phase) + "  " + Counters(atEnd, "") + "  " +
         FormatSeconds(seconds);
}

// With a 2 s window and readings at 0, 1, 2 and 3 s, the one at 0 is dropped when 3 arrives,
// because the reading at 1 already lies on the window's edge. At least two readings are kept, so
// after a long gap there is still a speed, averaged over the whole gap.
void SpeedWindow::Add(double now, std::int64_t bytes) {
  // A counter that went back (a restarted phase) starts a new measurement.
  if (!m_samples.empty() && (bytes < m_samples.back().second || now < m_samples.back().first)) m_samples.clear();
  m_samples.emplace_back(now, bytes);
  // Keep one reading at or before the window's start, so the window spans the full ~2 s.
  while (m_samples.size() > 2 && m_samples[1].first <= now - m_window) m_samples.pop_front();
}

double SpeedWindow::BytesPerSecond() const {
  if (m_samples.size() < 2) return 0;
  const double span = m_samples.back().first - m_samples.front().first;
  // Two readings with the same time would divide by 0.
  if (span <= 0) return 0;
  return static_cast<double>(m_samples.back().second - m_samples.front().second) / span;
}

// On a terminal only time counts: after a line at 10.0 s the next is due at 10.1 s. In a log, a
// line at 20 % is followed by one at 30 % or after 5 s, whichever comes first.
bool ProgressThrottle::Due(double now, double fraction) {
  // A small margin, so that rounding (three frames of 1/30 s, 0.1 + 0.2) does not skip a turn.
  constexpr double margin = 1e-9;
  bool due = !m_printed;
  if (!due && m_terminal) due = now - m_lastTime >= TerminalInterval - margin;
  if (!due && !m_terminal)
    due = fraction - m_lastFraction >= LogStep - margin || now - m_lastTime >= LogInterval - margin;
  // Remembered only when a line is due, so the distances are measured from the last line, not from
  // the last call.
  if (due) {
    m_printed = true;
    m_lastTime = now;
    m_lastFraction = fraction;
  }
  return due;
}

// A line that is not printed is never live.
ProgressLine::ProgressLine(bool terminal, bool print)
    : m_terminal(terminal && print), m_print(print), m_throttle(terminal && print) {}

ProgressLine::~ProgressLine() { Detach(); }

// Works in two parts: a change of phase first yields the closing lines, then a working phase may
// add its live line. The report is told of phases and outcomes here whether or not the text is
// printed later.
std::string ProgressLine::Step(const ProgressSample& sample, double now) {
  std::string out;
  auto closeLiveLine = [&] {
    if (m_liveOpen) out += kWipe;
    m_liveOpen = false;
  };
  if (sample.phase != m_phase) {
    if (sample.phase == UpdatePhase::Failed) {
      // The counters still belong to the phase that failed.
      ProgressSample atEnd = sample;
      // The sample itself says Failed, which has no label or counters, so the previous phase is
      // put back for the text.
      atEnd.phase = m_phase;
      closeLiveLine();
      const double seconds = m_updateStart < 0 ? 0 : now - m_updateStart;
      out += FormatOutcome(false, atEnd, seconds) + "\n";
      if (m_report != nullptr) m_report->UpdateOutcome(false, seconds, IsWorking(m_phase) ? Label(m_phase) : "");
      m_updateStart = -1;
    } else {
      // Closes with m_last because the new sample's counters may already belong to the next phase.
      // This comes before the Done branch, so the last phase's line precedes "update: done".
      if (IsWorking(m_phase)) {
        closeLiveLine();
        out += FormatPhaseDone(m_last, now - m_phaseStart) + "\n";
        if (m_report != nullptr)
          m_report->UpdatePhase(Label(m_phase), now - m_phaseStart, m_last.totalBytes, m_last.totalItems);
      }
      if (sample.phase == UpdatePhase::Done) {
        const double seconds = m_updateStart < 0 ? 0 : now - m_updateStart;
        out += FormatOutcome(true, sample, seconds) + "\n";
        if (m_report != nullptr) m_report->UpdateOutcome(true, seconds, "");
        // Back to -1, so a further update is timed from its own first phase.
        m_updateStart = -1;
      }
    }
    m_phase = sample.phase;
    m_phaseStart = now;
    m_throttle.StartPhase();
    m_speed.Clear();
    // Set only by the first working phase; later ones leave it alone, so the outcome gives the
    // time of the whole update.
    if (IsWorking(m_phase) && m_updateStart < 0) m_updateStart = now;
  }
  if (!IsWorking(sample.phase)) return out;

  // Stored before the throttle is asked, so the closing line has the newest figures even if no
  // live line showed them.
  m_last = sample;
  // Fed on every reading, not just on those that print, so the speed stays smooth between lines.
  if (sample.phase == UpdatePhase::Download) m_speed.Add(now, sample.doneBytes);
  if (!m_throttle.Due(now, sample.Fraction())) return out;
  const std::string line = FormatLiveLine(sample, m_speed.BytesPerSecond());
  if (m_terminal) {
    // The erase after the text removes the tail of a longer line drawn before.
    out += "\r" + line + "\033[K";
    m_liveOpen = true;
  } else {
    out += line + "\n";
  }
  return out;
}

std::mutex& ProgressLine::OutputLock() {
  static std::mutex lock;
  return lock;
}

void ProgressLine::EndLiveLine(std::FILE* out) {
  if (s_attached == nullptr) return;
  // A phase that ended since the last frame is closed before the line that follows, so that
  // the console reads in the order things happened (the game's first lines come after "done").
  const ProgressSample sample = ProgressSample::Read();
  if (sample.phase != s_attached->m_phase) {
    const std::string text = s_attached->Step(sample, SteadySeconds());
    // Step has to run even when nothing is printed, because it also records the ended phase in the
    // report.
    if (s_attached->m_print) std::fputs(text.c_str(), out);
  }
  // Tested after Step, which may just have drawn the live line of a new phase; that one is wiped
  // here as well.
  if (!s_attached->m_liveOpen) return;
  std::fputs(kWipe, out);
  s_attached->m_liveOpen = false;
}

void ProgressLine::Tick() {
  // Held across Step as well as the writing, because EndLiveLine changes the same state under this
  // lock.
  std::lock_guard<std::mutex> guard(OutputLock());
  const std::string text = Step(ProgressSample::Read(), SteadySeconds());
  if (text.empty() || !m_print) return;
  std::fputs(text.c_str(), stdout);
  // The live line has no newline, so without a flush it could stay in the buffer.
  std::fflush(stdout);
}

void ProgressLine::Attach() {
  // A second Attach would otherwise create a second pump and tick twice per frame.
  if (m_pump) return;
  engine::SceneObject* host = engine::SceneObject::Create("zvshell progress");
  if (host == nullptr) return;
  host->DontDestroyOnLoad();
  m_pump = engine::Ref<engine::Component>(host->AddComponent<ProgressPump>(this));
  std::lock_guard<std::mutex> guard(OutputLock());
  s_attached = this;
}

void ProgressLine::Detach() {
  // Done before the lock is taken: the mutex is not recursive, and Tick takes it too.
  if (auto* pump = m_pump.Get()) engine::Object::Destroy(pump->sceneObject());
  m_pump.Reset();
  std::lock_guard<std::mutex> guard(OutputLock());
  // Another line may have been attached since; its registration is left alone.
  if (s_attached == this) s_attached = nullptr;
  // The shell prompt starts on a line of its own.
  if (m_liveOpen) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
    m_liveOpen = false;
  }
}

}  // namespace zvshell
