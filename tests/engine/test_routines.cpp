// Frame routines: each kind of wait, nesting, stopping, and exceptions.

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/ref.h"
#include "engine/runtime/routine.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "test_support.h"

namespace {

using namespace engine;
using Journal = std::vector<std::string>;

// Journals its own hooks, so tests can see where in the frame a routine resumes.
class Host : public Component {
 public:
  explicit Host(Journal* journal) : m_journal(journal) {}
  // All three hooks are requested because the ordering tests compare the journal as a whole, so a
  // hook left out here would be missing from each expected list.
  FrameHooks hooks() const override { return FrameHooks::Frame | FrameHooks::AfterFrame | FrameHooks::FixedStep; }
  void OnFrame() override { Note("frame"); }
  void OnAfterFrame() override { Note("afterFrame"); }
  void OnFixedStep() override { Note("fixed"); }
  void Note(const std::string& text) { m_journal->push_back(text); }

  // A member function routine, awaited by another member routine.
  Routine LoadConfig(int* stage) {
    *stage = 1;
    // Splits the work over two frames: stage is 1 until the next frame and 2 after it, which lets
    // a test look at Boot while it is still waiting.
    co_await NextFrame{};
    *stage = 2;
  }
  Routine Boot(int* stage, bool* booted) {
    // The awaited child runs at once up to its own first wait, so stage is already 1 when
    // StartRoutine returns. booted can only be set after the child has finished.
    co_await LoadConfig(stage);
    *booted = true;
  }

 private:
  // Not owned: the fixture holds the journal, and it has to outlive each hook call.
  Journal* m_journal;
};

// Notes its destruction: shows that a stopped routine's frame (and its locals) is freed.
struct DestroyNote {
  // The flag belongs to the test rather than to the note, so it can still be read after the frame
  // that held the note is gone.
  explicit DestroyNote(bool* flag) : destroyed(flag) {}
  ~DestroyNote() { *destroyed = true; }
  bool* destroyed;
};

class Routines : public enginetest::EngineTest {
 protected:
  // The base set-up resets the engine, so it must run before the object and its host are created.
  void SetUp() override {
    EngineTest::SetUp();
    object = SceneObject::Create("Host");
    host = object->AddComponent<Host>(&journal);
    Step();  // past first-active
    // Drops the entries of the warm-up frame, so a test sees only what its own steps cause.
    journal.clear();
  }
  // Hands over the journal and leaves it empty, so each expectation covers just the entries since
  // the previous call.
  Journal Take() { return std::exchange(journal, {}); }

  Journal journal;
  // Plain pointers that the fixture does not own. Tests destroy these objects through the engine,
  // and the pointers must not be used after that.
  SceneObject* object = nullptr;
  Host* host = nullptr;
};

// Never ends by itself. The first increment happens inside StartRoutine and one more follows per
// frame, so after 3 frames the count is 4.
Routine Counter(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame{};
  }
}

TEST_F(Routines, NextFrameResumesOncePerFrameAfterTheFrameHooks) {
  int count = 0;
  RoutineHandle handle = host->StartRoutine(Counter(&count));
  EXPECT_TRUE(handle);
  EXPECT_EQ(count, 1);  // runs at once up to its first wait
  Step();
  EXPECT_EQ(count, 2);
  Step(3);
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(host->IsRoutineRunning(handle));

  // The lambda captures nothing and takes the host as a parameter. A coroutine copies its
  // parameters into its own frame, while captures stay in the lambda object, which may be gone by
  // the time the routine resumes.
  auto noting = [](Host* h) -> Routine {
    for (;;) {
      co_await NextFrame{};
      h->Note("routine");
    }
  };
  host->StopRoutine(handle);
  host->StartRoutine(noting(host));
  // Throws away the hook entries of the four frames stepped above.
  Take();
  // The default delta of 0.02 makes exactly one fixed step, hence a single "fixed" in the list.
  Step();
  EXPECT_EQ(Take(), (Journal{"fixed", "frame", "routine", "afterFrame"}));
}

