/*
 * Runs queued jobs on a fixed set of threads, starting them in the order they were queued. Queue
 * appends under the lock and wakes one worker; WorkerLoop takes the front job, runs it unlocked,
 * then signals WaitIdle and the main thread. One mutex guards the queue, the running count and the
 * stop flag.
 */
#include "engine/threading/thread_pool.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace engine {

ThreadPool& ThreadPool::Instance() {
  static ThreadPool pool(std::max(2u, std::thread::hardware_concurrency()));
  return pool;
}

ThreadPool::ThreadPool(std::size_t threads) {
  threads = std::max<std::size_t>(threads, 1);
  m_threads.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (auto& t : m_threads) t.join();
}

void ThreadPool::Queue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

// A job must not call this: its own run keeps m_running above zero, so the wait would never end.
void ThreadPool::WaitIdle() {
  std::unique_lock<std::mutex> guard(m_lock);
  m_idle.wait(guard, [this] { return m_jobs.empty() && m_running == 0; });
}

void ThreadPool::WorkerLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
      // Queued jobs still run when the pool stops, so no work item is silently dropped.
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
      // Counted under the same lock as the pop, so WaitIdle cannot see an empty queue while a
      // taken job is still uncounted.
      ++m_running;
    }
    try {
      job();
    } catch (const std::exception& e) {
      Log::Exception(std::string("worker job failed: ") + e.what());
    } catch (...) {
      Log::Exception("worker job failed with an unknown exception");
    }
    {
      std::lock_guard<std::mutex> guard(m_lock);
      --m_running;
      if (m_jobs.empty() && m_running == 0) m_idle.notify_all();
    }
    // A routine may be waiting for what the job did.
    WakeMainThread();
  }
}

}  // namespace engine
