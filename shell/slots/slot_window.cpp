/*
 * Runs the opening and closing of a pop-up window and turns engine events into completion
 * callbacks. In the state-machine variant the animator's enabled flag is the playing state: Play
 * sets an opening or closing flag and enables the animator, and leaving the marked state, or
 * calling Stop, ends it. The skeletal variant subscribes to the completion event in OnEnable,
 * directly or one fixed step later, unsubscribes in OnDisable, and tells finished animations apart
 * by name. OnCreate finds its particle objects by the paths ApplyFields stored, so the fields have
 * to be applied first.
 */
#include "slots/slot_window.h"

#include <nlohmann/json.hpp>

#include "diag/zv_debug.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Slots {

using engine::Animator;

namespace {

void ShowList(const std::vector<engine::Ref<engine::SceneObject>>& list, bool show) {
  // Objects already gone are skipped, and SetActive is called only where the state really changes.
  for (const auto& ref : list)
    if (engine::SceneObject* o = ref.Get(); o != nullptr && o->activeSelf() != show) o->SetActive(show);
}

}  // namespace

// ---- SlotWindowAnimator ----

bool SlotWindowAnimator::IsPlaying() const {
  Animator* a = animator.Get();
  return a != nullptr && a->enabled();
}

void SlotWindowAnimator::OnCreate() {
  if (!animator) animator = sceneObject()->GetComponent<Animator>();
  if (Animator* a = animator.Get()) a->SetEnabled(false);
}

void SlotWindowAnimator::OnEnable() {
  // OpenComplete returns at once while this is set, so enabling the window allows the open
  // callback to run again.
  isOpenCallBackCompleted = false;
  Animator* a = animator.Get();
  if (a == nullptr) return;
  slotWindowOpenStateMachineBehavior = a->GetBehaviour<SlotWindowOpenStateMachineBehavior>();
  slotWindowCloseStateMachineBehavior = a->GetBehaviour<SlotWindowCloseStateMachineBehavior>();
  // A disabled animator keeps its state, so an open or close state interrupted by disabling the
  // window is still current afterwards: leaving it later is not the end of an opening or closing.
  if (slotWindowOpenStateMachineBehavior != nullptr)
    slotWindowOpenStateMachineBehavior->OnComplete = [this] {
      if (isOpening) OpenComplete();
    };
  if (slotWindowCloseStateMachineBehavior != nullptr)
    slotWindowCloseStateMachineBehavior->OnComplete = [this] {
      if (isClosing) CloseComplete();
    };
}

// Asking for the close state during an opening is accepted. isOpening is then still set, so if
// starting the new state leaves the open one, OpenComplete runs inside a->Play, before the
// animator is enabled again.
void SlotWindowAnimator::Play(const std::string& stateName, int layer, float normalizedTime) {
  if (stateName == OpenAnimationName) {
    isOpening = true;
  } else if (stateName == CloseAnimationName) {
    isClosing = true;
  } else if (isOpening || isClosing) {
    ZvGame::ZvLogger::YLog("Trying to play [" + stateName + "] during open/close animation.");
    return;
  }
  Animator* a = animator.Get();
  if (a == nullptr) return;
  // The state is started before the animator is enabled: leaving the previous state may run a
  // completion handler that disables it.
  a->Play(stateName, layer, normalizedTime);
  a->SetEnabled(true);
}

// Flag and animator are settled before the callback, so a callback that calls
// Play("CloseAnimation") finds the opening finished, and the animator it enables is not switched
// off afterwards.
void SlotWindowAnimator::OpenComplete() {
  if (isOpenCallBackCompleted) return;
  isOpening = false;
  if (Animator* a = animator.Get()) a->SetEnabled(false);
  isOpenCallBackCompleted = true;
  if (OnOpenAnimationCompleted) OnOpenAnimationCompleted();
}

void SlotWindowAnimator::CloseComplete() {
  isClosing = false;
  if (Animator* a = animator.Get()) a->SetEnabled(false);
  if (OnCloseAnimationCompleted) OnCloseAnimationCompleted();
}

// Without ignoreCallbacks an interrupted opening or closing goes through the same completion
// method as a finished one. Nothing happens when the animator is missing or disabled.
void SlotWindowAnimator::Stop(bool ignoreCallbacks) {
  if (!IsPlaying()) return;
  animator->SetEnabled(false);
  if (isOpening) {
    if (ignoreCallbacks) {
      isOpening = false;
    } else {
      OpenComplete();
    }
  } else if (isClosing) {
    if (ignoreCallbacks) {
      isClosing = false;
    } else {
      CloseComplete();
    }
  }
}

float SlotWindowAnimator::GetCurrAnimatorStateLength(int layer) const {
  Animator* a = animator.Get();
  return a != nullptr ? a->GetCurrentAnimatorStateInfo(layer).length : 0.0f;
}

void SlotWindowAnimator::OnDisable() { Stop(true); }

// The handlers capture this, so they must not outlive the component. The behaviour pointers came
// from the animator and are left alone once it is gone.
void SlotWindowAnimator::Detach() {
  if (!animator) return;
  if (slotWindowOpenStateMachineBehavior != nullptr) slotWindowOpenStateMachineBehavior->OnComplete = nullptr;
  if (slotWindowCloseStateMachineBehavior != nullptr) slotWindowCloseStateMachineBehavior->OnComplete = nullptr;
}

void SlotWindowAnimator::OnDestroy() { Detach(); }

// ---- SlotWindowSkelAnim ----

