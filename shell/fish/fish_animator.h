#pragma once
// The frame-animation presenter of a fish: plays the fish's named states on its animator, gives
// its sprite renderer the material of the animation, and switches the fish's hit colliders.

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/render/renderer.h"
#include "fish/fish_behaviour.h"

namespace ZvFramework {

class FishAnimator : public FishBehaviour {
 public:
  // Takes the animator and the sprite renderer (on this object or below) and records the
  // animator's state on layer 0.
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Init(FishPropertyData* property) override { BuildClips(property); }
  float Play(FishController* controller, const std::string& name) override;
  bool IsPlaying(const std::string& name) override;
  void Speed(float speed) override;
  // The clip playing on layer 0; "Idle" (logged) when there is none.
  std::string Current();
  // Called by the animation event "OnAnimationEnd": back to the material of "Idle".
  void OnAnimationEnd(const std::string& name);

  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::SpriteRenderer> img;
  engine::AnimatorStateInfo stateInfo;  // as it was at creation
  std::string curPlayName = "Idle";

 private:
  int m_eventListener = -1;
};

}  // namespace ZvFramework
