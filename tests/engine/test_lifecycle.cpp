// Component hooks: their order, activation and enabling, and changes to the per-frame lists
// while they are walked.

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "test_support.h"

namespace {

using namespace engine;
using enginetest::Recorder;
using Journal = std::vector<std::string>;

// Takes components through creation, enabling, frames and destruction and checks the exact
// sequence of their hooks. Recorders append "tag:hook" lines to the journal they are given a
// pointer to, so several components share one ordered record. A test changes a state or advances
// frames with Step, then compares what Take hands back. Other components change their neighbours,
// throw, or log their preparation from inside a frame, to show what the player does when its lists
// change or a hook fails.
class Lifecycle : public enginetest::EngineTest {
 protected:
  Journal journal;
  // Moves the entries out and leaves an empty journal at the same address, so the recorders'
  // pointers stay valid and each check sees only the hooks since the last Take.
  Journal Take() { return std::exchange(journal, {}); }
};

TEST_F(Lifecycle, HooksRunInTheirOrderOverALifetime) {
  SceneObject* object = SceneObject::Create("Object");
  Recorder* recorder = object->AddComponent<Recorder>(&journal, "r");
  EXPECT_EQ(Take(), (Journal{"r:create", "r:enable"}));

  // 0.02 s frames hold exactly one fixed step. The first one comes before the first-active
  // phase, and a component gets no fixed step before its first-active hook.
  Step();
  EXPECT_EQ(Take(), (Journal{"r:firstActive", "r:frame", "r:afterFrame"}));
  Step();
  // The first-active hook ran in the previous frame, so from here on the fixed step reaches the
  // component and comes before the frame hook.
  EXPECT_EQ(Take(), (Journal{"r:fixed", "r:frame", "r:afterFrame"}));

  object->SetActive(false);
  EXPECT_EQ(Take(), (Journal{"r:disable"}));
  Step();
  EXPECT_TRUE(Take().empty());
  object->SetActive(true);
  EXPECT_EQ(Take(), (Journal{"r:enable"}));  // created and started once only
  Step();
  EXPECT_EQ(Take(), (Journal{"r:fixed", "r:frame", "r:afterFrame"}));

  recorder->SetEnabled(false);
  // Repeating the current state is no change, so only one disable is recorded.
  recorder->SetEnabled(false);
  EXPECT_EQ(Take(), (Journal{"r:disable"}));
  recorder->SetEnabled(true);
  EXPECT_EQ(Take(), (Journal{"r:enable"}));

  Object::DestroyImmediate(object);
  // An enabled component is disabled before it is destroyed, so cleanup in the disable hook runs
  // in either case.
  EXPECT_EQ(Take(), (Journal{"r:disable", "r:destroy"}));
}

TEST_F(Lifecycle, ComponentsOfAnInactiveObjectAreCreatedWhenItFirstBecomesActive) {
  SceneObject* object = SceneObject::Create("Object");
  // Has to come before AddComponent, which on an active object would run the create and enable
  // hooks at once.
  object->SetActive(false);
  object->AddComponent<Recorder>(&journal, "r");
  Step(2);
  EXPECT_TRUE(Take().empty());

  object->SetActive(true);
  EXPECT_EQ(Take(), (Journal{"r:create", "r:enable"}));
  Step();
  EXPECT_EQ(Take(), (Journal{"r:firstActive", "r:frame", "r:afterFrame"}));
}

TEST_F(Lifecycle, NeverActivatedComponentsGetNoDestroyHook) {
  SceneObject* object = SceneObject::Create("Object");
  object->SetActive(false);
  object->AddComponent<Recorder>(&journal, "r");
  Object::DestroyImmediate(object);
  // The destroy hook is the counterpart of the create hook: as that never ran, there is nothing to
  // undo.
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, ActivationCascadesThroughTheHierarchy) {
  SceneObject* parent = SceneObject::Create("Parent");
  SceneObject* child = SceneObject::Create("Child", parent);
  SceneObject* sleeper = SceneObject::Create("Sleeper", parent);
  sleeper->SetActive(false);
  parent->AddComponent<Recorder>(&journal, "parent");
  child->AddComponent<Recorder>(&journal, "child");
  // Its object is already inactive, so this recorder gets no hook at all and must not turn up in
  // any list below.
  sleeper->AddComponent<Recorder>(&journal, "sleeper");
  Take();

  parent->SetActive(false);
  EXPECT_EQ(Take(), (Journal{"parent:disable", "child:disable"}));
  // A parent's state changes only activeInHierarchy; the child keeps its own flag, which is why it
  // comes back with the parent.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());

  // The sleeper's own flag keeps it inactive when its parent comes back.
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Journal{"parent:enable", "child:enable"}));
  EXPECT_FALSE(sleeper->activeInHierarchy());

  // Moving an object under an inactive parent deactivates it, and back again.
  child->transform().SetParent(&sleeper->transform());
  EXPECT_EQ(Take(), (Journal{"child:disable"}));
  // As a root the child depends on its own flag alone, which was true all along.
  child->transform().SetParent(nullptr);
  EXPECT_EQ(Take(), (Journal{"child:enable"}));
}