TEST_F(Routines, SecondsFollowScaledTimeAndRealSecondsUnscaledTime) {
  bool scaledDone = false;
  bool realDone = false;
  auto scaled = [](bool* done) -> Routine {
    co_await Seconds{1.0};
    *done = true;
  };
  auto real = [](bool* done) -> Routine {
    co_await RealSeconds{1.0};
    *done = true;
  };
  Time::SetTimeScale(0.5);
  host->StartRoutine(scaled(&scaledDone));
  host->StartRoutine(real(&realDone));
  Step(4, 0.25);  // 1.0 s unscaled, 0.5 s scaled
  EXPECT_TRUE(realDone);
  EXPECT_FALSE(scaledDone);
  // Seven frames in all make 7 * 0.25 * 0.5 = 0.875 s of scaled time, still short of 1.0.
  Step(3, 0.25);
  EXPECT_FALSE(scaledDone);
  // The steps of 0.125 are exact in binary, so the eighth frame reaches 1.0 without rounding
  // error.
  Step(1, 0.25);  // scaled time has advanced by 1.0 s now
  EXPECT_TRUE(scaledDone);

  // Stopped scaled time: only the real-time wait ends.
  scaledDone = realDone = false;
  Time::SetTimeScale(0.0);
  host->StartRoutine(scaled(&scaledDone));
  host->StartRoutine(real(&realDone));
  // Ten frames are 2.5 s of real time, well past the one second awaited, while scaled time does
  // not move at all.
  Step(10, 0.25);
  EXPECT_TRUE(realDone);
  EXPECT_FALSE(scaledDone);
}

TEST_F(Routines, ZeroSecondsStillWaitsAFrame) {
  bool done = false;
  auto routine = [](bool* d) -> Routine {
    co_await Seconds{0.0};
    *d = true;
  };
  host->StartRoutine(routine(&done));
  // Even a wait of no length suspends the routine, so StartRoutine returns before the flag is set.
  EXPECT_FALSE(done);
  Step();
  EXPECT_TRUE(done);
}

TEST_F(Routines, EndOfFrameResumesAfterTheAfterFrameHooks) {
  auto routine = [](Host* h) -> Routine {
    co_await EndOfFrame{};
    h->Note("endOfFrame 1");
    // Awaited at the end of the first frame, so it resumes in the second, between the frame and
    // afterFrame hooks.
    co_await NextFrame{};
    h->Note("routine");
    co_await EndOfFrame{};  // awaited during the frame: the end of the same frame
    h->Note("endOfFrame 2");
    co_await EndOfFrame{};  // awaited at the end of a frame: the end of the next one
    h->Note("endOfFrame 3");
  };
  host->StartRoutine(routine(host));  // between frames: the end of the next frame
  Step();
  EXPECT_EQ(Take(), (Journal{"fixed", "frame", "afterFrame", "endOfFrame 1"}));
  Step();
  EXPECT_EQ(Take(), (Journal{"fixed", "frame", "routine", "afterFrame", "endOfFrame 2"}));
  Step();
  EXPECT_EQ(Take(), (Journal{"fixed", "frame", "afterFrame", "endOfFrame 3"}));
}

TEST_F(Routines, FixedStepResumesAfterEachFixedStep) {
  int steps = 0;
  auto routine = [](int* n) -> Routine {
    for (;;) {
      // Awaiting again from within a fixed step waits for the next step, not the next frame. That
      // is how one long frame can resume the routine twice.
      co_await FixedStep{};
      ++*n;
    }
  };
  host->StartRoutine(routine(&steps));
  Step(1, 0.05);  // 2 fixed steps of 0.02, 0.01 left over
  EXPECT_EQ(steps, 2);
  Step(1, 0.01);  // the left-over makes one more
  EXPECT_EQ(steps, 3);
}

TEST_F(Routines, WaitUntilAndPolledObjectsAreCheckedFromTheNextFrame) {
  // An awaitable object needs no base class here: an IsDone() method is enough for it to be
  // polled.
  struct Task {
    bool done = false;
    bool IsDone() const { return done; }
  };
  bool flag = true;
  int stage = 0;
  auto task = std::make_shared<Task>();
  Task local;
  auto routine = [](bool* f, int* s, std::shared_ptr<Task> t, Task* l) -> Routine {
    co_await WaitUntil{[f] { return *f; }};
    *s = 1;
    // The flag is still true when this wait begins, so it holds until the test clears the flag.
    co_await WaitWhile{[f] { return *f; }};
    *s = 2;
    co_await t;  // shared_ptr: the wait holds the task
    *s = 3;
    co_await *l;  // reference: the caller keeps it alive
    *s = 4;
  };
  host->StartRoutine(routine(&flag, &stage, task, &local));
  EXPECT_EQ(stage, 0);  // true already, but checked only from the next frame on
  Step();
  EXPECT_EQ(stage, 1);
  // Two frames pass without progress because the WaitWhile condition still holds.
  Step(2);
  EXPECT_EQ(stage, 1);
  flag = false;
  Step();
  EXPECT_EQ(stage, 2);
  // The wait on the task began in the previous frame and the task is not done, so the stage stays
  // at 2.
  Step();
  EXPECT_EQ(stage, 2);
  task->done = true;
  Step();
  EXPECT_EQ(stage, 3);
  local.done = true;
  Step();
  EXPECT_EQ(stage, 4);
}

