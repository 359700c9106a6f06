/*
 * Declares a manager that holds shared TimerInfo entries and calls TimerUpdate on their targets at
 * a fixed interval. The flags of an entry carry the callers' requests to the next Run, and its
 * tick counts the passes that did not skip it.
 */
#pragma once
// The once-a-second timer service offered to the scripts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/runtime/routine.h"

namespace ZvFramework {

class ITimerBehaviour {
 public:
  virtual ~ITimerBehaviour() = default;
  virtual void TimerUpdate() = 0;
};

class TimerInfo {
 public:
  TimerInfo(std::string name, ITimerBehaviour* behaviour) : target(behaviour), className(std::move(name)) {}

  int64_t tick = 0;
  // Makes Run skip the entry, which stays in the list with its tick unchanged.
  bool stop = false;
  bool delete_ = false;  // "delete" in the scripts' view
  // Not owned: it must stay alive while the entry is listed and active. With null, Run calls
  // nothing but still counts the tick.
  ITimerBehaviour* target = nullptr;
  std::string className;
};

class TimerManager : public Manager {
 public:
  float Interval() const { return interval; }
  // Only stores the value; a running repeat keeps the seconds given to StartTimer.
  void SetInterval(float value) { interval = value; }

  // Runs Run() at once and then every `seconds` seconds.
  void StartTimer(float seconds);
  void StopTimer();
  void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void Run();

  const std::vector<std::shared_ptr<TimerInfo>>& Objects() const { return objects; }

 protected:
  void OnFirstActive() override;

 private:
  engine::Routine Repeat(float seconds);
  bool Contains(const std::shared_ptr<TimerInfo>& info) const;

  float interval = 0;
  std::vector<std::shared_ptr<TimerInfo>> objects;
  std::optional<engine::RoutineHandle> m_repeat;
};

}  // namespace ZvFramework
