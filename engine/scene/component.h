#pragma once
// Component: behaviour attached to a scene object. The scene object owns it.
//
// Lifecycle hooks (all empty by default; exceptions thrown by a hook are logged, not passed on):
//   OnCreate       at once inside AddComponent, or when the scene object first becomes active
//                  in the hierarchy if it is inactive when the component is added
//   OnEnable       whenever the component becomes enabled on an active scene object
//   OnFirstActive  once, in the next frame's first-active phase, before its first OnFrame
//   OnFrame / OnAfterFrame / OnFixedStep   per frame / after the frame routines / per fixed step
//   OnDisable      when disabled, deactivated or destroyed while enabled and active
//   OnDestroy      when destroyed, if OnCreate ran
//   OnApplicationPause / OnApplicationFocus / OnApplicationQuit   from the Player
//   OnTriggerEnter2D / Stay2D / Exit2D   from the 2D trigger pass after each fixed step
//
// Only components that declare per-frame work are visited each frame: override hooks() and
// return the hooks you override, e.g.
//   FrameHooks hooks() const override { return FrameHooks::Frame | FrameHooks::AfterFrame; }
// hooks() is read once, when the component is added. A component that overrides OnFrame but
// does not list FrameHooks::Frame never gets OnFrame.
//
// A constructor runs before the component is attached: use OnCreate for work that needs the
// scene object.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/object.h"
#include "engine/runtime/routine.h"

namespace engine {

class Collider2D;
class SceneObject;
class Transform;
class Player;

enum class FrameHooks : std::uint8_t {
  None = 0,
  Frame = 1 << 0,
  AfterFrame = 1 << 1,
  FixedStep = 1 << 2,
};

constexpr FrameHooks operator|(FrameHooks a, FrameHooks b) {
  return static_cast<FrameHooks>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasHook(FrameHooks set, FrameHooks hook) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(hook)) != 0;
}

class Component;

// Work done for a group of components ahead of their OnFrame, so that work of several of them
// can overlap: the frame walk hands each run of consecutive started components with the same
// preparer (at most kFramePrepareGroup of them) to it, just before the first of them runs
// OnFrame. A preparer may fill only what those components keep for their own OnFrame: the
// OnFrame hooks before theirs may change any of them, so each OnFrame checks that what was
// prepared for it still holds.
using FramePreparer = void (*)(Component* const* group, int count);
inline constexpr int kFramePrepareGroup = 8;

class Component : public Object {
 public:
  ~Component() override;

  SceneObject* sceneObject() const { return m_data.owner; }
  Transform& transform() const;
  // A component's name is its scene object's name.
  const std::string& GetName() const override;
  void SetName(std::string name) override;

  bool enabled() const { return m_data.enabled; }
  void SetEnabled(bool enabled);
  // Enabled, on a scene object active in the hierarchy, and OnEnable delivered.
  bool isActiveAndEnabled() const { return m_data.activeAndEnabled; }

  virtual FrameHooks hooks() const { return FrameHooks::None; }
  // Read once, when the component is added: a component with a Frame hook may name a preparer.
  virtual FramePreparer framePreparer() const { return nullptr; }

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstActive() {}
  virtual void OnFrame() {}
  virtual void OnAfterFrame() {}
  virtual void OnFixedStep() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}
  // 2D trigger contacts of a collider of this scene object with `other` (Physics2D, after each
  // fixed step), sent to every component of both objects.
  virtual void OnTriggerEnter2D(Collider2D& other) {}
  virtual void OnTriggerStay2D(Collider2D& other) {}
  virtual void OnTriggerExit2D(Collider2D& other) {}

  // Template instantiation hands over the component's "fields" object before OnCreate runs.
  // Read the fields you know; the default ignores them.
  virtual void ApplyFields(const nlohmann::json& fields) {}

  // Starts the routine now (it runs up to its first wait). Refused, with an empty handle, when
  // the scene object is not active in the hierarchy. The routine stops when stopped, when this
  // component is destroyed, or when its scene object is deactivated.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle handle) const;

  // Name of the dynamic type, for log lines ("engine::MainThreadDispatcher").
  std::string TypeName() const;

 protected:
  Component() = default;
  void DestroyNow() override;

 private:
  friend class SceneObject;
  friend class Player;
  friend class detail::RoutineScheduler;

  // Brings OnCreate / OnEnable / OnDisable and the per-frame lists in line with the enabled flag
  // and the scene object's state.
  void RefreshState();
  void RunDestroyHook();

  struct Data {
    SceneObject* owner = nullptr;
    FrameHooks hooks = FrameHooks::None;
    bool enabled = true;
    bool created = false;           // OnCreate ran
    bool activeAndEnabled = false;  // OnEnable delivered, OnDisable not yet
    bool started = false;           // OnFirstActive ran
    bool firstActiveQueued = false;
    bool destroyHookRan = false;
    FramePreparer preparer = nullptr;  // next to `started`: the frame walk reads both
    int hookSlots[3] = {-1, -1, -1};   // index in the Player's per-frame lists, -1 when absent
    int routineCount = 0;
  };
  Data m_data;
};

namespace detail {
// Runs a hook of `component`, logging (not passing on) whatever it throws.
template <class F>
void GuardHook(Component& component, const char* hookName, F&& hook);
void LogHookException(Component& component, const char* hookName, std::exception_ptr exception);

template <class F>
void GuardHook(Component& component, const char* hookName, F&& hook) {
  try {
    hook();
  } catch (...) {
    LogHookException(component, hookName, std::current_exception());
  }
}
}  // namespace detail

}  // namespace engine