TEST_F(Lifecycle, DisabledComponentsWaitForFirstActiveAndGetNoFrameHooks) {
  SceneObject* object = SceneObject::Create("Object");
  Recorder* recorder = object->AddComponent<Recorder>(&journal, "r");
  // Disabled before any frame has run, so the first-active hook is still owed and comes in the
  // first frame after enabling. As in any first frame, there is no fixed step.
  recorder->SetEnabled(false);
  Take();
  Step(2);
  EXPECT_TRUE(Take().empty());
  recorder->SetEnabled(true);
  Step();
  EXPECT_EQ(Take(), (Journal{"r:enable", "r:firstActive", "r:frame", "r:afterFrame"}));
}

// Acts on other components from inside its per-frame hook.
class Meddler : public Component {
 public:
  std::function<void()> action;
  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnFrame() override {
    // Empties the member before the call, so an action runs in one frame only. The callable lives
    // in a temporary until it returns, even if it assigns a new action.
    if (action) std::exchange(action, nullptr)();
  }
};

TEST_F(Lifecycle, ComponentsAddedDuringAFrameStartOnTheNext) {
  SceneObject* object = SceneObject::Create("Object");
  auto* meddler = object->AddComponent<Meddler>();
  // Gets the meddler through its first frame, so the next one differs only by the action.
  Step();
  meddler->action = [&] { object->AddComponent<Recorder>(&journal, "late"); };
  Step();
  // Created at once, but its first-active and frame hooks wait for the next frame.
  EXPECT_EQ(Take(), (Journal{"late:create", "late:enable"}));
  Step();
  EXPECT_EQ(Take(), (Journal{"late:firstActive", "late:frame", "late:afterFrame"}));
}

TEST_F(Lifecycle, ComponentsRemovedDuringAFrameMissTheRestOfIt) {
  SceneObject* object = SceneObject::Create("Object");
  auto* meddler = object->AddComponent<Meddler>();
  Recorder* doomed = object->AddComponent<Recorder>(&journal, "doomed");
  Recorder* disabled = object->AddComponent<Recorder>(&journal, "disabled");
  Recorder* kept = object->AddComponent<Recorder>(&journal, "kept");
  // Hooks run in the order the components were added, so the meddler, added first, acts before the
  // others' frame hooks.
  Step();
  Take();
  meddler->action = [&] {
    Object::DestroyImmediate(doomed);
    disabled->SetEnabled(false);
  };
  Step();
  // The fixed steps had finished when the action ran, so all three recorders show one. After it
  // the destroyed and the disabled one get neither frame nor after-frame hook, while the one
  // behind them is not skipped.
  EXPECT_EQ(Take(), (Journal{"doomed:fixed", "disabled:fixed", "kept:fixed", "doomed:disable", "doomed:destroy",
                             "disabled:disable", "kept:frame", "kept:afterFrame"}));
  EXPECT_TRUE(kept->isActiveAndEnabled());
}

