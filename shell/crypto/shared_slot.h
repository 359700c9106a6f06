#pragma once

#include <memory>
#include <mutex>

namespace ZvFramework {

// A shared pointer to an immutable value that one thread may replace while others read it.
// Readers take their own copy, so a value stays alive for a call that loaded it even when it is
// replaced meanwhile. A mutex guards the pointer itself: the locking inside std::atomic of a
// shared_ptr is invisible to the thread sanitizer, and the lock is held only for a copy.
template <class T>
class SharedSlot {
 public:
  std::shared_ptr<const T> Load() const {
    std::lock_guard lock(m_mutex);
    return m_value;
  }

  void Store(std::shared_ptr<const T> value) {
    {
      std::lock_guard lock(m_mutex);
      m_value.swap(value);
    }
    // `value` now holds the previous pointer and releases it outside the lock.
  }

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<const T> m_value;
};

}  // namespace ZvFramework
