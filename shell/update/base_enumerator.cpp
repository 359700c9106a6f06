#include "update/base_enumerator.h"

#include <exception>

namespace ZvFramework {

engine::Routine BaseEnumerator::Run() {
  // The body may outlive the caller's last reference (a flow dropping the task while its worker
  // job still runs); the running routine holds one of its own.
  std::shared_ptr<BaseEnumerator> keepAlive = weak_from_this().lock();
  m_finished = false;
  m_running = true;
  // Cleared however the body ends, a stop from outside included (the frame is destroyed then).
  struct RunningMark {
    bool& running;
    ~RunningMark() { running = false; }
  } mark{m_running};
  engine::Routine body = DoTask();
  std::exception_ptr failure;
  try {
    co_await body;
  } catch (...) {
    failure = std::current_exception();
  }
  m_finished = true;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ZvFramework
