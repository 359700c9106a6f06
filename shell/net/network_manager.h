#pragma once
// The game-server connection manager; sockets arrive with the network layer. Unload runs the
// Lua side's Network.Unload, which is missing while no Lua machine runs.

#include "app/base.h"

namespace ZvFramework {

class NetworkManager : public Manager {
 public:
  void Unload();
};

}  // namespace ZvFramework
