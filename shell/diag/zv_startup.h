#pragma once
// Start-up stage marks: each mark logs the time since start and since the previous mark, and
// may be reported to telemetry.

#include <chrono>
#include <string>

namespace ZvFramework {

class Stopwatch {
 public:
  Stopwatch() { Restart(); }
  void Restart() { m_start = std::chrono::steady_clock::now(); }
  double ElapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  }

 private:
  std::chrono::steady_clock::time_point m_start;
};

class ZvStartup {
 public:
  static ZvStartup& Inst();

  void Init();
  void Stage(const std::string& tag, bool webdot);
  void Begin(const std::string& tag);
  void End();
  void End(const std::string& tag);

  // Where marks with `webdot` are reported (telemetry, installed at start-up); main thread only.
  using StageReport = void (*)(const std::string& line);
  void SetStageReport(StageReport report) { _report = report; }
  // Who else wants every mark (the desktop player's run report): its tag and the seconds since
  // start-up.
  using StageObserver = void (*)(const std::string& tag, double seconds);
  void SetStageObserver(StageObserver observer) { _observer = observer; }

  // "{0:N2}秒（{1:N1}分）" of x seconds and x / 60 minutes.
  static std::string FormatSeconds(double seconds);

 private:
  ZvStartup();

  Stopwatch _stage2;
  Stopwatch _stage;
  std::string _stageTag;
  StageReport _report = nullptr;
  StageObserver _observer = nullptr;
};

}  // namespace ZvFramework
