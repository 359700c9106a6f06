// The engine log: main-thread and threaded handlers, re-entrant logging, changes to the
// handler lists during delivery.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "test_support.h"

namespace {

using namespace engine;

struct Seen {
  std::string handler;
  std::string message;
  bool onMainThread;
};

class LogTest : public enginetest::EngineTest {
 protected:
  std::mutex mutex;
  std::vector<Seen> seen;
  LogHandler Note(const std::string& name) {
    return [this, name](const std::string& message, const std::string&, LogType) {
      std::lock_guard lock(mutex);
      seen.push_back({name, message, IsMainThread()});
    };
  }
};

TEST_F(LogTest, WorkerMessagesReachOnlyThreadedHandlers) {
  Log::AddMainThreadHandler(Note("main"));
  Log::AddThreadedHandler(Note("threaded"));
  Log::AddMainThreadHandler(Note("main2"));

  Log::Info("from main");
  std::thread worker([] { Log::Warning("from worker"); });
  worker.join();

  ASSERT_EQ(seen.size(), 4u);
  // A main-thread message reaches every handler, in the order they were added.
  EXPECT_EQ(seen[0].handler, "main");
  EXPECT_EQ(seen[1].handler, "threaded");
  EXPECT_EQ(seen[2].handler, "main2");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].message, "from main");
    EXPECT_TRUE(seen[i].onMainThread);
  }
  // A worker's message reaches the threaded handler only, on the worker.
  EXPECT_EQ(seen[3].handler, "threaded");
  EXPECT_EQ(seen[3].message, "from worker");
  EXPECT_FALSE(seen[3].onMainThread);
}

TEST_F(LogTest, MessageFieldsAndTypesArePassedThrough) {
  std::vector<std::tuple<std::string, std::string, LogType>> got;
  Log::AddMainThreadHandler([&](const std::string& m, const std::string& s, LogType t) { got.emplace_back(m, s, t); });
  Log::Error("e");
  Log::Assert("a");
  Log::Warning("w");
  Log::Info("i");
  Log::Exception("x", "trace");
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], std::make_tuple("e", "", LogType::Error));
  EXPECT_EQ(got[1], std::make_tuple("a", "", LogType::Assert));
  EXPECT_EQ(got[2], std::make_tuple("w", "", LogType::Warning));
  EXPECT_EQ(got[3], std::make_tuple("i", "", LogType::Log));
  EXPECT_EQ(got[4], std::make_tuple("x", "trace", LogType::Exception));
  EXPECT_EQ(static_cast<int>(LogType::Exception), 4);
}

TEST_F(LogTest, HandlersMayLogWithoutDeadlockOrEndlessRecursion) {
  std::atomic<int> echoes{0};
  // Logs on every message it gets, its own included.
  Log::AddThreadedHandler([&](const std::string& message, const std::string&, LogType) {
    ++echoes;
    Log::Info("echo of " + message);
  });
  Log::AddMainThreadHandler(Note("file"));
  Log::Info("start");
  // "start" and the one nested "echo of start" are delivered; the echo of the echo is not.
  EXPECT_EQ(echoes.load(), 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, "echo of start");
  EXPECT_EQ(seen[1].message, "start");

  std::thread worker([] { Log::Info("worker start"); });
  worker.join();
  EXPECT_EQ(echoes.load(), 4);
}

TEST_F(LogTest, HandlersMayBeRemovedWhileAMessageIsDelivered) {
  int removerId = 0;
  int victimId = Log::AddMainThreadHandler(Note("victim"));
  removerId = Log::AddMainThreadHandler([&](const std::string&, const std::string&, LogType) {
    Log::RemoveHandler(victimId);
    Log::RemoveHandler(removerId);
  });
  Log::AddMainThreadHandler(Note("last"));
  Log::Info("one");
  Log::Info("two");
  std::vector<std::string> order;
  for (const auto& s : seen) order.push_back(s.handler + ":" + s.message);
  EXPECT_EQ(order, (std::vector<std::string>{"victim:one", "last:one", "last:two"}));
}

// The owner of a handler may go as soon as RemoveHandler returns: a call in progress on another
// thread has finished by then, and none starts afterwards.
TEST_F(LogTest, RemoveHandlerWaitsForACallInProgressOnAnotherThread) {
  std::mutex gate;
  std::condition_variable changed;
  bool entered = false;
  bool release = false;
  std::atomic<int> step{0};
  std::atomic<int> handlerDoneAt{0};
  std::atomic<int> removeReturnedAt{0};
  std::atomic<int> callsAfterRemoval{0};
  std::atomic<bool> removed{false};
  const int id = Log::AddThreadedHandler([&](const std::string&, const std::string&, LogType) {
    if (removed) ++callsAfterRemoval;
    std::unique_lock lock(gate);
    if (entered) return;  // only the first call is held
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    handlerDoneAt = ++step;
  });
  std::thread writer([] { Log::Info("held"); });
  {
    std::unique_lock lock(gate);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
  }
  std::thread remover([&] {
    Log::RemoveHandler(id);
    removed = true;
    removeReturnedAt = ++step;
  });
  // The remover cannot finish while the handler is held; give it the chance to do it wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(removeReturnedAt.load(), 0);
  {
    std::lock_guard lock(gate);
    release = true;
  }
  changed.notify_all();
  remover.join();
  writer.join();
  EXPECT_EQ(handlerDoneAt.load(), 1);
  EXPECT_EQ(removeReturnedAt.load(), 2);
  Log::Info("after");
  EXPECT_EQ(callsAfterRemoval.load(), 0);
}

TEST_F(LogTest, AHandlerMayRemoveItselfWhileRunning) {
  int calls = 0;
  int id = 0;
  id = Log::AddMainThreadHandler([&](const std::string&, const std::string&, LogType) {
    ++calls;
    Log::RemoveHandler(id);  // must not wait for its own call
  });
  Log::Info("one");
  Log::Info("two");
  EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, AThrowingHandlerDoesNotStopTheOthers) {
  Log::AddMainThreadHandler([](const std::string&, const std::string&, LogType) { throw std::runtime_error("bad"); });
  Log::AddMainThreadHandler(Note("after"));
  Log::Info("message");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].handler, "after");
}

TEST_F(LogTest, ConcurrentWritersAndHandlerChanges) {
  std::atomic<int> received{0};
  Log::AddThreadedHandler([&](const std::string&, const std::string&, LogType) { ++received; });
  constexpr int kThreads = 4;
  constexpr int kMessages = 250;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([] {
      for (int i = 0; i < kMessages; ++i) Log::Info("message");
    });
  }
  // Meanwhile the main thread adds and removes handlers of its own.
  for (int i = 0; i < 200; ++i)
    Log::RemoveHandler(Log::AddThreadedHandler([](const std::string&, const std::string&, LogType) {}));
  for (auto& w : writers) w.join();
  EXPECT_EQ(received.load(), kThreads * kMessages);
}

}  // namespace
