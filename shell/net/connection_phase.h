#pragma once
// What the main thread knows of a client's connection without asking the socket thread: the
// attempt that the last connect or close began, and where that attempt stands. The main thread
// begins attempts; the socket thread moves the phase of its own attempt only, so a completion
// that belongs to an attempt the main thread has already ended or replaced changes nothing.

#include <atomic>
#include <cstdint>

namespace ZvFramework {

class ConnectionPhase {
 public:
  enum Phase : uint64_t { Idle = 0, Connecting = 1, Connected = 2 };

  // Main thread: a new attempt in `phase`; its number.
  uint64_t Begin(Phase phase) {
    uint64_t word = m_word.load();
    uint64_t next = 0;
    do {
      next = (((word >> BITS) + 1) << BITS) | phase;
    } while (!m_word.compare_exchange_weak(word, next));
    return next >> BITS;
  }

  // Socket thread: moves `attempt` to `phase`; false when it is no longer the current attempt.
  bool Move(uint64_t attempt, Phase phase) {
    uint64_t word = m_word.load();
    do {
      if ((word >> BITS) != attempt) return false;
    } while (!m_word.compare_exchange_weak(word, (attempt << BITS) | phase));
    return true;
  }

  bool Is(uint64_t attempt, Phase phase) const { return m_word.load() == ((attempt << BITS) | phase); }
  Phase Current() const { return static_cast<Phase>(m_word.load() & MASK); }
  uint64_t Attempt() const { return m_word.load() >> BITS; }

 private:
  static constexpr unsigned BITS = 2;
  static constexpr uint64_t MASK = (uint64_t{1} << BITS) - 1;
  std::atomic<uint64_t> m_word{0};
};

}  // namespace ZvFramework
