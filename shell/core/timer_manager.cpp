/*
 * Ticks the registered timers from a coroutine: OnFirstActive starts it with
 * AppConst::TimerInterval, and Repeat waits, then calls Run, which updates the live targets and
 * drops the marked entries. Removing and stopping only set flags on the shared TimerInfo, so the
 * list shrinks in Run alone.
 */
#include "core/timer_manager.h"

#include <algorithm>

#include "core/app_const.h"

namespace ZvFramework {

void TimerManager::OnFirstActive() { StartTimer(static_cast<float>(AppConst::TimerInterval)); }

void TimerManager::StartTimer(float seconds) {
  // Ends the earlier repeat first, otherwise two loops would tick the same timers.
  StopTimer();
  interval = seconds;
  Run();
  m_repeat = StartRoutine(Repeat(seconds));
}

void TimerManager::StopTimer() {
  if (m_repeat) StopRoutine(*m_repeat);
  m_repeat.reset();
}

engine::Routine TimerManager::Repeat(float seconds) {
  for (;;) {
    co_await engine::Seconds{seconds};
    Run();
  }
}

bool TimerManager::Contains(const std::shared_ptr<TimerInfo>& info) const {
  return info && std::find(objects.begin(), objects.end(), info) != objects.end();
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (info && !Contains(info)) objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Contains(info)) info->delete_ = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Contains(info)) info->stop = true;
}

// Clears only the removal mark; a timer stopped with StopTimerEvent stays stopped.
void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Contains(info)) info->delete_ = false;
}

void TimerManager::Run() {
  if (objects.empty()) return;
  const auto snapshot = objects;  // a target may add timers while it runs
  for (const auto& info : snapshot) {
    // The snapshot shares the TimerInfo objects, so an entry marked by an earlier target in this
    // pass is already skipped.
    if (info->delete_ || info->stop) continue;
    if (info->target != nullptr) info->target->TimerUpdate();
    ++info->tick;
  }
  // Goes backwards so that an erase does not shift entries still to be visited: with 1 and 3
  // marked, 3 goes first and 1 keeps its index.
  for (auto i = objects.size(); i-- > 0;)
    if (objects[i]->delete_) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace ZvFramework
