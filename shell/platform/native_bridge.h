#pragma once
// The bridge to the platform SDK. The desktop stand-in of the SDK is not part of this build yet;
// Instance() stays null until a bridge component is created.

#include <string>

#include "engine/scene/component.h"

namespace ZvFramework {

class NativeBridge : public engine::Component {
 public:
  static NativeBridge* Instance() { return _instance; }
  // Calls the SDK method with one text argument and returns its text answer.
  std::string NativeCallArgs1(const std::string& method, const std::string& arg1);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  static inline NativeBridge* _instance = nullptr;
};

}  // namespace ZvFramework
