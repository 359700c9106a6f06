#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zvserve {

// The server's "stopping" flag. Configured delays and stalls wait on it, so stopping the server
// does not have to sit out a stall of several minutes.
class StopSignal {
 public:
  // True when the whole wait passed, false as soon as the server stops.
  bool WaitFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    return !m_condition.wait_for(lock, duration, [this] { return m_raised; });
  }

  void Raise() {
    {
      std::lock_guard lock(m_mutex);
      m_raised = true;
    }
    m_condition.notify_all();
  }

  bool Raised() const {
    std::lock_guard lock(m_mutex);
    return m_raised;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_raised = false;
};

}  // namespace zvserve
