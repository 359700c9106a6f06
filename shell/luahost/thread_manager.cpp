/*
 * Keeps two limits for file work, worker threads and completion-port threads, and passes callbacks
 * on to the engine's pool. The parameterless Init feeds the pool's own counts to the two-argument
 * one. Both limits are shared statics that read 2 until Init or a setter changes them.
 */
#include "luahost/thread_manager.h"

#include "engine/core/log.h"
#include "engine/threading/thread_pool.h"

namespace ZvFramework {

namespace {
// 1 or less becomes 2, 2 to 10 pass unchanged, and 16 becomes 10.
int32_t Clamp(int32_t value) {
  if (value <= 1) return ThreadManager::Min;
  if (value > ThreadManager::Max) return ThreadManager::Max;
  return value;
}
}  // namespace

void ThreadManager::Init() {
  auto& pool = engine::ThreadPool::Instance();
  Init(static_cast<int32_t>(pool.WorkerThreads()), static_cast<int32_t>(pool.CompletionPortThreads()));
}

void ThreadManager::Init(int32_t workerThreads, int32_t completionPortThreads) {
  s_maxWorkerThreads = workerThreads;
  s_maxCompletionPortThreads = completionPortThreads;
  engine::Log::Info("线程:MaxWorkerThreads=" + std::to_string(workerThreads) +
                    ",MaxCompletionPortThreads=" + std::to_string(completionPortThreads));
  // Only the recorded limits are clamped; the pool itself keeps its size.
  s_maxWorkerThreads = Clamp(s_maxWorkerThreads);
  s_maxCompletionPortThreads = Clamp(s_maxCompletionPortThreads);
}

void ThreadManager::QueueUserWorkItem(std::function<void(std::any)> callback, std::any state) {
  engine::ThreadPool::Instance().Queue([callback = std::move(callback), state = std::move(state)] { callback(state); });
}

}  // namespace ZvFramework
