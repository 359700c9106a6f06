#pragma once
// The command behind "StartUp": registers the managers with the registry, in the order their
// creation hooks rely on.

#include "core/controller.h"

namespace ZvFramework {

class StartUpCommand : public ControllerCommand {
 public:
  void Execute(const IMessage& message) override;
};

}  // namespace ZvFramework
