#pragma once
#include "app/base.h"

namespace ZvFramework {

// Pools of scene objects made from template objects; the pools themselves arrive with the Lua host.
class ObjectPoolManager : public Manager {};

}  // namespace ZvFramework
