// The main-thread dispatcher and the multicast event.

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/core/event.h"
#include "engine/core/main_thread.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/scene/scene_object.h"
#include "test_support.h"

namespace {

using namespace engine;

class Dispatcher : public enginetest::EngineTest {};

TEST_F(Dispatcher, ActionsFromOtherThreadsRunOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::atomic<bool> offMain{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([t, &order, &offMain] {
      for (int i = 0; i < 50; ++i) {
        MainThreadDispatcher::Enqueue([t, i, &order, &offMain] {
          if (!IsMainThread()) offMain = true;
          // Encodes the thread and its sequence number, so 2049 is item 49 of thread 2. The vector
          // needs no lock because the actions are expected to run on the main thread alone, which
          // offMain checks.
          order.push_back(t * 1000 + i);
        });
      }
    });
  }
  // Joining first ensures that all 3 × 50 actions are queued before the pending count is compared
  // with 150.
  for (auto& w : workers) w.join();

  // No dispatcher yet: the actions wait.
  Step();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(MainThreadDispatcher::PendingCount(), 150);

  SceneObject::Create("AppMain")->AddComponent<MainThreadDispatcher>();
  Step();
  ASSERT_EQ(order.size(), 150u);
  EXPECT_FALSE(offMain);
  // Each thread's actions keep the order they were queued in.
  for (int t = 0; t < 3; ++t) {
    // Starting at -1 lets item 0 pass the strict comparison, which also catches duplicates; ending
    // at 49 shows the thread's last item ran last.
    int last = -1;
    for (int v : order) {
      if (v / 1000 != t) continue;
      EXPECT_GT(v % 1000, last);
      last = v % 1000;
    }
    EXPECT_EQ(last, 49);
  }
}

TEST_F(Dispatcher, AThrowingActionIsLoggedAndTheRestRun) {
  SceneObject::Create("AppMain")->AddComponent<MainThreadDispatcher>();
  std::vector<std::string> ran;
  MainThreadDispatcher::Enqueue([&] { ran.push_back("first"); });
  MainThreadDispatcher::Enqueue([] { throw std::runtime_error("reload failed"); });
  MainThreadDispatcher::Enqueue([&] {
    ran.push_back("third");
    // Queued while the dispatcher is working through its actions, this one must wait for the next
    // Step, so the first check sees two entries.
    MainThreadDispatcher::Enqueue([&] { ran.push_back("queued by an action"); });
  });
  Step();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(log().Count(LogType::Exception, "reload failed"), 1);
  Step();
  EXPECT_EQ(ran.back(), "queued by an action");
}

TEST(EventTest, ListenersRunInOrderOverACopy) {
  Event<int, const std::string&> event;
  std::vector<std::string> calls;
  int second = 0;
  event.Add([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
  // The listener captures second by reference, so by the time Invoke runs it holds the id returned
  // here and the listener can remove itself.
  second = event.Add([&](int n, const std::string&) {
    calls.push_back("b" + std::to_string(n));
    event.Remove(second);
    event.Add([&](int, const std::string&) { calls.push_back("added"); });
  });
  EXPECT_EQ(event.Count(), 2);
  event.Invoke(1, "x");
  // The listener added during the call stays silent until the next Invoke, where it answers in
  // place of the removed one.
  EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1"}));
  event.Invoke(2, "y");
  EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1", "a2y", "added"}));
  // The id was already removed from inside the listener, so a second removal reports false.
  EXPECT_FALSE(event.Remove(second));
  event.Clear();
  EXPECT_EQ(event.Count(), 0);
  event.Invoke(3, "z");
  EXPECT_EQ(calls.size(), 4u);
}

}  // namespace
