#pragma once
// The asset-bundle manager. The bundle manifest and reference-counted loading arrive with the
// bundle container; until then InitStartUp and UpdateMainifest report that no manifest is open.

#include "app/base.h"

namespace ZvFramework {

class ResourceManager : public Manager {
 public:
  void InitStartUp();
  void UpdateMainifest();
};

}  // namespace ZvFramework
