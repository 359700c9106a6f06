/*
 * Turns a named animation from the clip table into a material, a collider setting and an animator
 * state. OnCreate finds the animator and the renderer and listens for animation events; Init must
 * have filled the table before Play can find a name. When an OnAnimationEnd event arrives, the
 * sprite gets the Idle material back.
 */
#include "fish/fish_animator.h"

#include "diag/log.h"
#include "engine/scene/scene_object.h"
#include "fish/fish_controller.h"

namespace ZvFramework {

void FishAnimator::OnCreate() {
  animator = sceneObject()->GetComponentInChildren<engine::Animator>(true);
  img = sceneObject()->GetComponentInChildren<engine::SpriteRenderer>(true);
  if (engine::Animator* a = animator.Get()) {
    stateInfo = a->GetCurrentAnimatorStateInfo(0);
    m_eventListener = a->onAnimationEvent.Add([this](const engine::AnimationEvent& event) {
      if (event.functionName == "OnAnimationEnd") OnAnimationEnd(event.stringParameter);
    });
  }
}

void FishAnimator::OnDestroy() {
  // The listener captures this, so it must not outlive the component. Setting the id to -1 makes a
  // second call do nothing.
  if (engine::Animator* a = animator.Get(); a != nullptr && m_eventListener >= 0)
    a->onAnimationEvent.Remove(m_eventListener);
  m_eventListener = -1;
}

void FishAnimator::OnEnable() {
  if (engine::Animator* a = animator.Get()) a->SetEnabled(true);
}

void FishAnimator::OnDisable() {
  if (engine::Animator* a = animator.Get()) a->SetEnabled(false);
}

float FishAnimator::Play(FishController* controller, const std::string& name) {
  const PropertyData* clip = Clip(name);
  // An unknown name returns before anything changes, so the running animation and the colliders
  // stay as they are.
  if (clip == nullptr) return -1;
  engine::SpriteRenderer* renderer = img.Get();
  if (renderer != nullptr && clip->mat) renderer->SetMaterial(clip->mat.Get());
  if (controller != nullptr) controller->EnableCollider(clip->collision);
  if (engine::Animator* a = animator.Get()) {
    a->Play(name, 0);
    a->SetSpeed(clip->speed);
  }
  curPlayName = name;
  // The length is the table's value; it is not divided by the clip's speed.
  return clip->length;
}

bool FishAnimator::IsPlaying(const std::string& name) {
  if (name.empty()) return false;
  // The state playing now, not the one recorded at creation, which would keep answering for the
  // first animation after another one has started.
  engine::Animator* a = animator.Get();
  const engine::AnimatorStateInfo state = a != nullptr ? a->GetCurrentAnimatorStateInfo(0) : stateInfo;
  // IsName is asked for the path with its layer, so Swim is looked up as Base Layer.Swim.
  return state.IsName("Base Layer." + name);
}

void FishAnimator::Speed(float speed) {
  if (engine::Animator* a = animator.Get()) a->SetSpeed(speed);
}

std::string FishAnimator::Current() {
  engine::Animator* a = animator.Get();
  if (a == nullptr) {
    LOG::Error("FishAnimator current animator is null");
    return "Idle";
  }
  const auto clips = a->GetCurrentAnimatorClipInfo(0);
  if (clips.empty()) {
    LOG::Error("FishAnimator current clipInfos is null or len <= 0");
    return "Idle";
  }
  if (clips.front().clipName.empty()) {
    LOG::Error("FishAnimator current clipInfo clip is null");
    return "Idle";
  }
  return clips.front().clipName;
}

void FishAnimator::OnAnimationEnd(const std::string& name) {
  const PropertyData* idle = Clip("Idle");
  engine::SpriteRenderer* renderer = img.Get();
  // Swaps the material alone; the animator's state and curPlayName are left as they are.
  if (renderer != nullptr && idle != nullptr && idle->mat) renderer->SetMaterial(idle->mat.Get());
}

}  // namespace ZvFramework
