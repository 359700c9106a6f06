#pragma once
// SortingLayer: the table of sorting layers renderers and canvases draw in, lowest first. The
// layer "Default" (id 0) always exists; further layers are added by name (the player adds the
// ones the package declares, tests add their own) and get the next id. Ids and names convert both
// ways; an unknown name reads as id 0 with value 0, an unknown id as an empty name, as the
// scripts expect of a layer that is not set up. There is no drawing here: the layer only orders
// items for whoever sorts them. Main thread only.

#include <string>
#include <vector>

namespace engine {

class SortingLayer {
 public:
  static constexpr int kDefaultId = 0;
  static const char* const kDefaultName;

  // Adds `name` at the top of the table (no-op for a known name); returns its id.
  static int Add(const std::string& name);
  static int NameToID(const std::string& name);
  static std::string IDToName(int id);
  static bool IsValid(int id);
  // Position of the layer in drawing order (0 for "Default" and unknown ids).
  static int GetLayerValueFromID(int id);
  static int GetLayerValueFromName(const std::string& name) { return GetLayerValueFromID(NameToID(name)); }
  static std::vector<std::string> layerNames();
  // Back to "Default" alone (Player::ResetForTests).
  static void Reset();
};

}  // namespace engine