engine::AnimationState* SlotWindowSkelAnim::State() const {
  engine::SkeletonGraphic* g = skeletonGraphic.Get();
  return g != nullptr ? g->animationState() : nullptr;
}

void SlotWindowSkelAnim::OnCreate() {
  if (!skeletonGraphic) skeletonGraphic = sceneObject()->GetComponent<engine::SkeletonGraphic>();
  // Same order as m_particlePaths: 0 open, 1 idle, 2 close. A path that finds no child adds
  // nothing.
  std::vector<engine::Ref<engine::SceneObject>>* lists[3] = {&openParticleList, &idleParticleList, &closeParticleList};
  for (int i = 0; i < 3; ++i) {
    for (const std::string& path : m_particlePaths[i]) {
      if (engine::Transform* found = transform().Find(path)) lists[i]->emplace_back(found->sceneObject());
    }
  }
}

void SlotWindowSkelAnim::OnEnable() {
  if (!skeletonGraphic) skeletonGraphic = sceneObject()->GetComponent<engine::SkeletonGraphic>();
  if (State() != nullptr) {
    Init();
  } else {
    StartRoutine(HoldInit());
  }
}

engine::Routine SlotWindowSkelAnim::HoldInit() {
  co_await engine::FixedStep{};
  // There is one wait only: if the state is still missing, the next OnEnable tries again. The
  // m_subscribed test avoids a second listener when Init has run meanwhile.
  if (State() != nullptr && m_subscribed == nullptr) Init();
}

void SlotWindowSkelAnim::Init() {
  ShowList(openParticleList, false);
  ShowList(idleParticleList, false);
  ShowList(closeParticleList, false);
  m_subscribed = State();
  m_listener = m_subscribed->Complete.Add([this](engine::TrackEntry& e) { OnComplete(e); });
}

void SlotWindowSkelAnim::OnDisable() {
  // Only while the state followed is still the graphic's own (it lives as long as the graphic).
  if (m_subscribed != nullptr && State() == m_subscribed) m_subscribed->Complete.Remove(m_listener);
  m_subscribed = nullptr;
  m_listener = -1;
}

void SlotWindowSkelAnim::Reset() {
  engine::AnimationState* state = State();
  if (state == nullptr) return;
  state->ClearTracks();
  skeletonGraphic->skeleton().SetToSetupPose();
}

void SlotWindowSkelAnim::Play(const std::string& stateName, bool isLoop) {
  Reset();
  engine::AnimationState* state = State();
  if (state == nullptr) return;
  if (stateName == OpenAnimationName) {
    state->SetAnimation(0, openname, isLoop);
    // All three lists are hidden first, so an open particle object that is already active is
    // switched off and on again, and one that is also in another list ends up shown.
    ShowList(openParticleList, false);
    ShowList(idleParticleList, false);
    ShowList(closeParticleList, false);
    ShowList(openParticleList, true);
  } else if (stateName == CloseAnimationName) {
    state->SetAnimation(0, closename, isLoop);
    if (needCloseIdle) ShowList(idleParticleList, false);
    ShowList(closeParticleList, true);
  } else {
    state->SetAnimation(0, stateName, isLoop);
  }
  // Poses the skeleton for the start of the animation at once; Reset has left it in the setup
  // pose.
  state->Update(0);
  state->Apply(skeletonGraphic->skeleton());
}

void SlotWindowSkelAnim::PlayCloseAnimation() {
  Reset();
  if (engine::AnimationState* state = State()) state->SetAnimation(0, closename, false);
}

void SlotWindowSkelAnim::Stop() { Reset(); }

void SlotWindowSkelAnim::OnComplete(engine::TrackEntry& entry) {
  // Copied because the callbacks below may start another animation, and the entry belongs to the
  // animation state.
  const std::string name = entry.animationName;
  if (name == openname) {
    if (OnOpenAnimationCompleted) OnOpenAnimationCompleted();
    if (playIdleAnimation) {
      if (engine::AnimationState* state = State()) state->AddAnimation(0, idlename, true, 1.0f);
      if (needCloseOpen) ShowList(openParticleList, false);
      ShowList(idleParticleList, true);
    }
  } else if (name == closename) {
    if (OnCloseAnimationCompleted) OnCloseAnimationCompleted();
  }
  // Runs for the idle animation too, and passes the skeletal name, such as "open", not
  // "OpenAnimation".
  if (OnSkelAnimAnimationComplete) OnSkelAnimAnimationComplete(name);
}

void SlotWindowSkelAnim::ApplyFields(const nlohmann::json& fields) {
  auto str = [&fields](const char* key, std::string& out) {
    // A missing key or a value of another type keeps what the member had: {"openname": 5} leaves
    // "open".
    if (auto it = fields.find(key); it != fields.end() && it->is_string()) out = it->get<std::string>();
  };
  auto flag = [&fields](const char* key, bool& out) {
    if (auto it = fields.find(key); it != fields.end() && it->is_boolean()) out = it->get<bool>();
  };
  str("openname", openname);
  str("closename", closename);
  str("idlename", idlename);
  flag("playIdleAnimation", playIdleAnimation);
  flag("needCloseOpen", needCloseOpen);
  flag("needCloseIdle", needCloseIdle);
  const char* keys[3] = {"openParticles", "idleParticles", "closeParticles"};
  for (int i = 0; i < 3; ++i) {
    if (auto it = fields.find(keys[i]); it != fields.end() && it->is_array())
      for (const auto& p : *it)
        if (p.is_string()) m_particlePaths[i].push_back(p.get<std::string>());
  }
}

}  // namespace Slots
