#pragma once
// The assets of type T made at run time (a copied material, a captured texture) rather than
// loaded: owned here until destroyed one by one, or all at once when the engine resets.

#include <algorithm>
#include <memory>
#include <vector>

namespace engine {

template <class T>
class RuntimeAssetStore {
 public:
  static T* Add(std::unique_ptr<T> asset) {
    Items().push_back(std::move(asset));
    return Items().back().get();
  }
  static int Count() { return static_cast<int>(Items().size()); }
  // The assets are destroyed after the store is empty, so a destructor that looks finds none.
  static void Clear() {
    auto items = std::move(Items());
    Items().clear();
  }
  // Hands `asset` over to the caller, out of the store; null when the store does not hold it.
  static std::unique_ptr<T> Take(const T* asset) {
    auto& items = Items();
    const auto it = std::find_if(items.begin(), items.end(),
                                 [asset](const std::unique_ptr<T>& item) { return item.get() == asset; });
    if (it == items.end()) return nullptr;
    std::unique_ptr<T> owned = std::move(*it);
    items.erase(it);
    return owned;
  }

 private:
  static std::vector<std::unique_ptr<T>>& Items() {
    static std::vector<std::unique_ptr<T>> items;
    return items;
  }
};

}  // namespace engine
