#include "platform/native_bridge.h"

#include <stdexcept>

namespace ZvFramework {

void NativeBridge::OnCreate() {
  if (_instance == nullptr) _instance = this;
}

void NativeBridge::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

std::string NativeBridge::NativeCallArgs1(const std::string& method, const std::string&) {
  throw std::runtime_error("no platform SDK on this player: cannot call " + method);
}

}  // namespace ZvFramework
