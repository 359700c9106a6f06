#include "engine/runtime/player.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/render_texture.h"
#include "engine/render/sorting_layer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/device.h"
#include "engine/runtime/input.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/routine_scheduler.h"
#include "engine/runtime/screen.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/secure_store.h"
#include "engine/storage/stored_settings.h"
#include "engine/tween/tween.h"
#include "engine/web/web_request.h"

namespace engine {
namespace {

constexpr int kDefaultTargetFrameRate = 60;

enum HookListIndex { kFrameList = 0, kAfterFrameList = 1, kFixedStepList = 2 };

// Components with one kind of per-frame work, in registration order. Removal leaves a hole
// that the next walk compacts, so hooks may add or remove components while the list is walked:
// a component added during a walk is visited from the next walk on.
class HookList {
 public:
  explicit HookList(int index) : m_index(index) {}

  void Add(Component& c, int& slot) {
    if (slot >= 0) return;
    slot = static_cast<int>(m_items.size());
    m_items.push_back(&c);
  }
  void Remove(int& slot) {
    if (slot < 0) return;
    m_items[static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    m_holes = true;
  }
  template <class SlotOf, class F>
  void ForEach(SlotOf&& slotOf, F&& visit) {
    ForEachPrepared(
        slotOf, [](Component* const*, size_t, size_t count) { return count; }, visit);
  }
  // ForEach that lets `prepare(items, i, count)` look at the items from i on before the visit of
  // item i; it returns the index of the next item it wants to see.
  template <class SlotOf, class Prepare, class F>
  void ForEachPrepared(SlotOf&& slotOf, Prepare&& prepare, F&& visit) {
    Compact(slotOf);
    ++m_walking;
    const size_t count = m_items.size();
    size_t due = 0;
    for (size_t i = 0; i < count; ++i) {
      Component* c = m_items[i];
      if (c == nullptr) continue;
      if (i >= due) due = prepare(m_items.data(), i, count);
      visit(*c);
    }
    --m_walking;
  }
  template <class SlotOf>
  void Compact(SlotOf&& slotOf) {
    if (m_walking > 0 || !m_holes) return;
    size_t kept = 0;
    for (Component* c : m_items) {
      if (c == nullptr) continue;
      slotOf(*c, m_index) = static_cast<int>(kept);
      m_items[kept++] = c;
    }
    m_items.resize(kept);
    m_holes = false;
  }
  int Count() const {
    int n = 0;
    for (Component* c : m_items) n += c != nullptr ? 1 : 0;
    return n;
  }
  void Clear() {
    m_items.clear();
    m_holes = false;
  }

 private:
  int m_index;
  std::vector<Component*> m_items;
  int m_walking = 0;
  bool m_holes = false;
};

void CollectCreated(SceneObject& object, std::vector<Ref<Component>>& out) {
  for (int i = 0; i < object.componentCount(); ++i) out.emplace_back(object.GetComponentAt(i));
  Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) CollectCreated(*t.GetChild(i)->sceneObject(), out);
}

std::vector<Ref<Component>> AllComponents() {
  std::vector<Ref<Component>> all;
  for (SceneObject* root : SceneManager::RootObjects()) CollectCreated(*root, all);
  return all;
}

}  // namespace

struct Player::Data {
  HookList lists[3] = {HookList(kFrameList), HookList(kAfterFrameList), HookList(kFixedStepList)};
  std::vector<Ref<Component>> firstActive;
  detail::RoutineScheduler routines;
  int targetFrameRate = kDefaultTargetFrameRate;
  double fixedAccumulator = 0.0;
  bool inFrame = false;
  bool paused = false;
  bool focused = true;
  bool quitDelivered = false;
  std::atomic<bool> quitRequested{false};
  std::atomic<int> quitCode{0};
};

Player& Player::Instance() {
  // Never destroyed: scene objects freed during static destruction would otherwise reach a
  // dead frame loop.
  static Player* instance = [] {
    MarkMainThread();
    return new Player();
  }();
  return *instance;
}

Player::Player() : m_data(std::make_unique<Data>()) {}
Player::~Player() = default;

void Player::SetTargetFrameRate(int fps) { m_data->targetFrameRate = fps; }
int Player::TargetFrameRate() const { return m_data->targetFrameRate; }
bool Player::inFrame() const { return m_data->inFrame; }
bool Player::paused() const { return m_data->paused; }
bool Player::focused() const { return m_data->focused; }
bool Player::QuitRequested() const { return m_data->quitRequested.load(); }
int Player::QuitCode() const { return m_data->quitCode.load(); }
detail::RoutineScheduler& Player::routines() { return m_data->routines; }
int Player::FrameHookCount() const { return m_data->lists[kFrameList].Count(); }

void Player::RegisterHooks(Component& component) {
  const FrameHooks hooks = component.m_data.hooks;
  int* slots = component.m_data.hookSlots;
  if (HasHook(hooks, FrameHooks::Frame)) m_data->lists[kFrameList].Add(component, slots[kFrameList]);
  if (HasHook(hooks, FrameHooks::AfterFrame)) m_data->lists[kAfterFrameList].Add(component, slots[kAfterFrameList]);
  if (HasHook(hooks, FrameHooks::FixedStep)) m_data->lists[kFixedStepList].Add(component, slots[kFixedStepList]);
}

void Player::UnregisterHooks(Component& component) {
  int* slots = component.m_data.hookSlots;
  for (int i = 0; i < 3; ++i) m_data->lists[i].Remove(slots[i]);
}

void Player::QueueFirstActive(Component& component) { m_data->firstActive.emplace_back(&component); }

size_t Player::PrepareFrameGroup(Component* const* items, size_t first, size_t count) {
  const FramePreparer prepare = items[first]->m_data.preparer;
  Component* group[kFramePrepareGroup];
  int n = 0;
  size_t i = first;
  for (; i < count && n < kFramePrepareGroup; ++i) {
    Component* c = items[i];
    if (c == nullptr || !c->m_data.started || c->m_data.preparer != prepare) break;
    group[n++] = c;
  }
  detail::GuardHook(*group[0], "PrepareFrame", [&] { prepare(group, n); });
  return i;
}

void Player::StepFrame(double deltaSeconds) {
  if (!IsMainThread()) {
    Log::Error("Player::StepFrame: called off the main thread; step frames on the thread that created the Player");
    return;
  }
  if (m_data->inFrame) {
    Log::Error("Player::StepFrame: a frame is already running; hooks and routines must not step frames");
    return;
  }
  if (!(deltaSeconds >= 0.0) || !std::isfinite(deltaSeconds)) deltaSeconds = 0.0;
  Data& d = *m_data;
  d.inFrame = true;
  d.routines.SetBeforeEndOfFrame(true);
  auto slotOf = [](Component& c, int list) -> int& { return c.m_data.hookSlots[list]; };

  // 1. Time first: every later phase of the frame reads the same time and frame count.
  Time::BeginFrame(deltaSeconds);
  // 2. Input: key and pointer edges are sampled once, so all hooks agree on "went down now".
  Input::BeginFrame();
  // 3. Web requests complete here, before any hook, so a request sent last frame is done for
  //    every hook and routine of this frame alike.
  WebRequest::PollAll();
  // 4. Fixed steps catch up with scaled time, capped so a long frame cannot snowball.
  RunFixedSteps();
  // 5. First-active hooks of components added or enabled since the last frame, before their
  //    first per-frame hook.
  RunFirstActive();
  // 6. Per-frame hooks, each group of components with a preparer prepared before the first of it.
  d.lists[kFrameList].ForEachPrepared(
      slotOf,
      [](Component* const* items, size_t i, size_t count) {
        const Component& c = *items[i];
        return c.m_data.preparer != nullptr && c.m_data.started ? PrepareFrameGroup(items, i, count) : i + 1;
      },
      [](Component& c) {
        if (c.m_data.started) detail::GuardHook(c, "OnFrame", [&c] { c.OnFrame(); });
      });
  // 6b. Tweens, after the hooks that start or kill them.
  tween::TweenManager::Instance().Update(static_cast<float>(Time::deltaTime()),
                                         static_cast<float>(Time::unscaledDeltaTime()));
  // 7. Frame routines resume after the per-frame hooks, so they see this frame's state.
  d.routines.Resume(detail::RoutinePhase::Frame);
  // 8. After-frame hooks: follow-up work that must see what hooks and routines did this frame.
  d.lists[kAfterFrameList].ForEach(slotOf, [](Component& c) {
    if (c.m_data.started) detail::GuardHook(c, "OnAfterFrame", [&c] { c.OnAfterFrame(); });
  });
  // 9. End-of-frame routines: the last code of the frame that still sees it whole.
  d.routines.SetBeforeEndOfFrame(false);
  d.routines.Resume(detail::RoutinePhase::EndOfFrame);
  // 10. Pending destroys run last, so anything removed this frame is gone by the next.
  Object::ProcessPendingDestroys();
  // 11. A requested scene switch happens after the destroys, on a frame that has finished.
  SceneManager::ProcessPendingLoad();
  // 12. Quit hooks once a quit has been requested.
  if (QuitRequested() && !d.quitDelivered) DeliverQuit();
  d.inFrame = false;
}

void Player::RunFixedSteps() {
  Data& d = *m_data;
  auto slotOf = [](Component& c, int list) -> int& { return c.m_data.hookSlots[list]; };
  const double step = Time::fixedDeltaTime();
  d.fixedAccumulator += Time::deltaTime();
  int steps = 0;
  while (d.fixedAccumulator + 1e-9 >= step && steps < Time::kMaxFixedStepsPerFrame) {
    d.fixedAccumulator -= step;
    ++steps;
    Time::AdvanceFixedStep();
    d.lists[kFixedStepList].ForEach(slotOf, [](Component& c) {
      if (c.m_data.started) detail::GuardHook(c, "OnFixedStep", [&c] { c.OnFixedStep(); });
    });
    Physics2D::Simulate();
    d.routines.OnFixedStep();
  }
  // Past the cap the backlog is dropped rather than carried into later frames.
  if (d.fixedAccumulator >= step) d.fixedAccumulator = std::fmod(d.fixedAccumulator, step);
  if (d.fixedAccumulator < 0.0) d.fixedAccumulator = 0.0;
}

void Player::RunFirstActive() {
  std::vector<Ref<Component>> batch;
  batch.swap(m_data->firstActive);
  for (const auto& ref : batch) {
    Component* c = ref.Get();
    if (c == nullptr) continue;
    c->m_data.firstActiveQueued = false;
    // Disabled since it was queued: it is queued again when it is next enabled.
    if (!c->m_data.activeAndEnabled || c->m_data.started) continue;
    c->m_data.started = true;
    detail::GuardHook(*c, "OnFirstActive", [c] { c->OnFirstActive(); });
  }
}

int Player::Run(std::optional<int> frames, std::optional<double> seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  int count = 0;
  while (!QuitRequested()) {
    if (frames && count >= *frames) break;
    if (seconds && std::chrono::duration<double>(Clock::now() - start).count() >= *seconds) break;
    const int fps = m_data->targetFrameRate;
    const Clock::time_point frameStart = Clock::now();
    // The first frame has no previous one to measure against: it gets one nominal frame.
    double delta = count == 0 ? (fps > 0 ? 1.0 / fps : 0.0) : std::chrono::duration<double>(frameStart - last).count();
    last = frameStart;
    StepFrame(delta);
    ++count;
    if (fps > 0 && !QuitRequested()) {
      auto next = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      // Work finished by other threads while the loop sleeps goes on at once: queued actions
      // run and routines awaiting a finished object resume, between the frames.
      while (SleepUntilWoken(next) && !QuitRequested()) {
        MainThreadDispatcher::RunQueued();
        m_data->routines.Resume(detail::RoutinePhase::BetweenFrames);
      }
    }
  }
  if (!m_data->quitDelivered) DeliverQuit();
  return QuitCode();
}

void Player::Quit(int code) {
  bool expected = false;
  if (m_data->quitRequested.compare_exchange_strong(expected, true)) m_data->quitCode.store(code);
}

void Player::DeliverQuit() {
  m_data->quitDelivered = true;
  for (const auto& ref : AllComponents()) {
    Component* c = ref.Get();
    if (c != nullptr && c->m_data.created) {
      detail::GuardHook(*c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
  }
}

void Player::SetPaused(bool paused) {
  if (m_data->paused == paused) return;
  m_data->paused = paused;
  for (const auto& ref : AllComponents()) {
    Component* c = ref.Get();
    if (c != nullptr && c->m_data.created) {
      detail::GuardHook(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
  }
}

void Player::SetFocused(bool focused) {
  if (m_data->focused == focused) return;
  m_data->focused = focused;
  for (const auto& ref : AllComponents()) {
    Component* c = ref.Get();
    if (c != nullptr && c->m_data.created) {
      detail::GuardHook(*c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
    }
  }
}

void Player::DestroyEverything() {
  Object::ClearPendingDestroys();
  // OnDestroy hooks may create new root objects; a few passes catch those too.
  for (int pass = 0; pass < 8; ++pass) {
    std::vector<Ref<SceneObject>> roots;
    for (SceneObject* root : SceneManager::RootObjects()) roots.emplace_back(root);
    if (roots.empty()) break;
    for (const auto& ref : roots) Object::DestroyImmediate(ref.Get());
  }
  Object::ClearPendingDestroys();
  m_data->routines.Clear();
  m_data->firstActive.clear();
}

void Player::Shutdown() {
  DestroyEverything();
  StoredSettings::Save();
  if (SecureStore::HasKeySet()) SecureStore::Save();
}

void Player::ResetForTests() {
  Player& player = Instance();
  MarkMainThread();
  player.DestroyEverything();
  for (auto& list : player.m_data->lists) list.Clear();
  Data& d = *player.m_data;
  d.targetFrameRate = kDefaultTargetFrameRate;
  d.fixedAccumulator = 0.0;
  d.inFrame = false;
  d.paused = false;
  d.focused = true;
  d.quitDelivered = false;
  d.quitRequested.store(false);
  d.quitCode.store(0);
  SceneManager::Reset();
  WebRequest::AbortAll();
  MainThreadDispatcher::ClearQueue();
  Time::Reset();
  Input::Reset();
  Screen::Reset();
  Application::Reset();
  Device::Reset();
  PlatformServices::Reset();
  StoredSettings::Reset();
  SecureStore::Reset();
  Log::RemoveAllHandlers();
  tween::TweenManager::Instance().Clear();
  SortingLayer::Reset();
  Material::DestroyAllRuntime();
  Texture2D::DestroyAllRuntime();
  RenderTexture::DestroyAllRuntime();
  Physics2D::Reset();
  LayerMask::Reset();
}

}  // namespace engine
