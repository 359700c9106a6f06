#pragma once
// The bundle container: "ZVAB", format version, a table of named, typed assets, then their data
// back to back. All integers little-endian:
//   magic[4] "ZVAB" | u32 version (1) | u32 count |
//   count x { u16 nameLength | name (UTF-8) | u8 type | u64 offset (from data start) | u64 size } |
//   data
// A bundle is read either from a file at an offset (packaged bundles after their 8-byte header)
// or from memory (bundles decoded from the data directory).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Asset;
class Object;
class Sprite;

enum class AssetType : uint8_t {
  Text = 1,
  Template = 2,
  Texture = 3,
  AudioClip = 4,
  Material = 5,
  VideoClip = 6,
  Manifest = 7,
};

class AssetBundle {
 public:
  struct Entry {
    AssetType type;
    uint64_t offset;
    uint64_t size;
  };

  // Null (and `error` set) when the file is missing or its table is not a valid container.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, uint64_t offset = 0,
                                                   std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, std::string* error = nullptr);

  const std::string& name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(const std::string& asset) const { return m_entries.count(asset) > 0; }
  std::optional<AssetType> GetAssetType(const std::string& asset) const;
  // The asset's bytes; nullopt when the bundle has no such asset, it was unloaded, or its data
  // cannot be read.
  std::optional<std::vector<uint8_t>> LoadBytes(const std::string& asset) const;
  std::optional<std::string> LoadText(const std::string& asset) const;

  // The asset object, made on the first load and the same object on later loads; null when the
  // bundle has no such asset or its bytes do not decode (`error` says why).
  Asset* LoadAsset(const std::string& asset, std::string* error = nullptr);
  template <class T>
  T* LoadAsset(const std::string& asset, std::string* error = nullptr) {
    return dynamic_cast<T*>(LoadAsset(asset, error));
  }
  // A sprite over the whole texture asset `asset` (made once, like the asset); null when the
  // asset is no texture.
  Sprite* LoadSprite(const std::string& asset, std::string* error = nullptr);
  // Closes the bundle. With `unloadAllLoadedObjects` the asset objects loaded from it are
  // destroyed too; without, they stay alive (handed to a process-wide keeper).
  void Unload(bool unloadAllLoadedObjects);
  bool IsUnloaded() const { return m_unloaded; }

  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

 private:
  AssetBundle() = default;
  static std::shared_ptr<AssetBundle> Parse(const uint8_t* data, std::size_t available, uint64_t containerSize,
                                            std::string* error, std::size_t* tableEnd);

  std::map<std::string, Entry> m_entries;
  std::string m_name;
  // Exactly one source: a file (path + absolute position of the data section) or memory.
  std::string m_path;
  uint64_t m_dataStart = 0;
  std::shared_ptr<const std::vector<uint8_t>> m_memory;
  bool m_unloaded = false;
  std::map<std::string, std::unique_ptr<Asset>> m_loaded;
  std::map<std::string, std::unique_ptr<Sprite>> m_sprites;
};

class AssetBundleWriter {
 public:
  void Add(std::string name, AssetType type, std::vector<uint8_t> bytes);
  void AddText(std::string name, const std::string& text);
  std::vector<uint8_t> Write() const;

 private:
  struct Item {
    std::string name;
    AssetType type;
    std::vector<uint8_t> bytes;
  };
  std::vector<Item> m_items;
};

}  // namespace engine
