#pragma once
// The presenter of a fish: plays its named animations. FishAnimator plays frame animations with
// per-state materials, FishMovies pre-rendered video clips.

#include <map>
#include <string>

#include "engine/scene/component.h"
#include "fish/fish_property_data.h"

namespace ZvFramework {

class FishController;

class FishBehaviour : public engine::Component {
 public:
  virtual void Init(FishPropertyData* property) = 0;
  // The animation's length in seconds, or -1 when the fish has no animation of that name.
  virtual float Play(FishController* controller, const std::string& name) = 0;
  virtual bool IsPlaying(const std::string& name) = 0;
  virtual void Speed(float speed) = 0;

  const std::map<std::string, PropertyData>& clips() const { return m_clips; }

 protected:
  // The table by name; a name that comes twice is a fault of the data, reported, first one kept.
  void BuildClips(FishPropertyData* property);
  const PropertyData* Clip(const std::string& name) const;

  std::map<std::string, PropertyData> m_clips;
};

}  // namespace ZvFramework
