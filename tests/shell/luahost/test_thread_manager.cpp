// Worker-thread limits and the work queue.

#include <atomic>

#include <gtest/gtest.h>

#include "engine/threading/thread_pool.h"
#include "luahost/thread_manager.h"
#include "shell/shell_fixture.h"

using ZvFramework::ThreadManager;

namespace {

// Checks the thread limits and the queue that passes work to the engine's thread pool. Init clamps
// and records the limits for the whole class, while queued jobs receive their state as std::any
// and run on pool threads. Tests wait for the pool to go idle before reading what jobs wrote.
class ThreadManagerTest : public zvtest::ShellTest {};

TEST_F(ThreadManagerTest, LimitsAreTwoBeforeInitAndClampedAfter) {
  // Read before the Init calls below, because the limits are class-wide and Init overwrites them.
  EXPECT_EQ(ThreadManager::MaxWorkerThreads(), 2);
  EXPECT_EQ(ThreadManager::MaxCompletionPortThreads(), 2);
  struct Case {
    int reported;
    int recorded;
  };
  // Limits are kept within 2 to 10: a reported 1 is recorded as 2, 6 stays 6, and 64 becomes 10.
  for (const Case c : {Case{1, 2}, Case{0, 2}, Case{2, 2}, Case{6, 6}, Case{10, 10}, Case{64, 10}}) {
    ThreadManager::Init(c.reported, c.reported);
    EXPECT_EQ(ThreadManager::MaxWorkerThreads(), c.recorded) << c.reported;
    EXPECT_EQ(ThreadManager::MaxCompletionPortThreads(), c.recorded) << c.reported;
  }
}

TEST_F(ThreadManagerTest, InitLogsTheUnclampedCounts) {
  zvtest::LogCapture log;
  ThreadManager::Init(64, 1);
  // The log shows the raw 64 and 1, not the clamped 10 and 2.
  EXPECT_TRUE(log.Contains("线程:MaxWorkerThreads=64,MaxCompletionPortThreads=1"));
  ThreadManager::Init();
  const int pool = static_cast<int>(engine::ThreadPool::Instance().WorkerThreads());
  EXPECT_GE(ThreadManager::MaxWorkerThreads(), 2);
  // Init without arguments takes the pool's own size and applies the same clamp.
  EXPECT_EQ(ThreadManager::MaxWorkerThreads(), std::min(std::max(pool, 2), 10));
}

TEST_F(ThreadManagerTest, QueuedWorkRunsOffTheMainThreadWithItsState) {
  // Jobs write these from several threads through captured references, so they must be atomic and
  // must outlive the work.
  std::atomic<int> sum{0};
  std::atomic<bool> offMain{true};
  const auto mainId = std::this_thread::get_id();
  for (int i = 1; i <= 10; ++i) {
    ThreadManager::QueueUserWorkItem(
        [&](std::any state) {
          sum += std::any_cast<int>(state);
          if (std::this_thread::get_id() == mainId) offMain = false;
        },
        i);
  }
  // Without this wait the sum could be read early and the locals could go away under running jobs.
  engine::ThreadPool::Instance().WaitIdle();
  EXPECT_EQ(sum, 55);
  EXPECT_TRUE(offMain);
}

TEST_F(ThreadManagerTest, AFailingJobIsLoggedAndThePoolGoesOn) {
  zvtest::LogCapture log;
  // An exception leaving a thread function would end the process, so the throw has to be caught
  // and logged; the second job shows that the pool still works.
  ThreadManager::QueueUserWorkItem([](std::any) { throw std::runtime_error("job broke"); }, {});
  std::atomic<bool> ran{false};
  ThreadManager::QueueUserWorkItem([&](std::any) { ran = true; }, {});
  engine::ThreadPool::Instance().WaitIdle();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(log.Contains("job broke"));
}

}  // namespace
