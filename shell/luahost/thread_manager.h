#pragma once
// How many pool threads the shell's file work may use, and the one way it queues that work.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZvFramework {

struct ThreadEvent {
  std::string Key;
  std::vector<std::any> evParams;
};

class ThreadManager {
 public:
  static constexpr int32_t Min = 2;
  static constexpr int32_t Max = 10;

  // Reads the pool's thread counts, logs them and records them clamped to [Min, Max].
  static void Init();
  // The same with the counts given (what Init reads from the pool).
  static void Init(int32_t workerThreads, int32_t completionPortThreads);

  static void QueueUserWorkItem(std::function<void(std::any)> callback, std::any state);

  static int32_t MaxWorkerThreads() { return s_maxWorkerThreads; }
  static void SetMaxWorkerThreads(int32_t value) { s_maxWorkerThreads = value; }
  static int32_t MaxCompletionPortThreads() { return s_maxCompletionPortThreads; }
  static void SetMaxCompletionPortThreads(int32_t value) { s_maxCompletionPortThreads = value; }

  static void ResetForTests() { s_maxWorkerThreads = s_maxCompletionPortThreads = 2; }

 private:
  static inline int32_t s_maxWorkerThreads = 2;
  static inline int32_t s_maxCompletionPortThreads = 2;
};

}  // namespace ZvFramework