TEST_F(Routines, APolledObjectWithAResultGivesItAsTheValueOfTheWait) {
  struct Answer {
    std::optional<int> value;
    bool IsDone() const { return value.has_value(); }
    // Reads the optional without a check, so it may be called only once IsDone() is true.
    int Result() const { return *value; }
  };
  auto first = std::make_shared<Answer>();
  auto second = std::make_shared<Answer>();
  // Watches the object without keeping it alive, so the last line can tell whether the routine has
  // let go of it.
  std::weak_ptr<Answer> watched = first;
  std::vector<int> got;
  auto routine = [](std::shared_ptr<Answer> a, std::shared_ptr<Answer> b, std::vector<int>* out) -> Routine {
    out->push_back(co_await a);
    // co_await binds tighter than +, so 100 is added to the result of the wait: 6 becomes 106.
    out->push_back(co_await b + 100);
  };
  host->StartRoutine(routine(first, second, &got));
  // Stays usable after the reset below, because the waiting routine still shares ownership of the
  // object.
  Answer* firstRaw = first.get();
  first.reset();  // the wait holds the object
  firstRaw->value = 7;
  EXPECT_TRUE(got.empty());  // answered at once, but checked only from the next frame on
  Step();
  EXPECT_EQ(got, (std::vector<int>{7}));
  // The second object has no value yet, so these frames only poll it.
  Step(2);
  EXPECT_EQ(got, (std::vector<int>{7}));
  second->value = 5;
  second->value = 6;  // the value when the wait is over counts
  Step();
  EXPECT_EQ(got, (std::vector<int>{7, 106}));
  // The routine has ended and its frame is freed, which released the last owner of the first
  // object.
  EXPECT_TRUE(watched.expired());
}

TEST_F(Routines, NestedRoutinesRunAsChildrenOfTheirParent) {
  int stage = 0;
  bool booted = false;
  // Runs Boot and, inside it, LoadConfig up to its wait, all before this call returns. The handle
  // stands for the parent.
  RoutineHandle handle = host->StartRoutine(host->Boot(&stage, &booted));
  EXPECT_EQ(stage, 1);
  EXPECT_FALSE(booted);
  Step();
  // The parent continues in the frame the child finishes.
  EXPECT_EQ(stage, 2);
  EXPECT_TRUE(booted);
  EXPECT_FALSE(host->IsRoutineRunning(handle));
}

TEST_F(Routines, AChildsExceptionReachesItsParent) {
  auto child = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("child failed");
  };
  std::string caught;
  // makeChild is taken by value, so the parent's frame keeps its own copy for as long as the
  // parent runs.
  auto parent = [](std::string* text, auto makeChild) -> Routine {
    try {
      // The child throws one frame later, yet the exception surfaces at this await and so inside
      // the try block.
      co_await makeChild();
    } catch (const std::exception& e) {
      *text = e.what();
    }
  };
  host->StartRoutine(parent(&caught, child));
  Step();
  EXPECT_EQ(caught, "child failed");
  // An exception that a parent handles does not count as escaped, so nothing is logged.
  EXPECT_EQ(log().Count(LogType::Exception), 0);
}

TEST_F(Routines, AnEscapingExceptionIsLoggedAndEndsOnlyThatRoutine) {
  int count = 0;
  auto failing = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("config unreadable");
  };
  RoutineHandle bad = host->StartRoutine(failing());
  host->StartRoutine(Counter(&count));
  Step(3);
  EXPECT_FALSE(host->IsRoutineRunning(bad));
  // One run at the start plus three frames: the failure next to it cost this routine no frame.
  EXPECT_EQ(count, 4);
  ASSERT_EQ(log().Count(LogType::Exception, "config unreadable"), 1);
  // The log names both the component type and its object, so a failing routine can be traced to
  // its host.
  EXPECT_TRUE(log().AnyContains("Host on scene object 'Host'"));
}

