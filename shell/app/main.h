#pragma once
// On the "GameManager" object: records the device, starts the manager registry, and hands the
// Back key and the application's pause and focus changes to Lua.

#include "core/base.h"

namespace ZvFramework {

class Main : public Base {
 public:
  // What the device model says about the maker (exposed for the start-up's device fields).
  static void RecordDeviceInfo(const std::string& deviceModel);

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }

 protected:
  void OnCreate() override;
  void OnFirstActive() override;
  void OnFrame() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
};

}  // namespace ZvFramework