TEST_F(Lifecycle, OnlyComponentsWithDeclaredFrameWorkAreVisitedPerFrame) {
  // Overrides OnFrame but declares no per-frame work: never called.
  struct Undeclared : Component {
    int* calls;
    explicit Undeclared(int* c) : calls(c) {}
    void OnFrame() override { ++*calls; }
  };
  int calls = 0;
  SceneObject* object = SceneObject::Create("Object");
  for (int i = 0; i < 50; ++i) object->AddComponent<Undeclared>(&calls);
  // Registration goes by what hooks() returns, not by which methods are overridden, so fifty such
  // components add nothing to the per-frame list.
  EXPECT_EQ(Player::Instance().FrameHookCount(), 0);
  Recorder* recorder = object->AddComponent<Recorder>(&journal, "r", FrameHooks::Frame);
  EXPECT_EQ(Player::Instance().FrameHookCount(), 1);
  Step(3);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:frame"), 3);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:afterFrame"), 0);
  recorder->SetEnabled(false);
  // Disabling takes the component off the list instead of leaving it to be skipped each frame.
  EXPECT_EQ(Player::Instance().FrameHookCount(), 0);
}

TEST_F(Lifecycle, AThrowingHookIsLoggedAndTheFrameGoesOn) {
  struct Thrower : Component {
    FrameHooks hooks() const override { return FrameHooks::Frame; }
    void OnFrame() override { throw std::runtime_error("frame hook failed"); }
  };
  SceneObject* object = SceneObject::Create("Faulty");
  object->AddComponent<Thrower>();
  // Added after the thrower, so its hook is the one that would be lost if the exception ended the
  // walk.
  object->AddComponent<Recorder>(&journal, "after", FrameHooks::Frame);
  Step(2);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "after:frame"), 2);
  // Once per frame: a component that throws stays enabled and is called again in the next frame.
  ASSERT_EQ(log().Count(LogType::Exception, "frame hook failed"), 2);
  EXPECT_TRUE(log().AnyContains("OnFrame on scene object 'Faulty'"));
}

// A frame-only component whose preparer, one per Kind, notes the group it is handed.
template <char Kind>
class Preparing : public Component {
 public:
  Preparing(Journal* journal, std::string tag) : m_journal(journal), m_tag(std::move(tag)) {}
  FrameHooks hooks() const override { return FrameHooks::Frame; }
  // Each Kind instantiates its own Prepare, so the function's address tells the kinds apart and
  // neighbours with the same address form one run.
  FramePreparer framePreparer() const override { return &Prepare; }
  void OnFrame() override {
    m_journal->push_back(m_tag + ":frame");
    if (action) std::exchange(action, nullptr)();
  }
  // The cast relies on the group holding only components that returned this very function, and the
  // use of group[0] on count being at least 1. A throw comes before any entry is written, so a
  // failed preparation leaves no trace in the journal.
  static void Prepare(Component* const* group, int count) {
    if (s_throw) throw std::runtime_error("prepare failed");
    std::string line = std::string("prepare ") + Kind + ":";
    for (int i = 0; i < count; ++i) line += (i > 0 ? "," : "") + static_cast<Preparing*>(group[i])->m_tag;
    static_cast<Preparing*>(group[0])->m_journal->push_back(line);
  }

  std::function<void()> action;
  static inline bool s_throw = false;

 private:
  Journal* m_journal;
  std::string m_tag;
};