TEST_F(Routines, RoutinesStopWithTheirComponentAndFreeTheirFrames) {
  int count = 0;
  bool freed = false;
  auto routine = [](int* n, bool* f) -> Routine {
    // The loop has no exit, so this local is destroyed only when the suspended frame itself is
    // destroyed.
    DestroyNote note(f);
    for (;;) {
      ++*n;
      co_await NextFrame{};
    }
  };
  host->StartRoutine(routine(&count, &freed));
  Step();
  Object::Destroy(host);  // deferred: the routine still runs this frame
  Step();
  // 1 at the start, 2 after the first step and 3 in the frame at whose end the host goes away.
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(freed);
  Step();
  EXPECT_EQ(count, 3);
}

TEST_F(Routines, DeactivationStopsRoutinesButDisablingDoesNot) {
  int kept = 0;
  int stopped = 0;
  RoutineHandle handle = host->StartRoutine(Counter(&kept));
  // Disabling affects the component alone: the counter still moves from 1 to 2 in the next frame.
  host->SetEnabled(false);
  Step();
  EXPECT_EQ(kept, 2);
  EXPECT_TRUE(host->IsRoutineRunning(handle));
  host->SetEnabled(true);

  host->StartRoutine(Counter(&stopped));
  // Deactivating the object ends both routines for good. Reactivating it does not restart them, so
  // the counts stay at 2 and 1.
  object->SetActive(false);
  EXPECT_FALSE(host->IsRoutineRunning(handle));
  object->SetActive(true);
  Step(2);
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(stopped, 1);
}

TEST_F(Routines, StoppingByHandleByAllAndFromInside) {
  int a = 0;
  int b = 0;
  RoutineHandle first = host->StartRoutine(Counter(&a));
  host->StartRoutine(Counter(&b));
  // Stopped before any frame has passed, so only the run made by StartRoutine is counted.
  host->StopRoutine(first);
  Step();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  host->StopAllRoutines();
  Step();
  EXPECT_EQ(b, 2);

  int after = 0;
  auto selfStopping = [](Host* h, int* n) -> Routine {
    // Called while this routine is itself running. It carries on to its next wait and is dropped
    // there.
    h->StopAllRoutines();
    co_await NextFrame{};
    ++*n;  // never reached: stopped as soon as it suspended
  };
  RoutineHandle self = host->StartRoutine(selfStopping(host, &after));
  // The routine was stopped during its first run, so the handle is already dead when StartRoutine
  // returns it.
  EXPECT_FALSE(host->IsRoutineRunning(self));
  Step(2);
  EXPECT_EQ(after, 0);
}

TEST_F(Routines, ARoutineMayDestroyItsOwnObject) {
  auto routine = [](SceneObject* o) -> Routine {
    co_await NextFrame{};
    // Destroys the routine's own host in the middle of a resume, so the engine has to cope with
    // the host being gone when the routine returns.
    Object::DestroyImmediate(o);
  };
  // A Ref turns false once its object is destroyed, whereas the plain pointer could not be tested.
  Ref<SceneObject> ref(object);
  host->StartRoutine(routine(object));
  Step();
  EXPECT_FALSE(ref);
  // One more frame shows that nothing left behind tries to resume the finished routine.
  Step();
}

TEST_F(Routines, StartingOnAnInactiveObjectOrWithAnEmptyRoutineIsRefused) {
  int count = 0;
  object->SetActive(false);
  EXPECT_FALSE(host->StartRoutine(Counter(&count)));
  // Creating a routine does not run its body, so a refused start leaves the count untouched.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(log().Count(LogType::Error, "inactive; activate it"), 1);

  object->SetActive(true);
  Routine routine = Counter(&count);
  // Moving leaves the source empty, and starting that empty routine is what the next line checks.
  Routine moved = std::move(routine);
  EXPECT_FALSE(host->StartRoutine(std::move(routine)));
  EXPECT_TRUE(host->StartRoutine(std::move(moved)));
  EXPECT_EQ(count, 1);
}

}  // namespace
