#pragma once
// Animated pop-up windows of the slot machines. SlotWindowAnimator drives a window animated by a
// state-machine animator, SlotWindowSkelAnim one animated by skeletal animation; both know the
// states "OpenAnimation" and "CloseAnimation" and report the end of opening and closing through
// callbacks.

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {
class SceneObject;
}

namespace Slots {

// Marks an animator state; OnComplete runs when the state is left.
class SlotWindowCustomBehavior : public engine::StateMachineBehaviour {
 public:
  std::function<void()> OnComplete;
  void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) override {
    if (OnComplete) {
      auto complete = OnComplete;  // the handler may replace OnComplete
      complete();
    }
  }
};
class SlotWindowOpenStateMachineBehavior : public SlotWindowCustomBehavior {};
class SlotWindowCloseStateMachineBehavior : public SlotWindowCustomBehavior {};

class SlotWindowAnimator : public engine::Component {
 public:
  static constexpr const char* OpenAnimationName = "OpenAnimation";
  static constexpr const char* CloseAnimationName = "CloseAnimation";

  bool playOpenAnimation = false;
  bool playCloseAnimation = false;
  // The window's animator; the one on the same object unless set.
  engine::Ref<engine::Animator> animator;
  SlotWindowOpenStateMachineBehavior* slotWindowOpenStateMachineBehavior = nullptr;
  SlotWindowCloseStateMachineBehavior* slotWindowCloseStateMachineBehavior = nullptr;
  std::function<void()> OnOpenAnimationCompleted;
  std::function<void()> OnCloseAnimationCompleted;
  bool isOpening = false;
  bool isClosing = false;
  bool isOpenCallBackCompleted = false;

  bool IsPlaying() const;
  // "OpenAnimation" and "CloseAnimation" start opening and closing; another state is refused,
  // with a log line, while the window opens or closes.
  void Play(const std::string& stateName, int layer = 0, float normalizedTime = 0.0f);
  void Stop(bool ignoreCallbacks = false);
  float GetCurrAnimatorStateLength(int layer) const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OpenComplete();
  void CloseComplete();
  void Detach();
};

class SlotWindowSkelAnim : public engine::Component {
 public:
  static constexpr const char* OpenAnimationName = "OpenAnimation";
  static constexpr const char* CloseAnimationName = "CloseAnimation";

  bool playOpenAnimation = false;
  bool playCloseAnimation = false;
  bool playIdleAnimation = false;
  std::string openname = "open";
  std::string closename = "close";
  std::string idlename = "idle";
  // The window's skeletal animation; the one on the same object unless set.
  engine::Ref<engine::SkeletonGraphic> skeletonGraphic;
  std::function<void()> OnOpenAnimationCompleted;
  std::function<void()> OnCloseAnimationCompleted;
  std::function<void(const std::string&)> OnSkelAnimAnimationComplete;
  std::vector<engine::Ref<engine::SceneObject>> openParticleList;
  std::vector<engine::Ref<engine::SceneObject>> idleParticleList;
  std::vector<engine::Ref<engine::SceneObject>> closeParticleList;
  bool needCloseOpen = false;
  bool needCloseIdle = false;

  void Play(const std::string& stateName, bool isLoop = false);
  void PlayCloseAnimation();
  void Stop();
  // True once the completion event is followed.
  bool initialized() const { return m_subscribed != nullptr; }

  void OnEnable() override;
  void OnDisable() override;
  // Fields: "openname", "closename", "idlename", "playIdleAnimation", "needCloseOpen",
  // "needCloseIdle", and "openParticles" / "idleParticles" / "closeParticles": child paths.
  void ApplyFields(const nlohmann::json& fields) override;
  void OnCreate() override;

 private:
  engine::Routine HoldInit();
  void Init();
  void Reset();
  void OnComplete(engine::TrackEntry& entry);
  engine::AnimationState* State() const;

  engine::AnimationState* m_subscribed = nullptr;
  int m_listener = -1;
  std::vector<std::string> m_particlePaths[3];
};

}  // namespace Slots
