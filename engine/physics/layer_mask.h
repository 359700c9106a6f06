#pragma once
// LayerMask: names of the 32 scene-object layers and masks over them. The engine's own layers
// are "Default" (0), "TransparentFX" (1), "Ignore Raycast" (2), "Water" (4) and "UI" (5); others
// are named with SetLayerName (the player names the package's layers, tests their own). Main
// thread only.

#include <initializer_list>
#include <string>

namespace engine {

class LayerMask {
 public:
  static constexpr int kEverything = -1;
  // -1 for a name no layer has.
  static int NameToLayer(const std::string& name);
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string> names);
  static int GetMask(const std::string& name) { return GetMask({name}); }
  // Names layer 6..31 (the engine's own are refused).
  static bool SetLayerName(int layer, const std::string& name);
  static bool Contains(int mask, int layer) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1) != 0; }
  // Back to the engine's own names (Player::ResetForTests).
  static void Reset();
};

}  // namespace engine
