/*
 * Keeps one shared table of 32 layer names, in which an empty string marks an unnamed layer. Names
 * become indices by a linear scan, and GetMask turns those indices into bits. Slots 0 to 5 are
 * fixed when the table is first used; only 6 to 31 can be written or cleared afterwards.
 */
#include "engine/physics/layer_mask.h"

#include <array>

#include "engine/core/log.h"

namespace engine {
namespace {

std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
  // Without this an empty name would match the first unnamed slot, 3.
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < 32; ++i) {
    if (names[static_cast<size_t>(i)] == name) return i;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < 32 ? Names()[static_cast<size_t>(layer)] : std::string();
}

int LayerMask::GetMask(std::initializer_list<std::string> names) {
  unsigned mask = 0;
  for (const std::string& name : names) {
    const int layer = NameToLayer(name);
    // The unsigned shift keeps bit 31 well defined; "Default" and "UI" give 1 | 32 = 33.
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

bool LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer < 6 || layer > 31) {
    Log::Error("LayerMask.SetLayerName: layer " + std::to_string(layer) + " cannot be named; use 6 to 31");
    return false;
  }
  Names()[static_cast<size_t>(layer)] = name;
  return true;
}

void LayerMask::Reset() {
  auto& names = Names();
  for (int i = 6; i < 32; ++i) names[static_cast<size_t>(i)].clear();
}

}  // namespace engine
