#pragma once
// The one process-wide pool of worker threads (file lists, digests, extraction, file writes).
// Jobs must not touch scene objects; they hand results back through their own synchronised
// state or the main-thread dispatcher.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
 public:
  static ThreadPool& Instance();

  // Size: the machine's hardware threads, at least 2.
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Runs `job` on a pool thread. An exception escaping the job is logged at the exception
  // level and does not take the thread down.
  void Queue(std::function<void()> job);

  std::size_t WorkerThreads() const { return m_threads.size(); }
  // The pool has no separate I/O completion threads; it reports its worker count for both.
  std::size_t CompletionPortThreads() const { return m_threads.size(); }

  // Blocks until every queued job has finished (tests and orderly shutdown).
  void WaitIdle();

 private:
  void WorkerLoop();

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<std::function<void()>> m_jobs;
  std::size_t m_running = 0;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

}  // namespace engine
