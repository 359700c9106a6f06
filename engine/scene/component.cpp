/*
 * Moves a component through its life: RefreshState compares the enabled flag and the scene
 * object's state with what was last delivered and runs the hooks that close the gap, while
 * DestroyNow winds everything down. Hooks go through GuardHook, so a throwing one is logged and
 * the transition continues. Flags are set before the hook they belong to, because a hook may
 * re-enter these methods or destroy the component. Routine calls are forwarded to the Player's
 * scheduler.
 */
#include "engine/scene/component.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/runtime/player.h"
#include "engine/runtime/routine_scheduler.h"
#include "engine/scene/scene_object.h"

namespace engine {

Component::~Component() {
  // Normally the destroy path has already done both; this keeps the frame lists and the
  // scheduler free of dangling pointers whatever path freed the component.
  Player& player = Player::Instance();
  player.UnregisterHooks(*this);
  if (m_data.routineCount > 0) player.routines().StopAll(*this);
}

Transform& Component::transform() const { return m_data.owner->transform(); }

const std::string& Component::GetName() const {
  return m_data.owner != nullptr ? m_data.owner->GetName() : Object::GetName();
}

void Component::SetName(std::string name) {
  // Renaming an attached component renames its scene object, and so every component on it.
  if (m_data.owner != nullptr) {
    m_data.owner->SetName(std::move(name));
  } else {
    Object::SetName(std::move(name));
  }
}

void Component::SetEnabled(bool enabled) {
  if (m_data.enabled == enabled) return;
  m_data.enabled = enabled;
  RefreshState();
}

void Component::RefreshState() {
  SceneObject* owner = m_data.owner;
  if (owner == nullptr) return;
  Ref<Component> self(this);
  bool objectActive = owner->activeInHierarchy() && !IsBeingDestroyed();
  if (!m_data.created && objectActive) {
    m_data.created = true;
    detail::GuardHook(*this, "OnCreate", [this] { OnCreate(); });
    // OnCreate may have destroyed this component; its members must not be touched then.
    if (!self) return;
    objectActive = owner->activeInHierarchy() && !IsBeingDestroyed();
  }
  // If OnCreate called SetEnabled(false), want is false here, equals the old state, and neither
  // OnEnable nor OnDisable runs.
  const bool want = m_data.created && m_data.enabled && objectActive;
  if (want == m_data.activeAndEnabled) return;
  m_data.activeAndEnabled = want;
  Player& player = Player::Instance();
  if (want) {
    player.RegisterHooks(*this);
    // Enabling, disabling and enabling again before the first-active phase queues the component
    // just once.
    if (!m_data.started && !m_data.firstActiveQueued) {
      m_data.firstActiveQueued = true;
      player.QueueFirstActive(*this);
    }
    detail::GuardHook(*this, "OnEnable", [this] { OnEnable(); });
  } else {
    player.UnregisterHooks(*this);
    detail::GuardHook(*this, "OnDisable", [this] { OnDisable(); });
  }
}

void Component::RunDestroyHook() {
  if (!m_data.created || m_data.destroyHookRan) return;
  m_data.destroyHookRan = true;
  detail::GuardHook(*this, "OnDestroy", [this] { OnDestroy(); });
}

void Component::DestroyNow() {
  Ref<Component> self(this);
  // Routines are stopped before the hooks run, and detaching comes last so that OnDisable and
  // OnDestroy can still reach the scene object. A routine destroying its own component is only
  // flagged here and ends when it suspends.
  StopAllRoutines();
  RefreshState();  // IsBeingDestroyed() now reads as inactive: OnDisable if it was enabled
  if (!self) return;
  RunDestroyHook();
  if (!self) return;
  if (m_data.owner != nullptr) {
    m_data.owner->RemoveComponent(this);
  } else {
    MarkDestroyed();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (IsBeingDestroyed() || IsDestroyed()) {
    Log::Error("Component::StartRoutine: " + TypeName() + " is being destroyed; start routines on a live component");
    return {};
  }
  // Only the scene object's state matters: a disabled component on an active object may start
  // routines. A refused routine is destroyed without having run.
  if (m_data.owner == nullptr || !m_data.owner->activeInHierarchy()) {
    Log::Error("Component::StartRoutine: scene object '" + GetName() +
               "' is inactive; activate it before starting a routine on " + TypeName());
    return {};
  }
  return Player::Instance().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Player::Instance().routines().Stop(handle, this); }

void Component::StopAllRoutines() {
  if (m_data.routineCount > 0) Player::Instance().routines().StopAll(*this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
  return Player::Instance().routines().IsRunning(handle, this);
}

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates with malloc, so the buffer needs std::free rather than delete; on
  // failure the mangled name is returned.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

namespace detail {

void LogHookException(Component& component, const char* hookName, std::exception_ptr exception) {
  std::string text = "unknown exception";
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  Log::Exception(text,
                 "in " + component.TypeName() + "::" + hookName + " on scene object '" + component.GetName() + "'");
}

}  // namespace detail

}  // namespace engine
