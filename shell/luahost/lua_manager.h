#pragma once
// The Lua host manager. The virtual machine and the script loader are not part of this build
// yet: until they are, no Lua function exists, every call by name finds nothing, and
// InitStart reports that the scripts cannot be started.

#include <string>

#include "app/base.h"

namespace ZvFramework {

class LuaManager : public Manager {
 public:
  // Registers the script bundles, starts the machine, runs "Main.lua" and its Main().
  void InitStart();
  void Close();

  // True once a Lua machine runs scripts.
  bool IsRunning() const { return false; }
  // Whether the global function `funcName` ("Module.Function" or "Function") exists.
  bool HasFunction(const std::string& funcName, bool beLogMiss) const;
  // Calls `module.func` with the given arguments when it exists; a missing one is skipped.
  void CallFunction(const std::string& funcName, bool beLogMiss);
  void CallFunction(const std::string& funcName, bool beLogMiss, bool argument);
};

}  // namespace ZvFramework
