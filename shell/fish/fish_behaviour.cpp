/*
 * Keeps a copy of the fish's animation table, keyed by name, for the presenters to look up.
 */
#include "fish/fish_behaviour.h"

#include "diag/log.h"

namespace ZvFramework {

void FishBehaviour::BuildClips(FishPropertyData* property) {
  m_clips.clear();
  if (property == nullptr) return;
  for (const PropertyData& data : property->properties) {
    if (!m_clips.emplace(data.name, data).second) {
      LOG::Error("FishBehaviour: the animation \"" + data.name + "\" of " + GetName() +
                 " is in the table twice; the first one is used");
    }
  }
}

const PropertyData* FishBehaviour::Clip(const std::string& name) const {
  const auto it = m_clips.find(name);
  // The pointer leads into m_clips, so it must not be kept across the next BuildClips.
  return it != m_clips.end() ? &it->second : nullptr;
}

}  // namespace ZvFramework