TEST_F(Lifecycle, PreparersGetEachRunOfTheirComponentsBeforeItsFirstFrameHook) {
  SceneObject* object = SceneObject::Create("Object");
  object->AddComponent<Preparing<'a'>>(&journal, "a1");
  object->AddComponent<Preparing<'a'>>(&journal, "a2");
  object->AddComponent<Preparing<'b'>>(&journal, "b1");
  object->AddComponent<Preparing<'a'>>(&journal, "a3");
  // Has no preparer of this kind and so ends the run of a3; without it c0 and the rest would join
  // that run.
  object->AddComponent<Recorder>(&journal, "r", FrameHooks::Frame);
  // A run longer than a group is handed over a group at a time.
  const int run = kFramePrepareGroup + 1;
  for (int i = 0; i < run; ++i) object->AddComponent<Preparing<'a'>>(&journal, "c" + std::to_string(i));
  Take();
  Step();
  Journal expected{"r:firstActive", "prepare a:a1,a2", "a1:frame", "a2:frame", "prepare b:b1",
                   "b1:frame",      "prepare a:a3",    "a3:frame", "r:frame"};
  std::string group = "prepare a:";
  for (int i = 0; i < kFramePrepareGroup; ++i) group += (i > 0 ? ",c" : "c") + std::to_string(i);
  expected.push_back(group);
  for (int i = 0; i < kFramePrepareGroup; ++i) expected.push_back("c" + std::to_string(i) + ":frame");
  // The one component left over gets a preparation of its own, and only after the frame hooks of
  // the full group have run.
  expected.push_back("prepare a:c" + std::to_string(run - 1));
  expected.push_back("c" + std::to_string(run - 1) + ":frame");
  EXPECT_EQ(Take(), expected);
}

TEST_F(Lifecycle, PreparedComponentsRemovedByAnEarlierHookMissTheirFrameAndFailuresAreLogged) {
  SceneObject* object = SceneObject::Create("Prepared");
  auto* first = object->AddComponent<Preparing<'a'>>(&journal, "first");
  auto* doomed = object->AddComponent<Preparing<'a'>>(&journal, "doomed");
  auto* disabled = object->AddComponent<Preparing<'a'>>(&journal, "disabled");
  object->AddComponent<Preparing<'a'>>(&journal, "kept");
  Step();
  Take();
  first->action = [&] {
    Object::DestroyImmediate(doomed);
    disabled->SetEnabled(false);
  };
  Step();
  // The group was handed over whole before the first hook ran, so it still names the two that this
  // hook then removes. Their state is checked again before each call, and they get no frame hook.
  EXPECT_EQ(Take(), (Journal{"prepare a:first,doomed,disabled,kept", "first:frame", "kept:frame"}));
  Preparing<'a'>::s_throw = true;
  Step();
  // The flag is static and would otherwise make later tests with this Kind fail too.
  Preparing<'a'>::s_throw = false;
  // A failed preparation does not cost the components their frame hooks, and the two remaining
  // ones form one run, hence a single logged exception.
  EXPECT_EQ(Take(), (Journal{"first:frame", "kept:frame"}));
  EXPECT_EQ(log().Count(LogType::Exception, "prepare failed"), 1);
  EXPECT_TRUE(log().AnyContains("PrepareFrame on scene object 'Prepared'"));
}

TEST_F(Lifecycle, PauseFocusAndQuitReachCreatedComponents) {
  SceneObject* awake = SceneObject::Create("Awake");
  awake->AddComponent<Recorder>(&journal, "awake");
  SceneObject* asleep = SceneObject::Create("Asleep");
  asleep->SetActive(false);
  asleep->AddComponent<Recorder>(&journal, "asleep");  // never created: gets nothing
  Take();

  Player& player = Player::Instance();
  player.SetPaused(true);
  // Already paused, so no second pause entry follows.
  player.SetPaused(true);
  player.SetPaused(false);
  player.SetFocused(false);
  player.SetFocused(true);
  EXPECT_EQ(Take(), (Journal{"awake:pause", "awake:resume", "awake:blur", "awake:focus"}));

  player.Quit(3);
  // The first request wins: the code stays 3, and over the two frames that follow the quit hook
  // runs just once.
  player.Quit(5);
  EXPECT_TRUE(player.QuitRequested());
  EXPECT_EQ(player.QuitCode(), 3);
  Step();
  Step();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "awake:quit"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "asleep:quit"), 0);
}

}  // namespace
