#pragma once
// lua::Looper: forwards the frame loop's ticks to Lua. Once given a VM it calls these global
// Lua functions whenever they exist (each call is protected: an error is logged with its
// traceback and the next frame goes on):
//   Update(deltaTime, unscaledDeltaTime)   every frame, in the per-frame phase
//   LateUpdate()                           every frame, in the after-frame phase
//   FixedUpdate(fixedDeltaTime)            every fixed step
// The functions are looked up on every tick, so scripts may define or replace them at any time.
// A looper whose VM is closed or rebuilt does nothing until it is given a VM again.

#include <cstdint>
#include <memory>

#include "engine/scene/component.h"
#include "lua/vm_core.h"

namespace lua {

class Vm;

class Looper : public engine::Component {
 public:
  static constexpr const char* kUpdate = "Update";
  static constexpr const char* kLateUpdate = "LateUpdate";
  static constexpr const char* kFixedUpdate = "FixedUpdate";

  engine::FrameHooks hooks() const override {
    return engine::FrameHooks::Frame | engine::FrameHooks::AfterFrame | engine::FrameHooks::FixedStep;
  }

  void SetVm(Vm& vm);
  // Stops forwarding ticks (the VM is forgotten).
  void Stop();
  bool IsRunning() const { return m_core && m_core->IsCurrent(m_generation); }

  void OnFrame() override;
  void OnAfterFrame() override;
  void OnFixedStep() override;

 private:
  void CallEntry(const char* name, int nargs, double first, double second);

  std::shared_ptr<detail::VmCore> m_core;
  std::uint64_t m_generation = 0;
};

}  // namespace lua
