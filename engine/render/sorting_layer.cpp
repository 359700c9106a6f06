#include "engine/render/sorting_layer.h"

#include <algorithm>

namespace engine {
namespace {

std::vector<std::string>& Names() {
  static std::vector<std::string> names{SortingLayer::kDefaultName};
  return names;
}

}  // namespace

const char* const SortingLayer::kDefaultName = "Default";

int SortingLayer::Add(const std::string& name) {
  auto& names = Names();
  const auto it = std::find(names.begin(), names.end(), name);
  if (it != names.end()) return static_cast<int>(it - names.begin());
  names.push_back(name);
  return static_cast<int>(names.size()) - 1;
}

int SortingLayer::NameToID(const std::string& name) {
  const auto& names = Names();
  const auto it = std::find(names.begin(), names.end(), name);
  return it != names.end() ? static_cast<int>(it - names.begin()) : kDefaultId;
}

std::string SortingLayer::IDToName(int id) { return IsValid(id) ? Names()[static_cast<size_t>(id)] : std::string(); }

bool SortingLayer::IsValid(int id) { return id >= 0 && id < static_cast<int>(Names().size()); }

int SortingLayer::GetLayerValueFromID(int id) { return IsValid(id) ? id : 0; }

std::vector<std::string> SortingLayer::layerNames() { return Names(); }

void SortingLayer::Reset() { Names().assign(1, kDefaultName); }

}  // namespace engine
