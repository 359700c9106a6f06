#pragma once
// What the resource update is doing right now, for whoever reports it to a person (the desktop
// player's console). The steps write it, some from worker threads; readers poll it once per
// frame and compute speeds themselves. Every field is one atomic word: a reader may see the
// counters of a phase one step behind, never torn values.

#include <atomic>
#include <cstdint>

namespace ZvFramework {

enum class UpdatePhase : int { Idle = 0, Lists, Download, Verify, Extract, Done, Failed };

class UpdateProgress {
 public:
  // Main thread: a new phase with its totals (bytes: 0 when the phase counts only items).
  static void Begin(UpdatePhase phase, std::int64_t totalBytes, std::int32_t totalItems) {
    s_doneBytes = 0;
    s_doneItems = 0;
    s_totalBytes = totalBytes;
    s_totalItems = totalItems;
    s_waitingSeconds = 0;
    s_phase = phase;
  }
  // Any thread.
  static void SetDoneBytes(std::int64_t bytes) { s_doneBytes = bytes; }
  static void AddDoneItems(std::int32_t items) { s_doneItems += items; }
  static void SetDoneItems(std::int32_t items) { s_doneItems = items; }
  static void End(bool success) { s_phase = success ? UpdatePhase::Done : UpdatePhase::Failed; }
  // Seconds the download has waited for its next byte; 0 while bytes flow.
  static void SetWaitingSeconds(std::int32_t seconds) { s_waitingSeconds = seconds; }
  static std::int32_t waitingSeconds() { return s_waitingSeconds; }

  static UpdatePhase phase() { return s_phase; }
  static std::int64_t doneBytes() { return s_doneBytes; }
  static std::int64_t totalBytes() { return s_totalBytes; }
  static std::int32_t doneItems() { return s_doneItems; }
  static std::int32_t totalItems() { return s_totalItems; }

  static void ResetForTests() { Begin(UpdatePhase::Idle, 0, 0); }

 private:
  static inline std::atomic<UpdatePhase> s_phase{UpdatePhase::Idle};
  static inline std::atomic<std::int64_t> s_doneBytes{0};
  static inline std::atomic<std::int64_t> s_totalBytes{0};
  static inline std::atomic<std::int32_t> s_doneItems{0};
  static inline std::atomic<std::int32_t> s_totalItems{0};
  static inline std::atomic<std::int32_t> s_waitingSeconds{0};
};

}  // namespace ZvFramework
