/*
 * Reads and writes the bundle container and hands out the objects built from its entries. Both
 * loaders go through Parse, which checks the table and builds the entry map; the loader then
 * records where the data section starts and whether it lies in a file or in memory. LoadBytes
 * copies an entry from that source, LoadAsset decodes and caches the result, and LoadSprite builds
 * on LoadAsset with a cache of its own. When a bundle closes, cached objects are destroyed or
 * moved to a process-wide list. AssetBundleWriter produces the layout that Parse accepts.
 */
#include "engine/assets/asset_bundle.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'Z', 'V', 'A', 'B'};
constexpr uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 12;
// Size of a table entry with an empty name: name length, type, offset and size, 19 bytes in all.
constexpr std::size_t kMinEntrySize = 2 + 1 + 8 + 8;

// Cursor over the table bytes. Uint and Text do no bounds check, so callers must ask Has first;
// that also keeps m_at within m_size, so the unsigned subtraction in Has cannot wrap.
class Reader {
 public:
  Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool Has(std::size_t n) const { return m_size - m_at >= n; }
  // Little-endian: byte i is shifted up by 8 * i bits, so 01 02 reads as 0x0201 = 513.
  uint64_t Uint(int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(m_data[m_at + i]) << (8 * i);
    m_at += bytes;
    return value;
  }
  std::string Text(std::size_t n) {
    std::string text(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n;
    return text;
  }
  std::size_t at() const { return m_at; }

 private:
  const uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// Counterpart of Reader::Uint, lowest byte first. Bits above the given byte count are dropped, so
// the value must fit.
void PutUint(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// `data` may be just the first `available` bytes of a container of `containerSize` bytes, and
// `available` must not exceed `containerSize`. `tableEnd` is written on success only; source and
// data start are left for the caller to fill in.
std::shared_ptr<AssetBundle> AssetBundle::Parse(const uint8_t* data, std::size_t available, uint64_t containerSize,
                                                std::string* error, std::size_t* tableEnd) {
  Reader in(data, available);
  if (!in.Has(kHeaderSize) || std::memcmp(data, kMagic, 4) != 0) {
    Fail(error, "not a bundle (no \"ZVAB\" signature)");
    return nullptr;
  }
  in.Uint(4);
  const uint32_t version = static_cast<uint32_t>(in.Uint(4));
  if (version != kVersion) {
    Fail(error, "unsupported bundle version " + std::to_string(version));
    return nullptr;
  }
  const uint64_t count = in.Uint(4);
  // Every entry takes at least kMinEntrySize bytes, so a count the data cannot hold is refused
  // before anything is allocated for it.
  if (count > (available - kHeaderSize) / kMinEntrySize) {
    Fail(error, "bundle table is truncated");
    return nullptr;
  }
  auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle());
  for (uint64_t i = 0; i < count; ++i) {
    // The comma operator discards Fail's false, so the function returns a null pointer.
    if (!in.Has(2)) return Fail(error, "bundle table is truncated"), nullptr;
    const std::size_t nameLength = in.Uint(2);
    // Covers the rest of the entry in one check: a 4-byte name needs 4 + 1 + 16 = 21 more bytes.
    if (!in.Has(nameLength + 1 + 16)) return Fail(error, "bundle table is truncated"), nullptr;
    std::string name = in.Text(nameLength);
    const auto type = static_cast<AssetType>(in.Uint(1));
    const uint64_t offset = in.Uint(8);
    const uint64_t size = in.Uint(8);
    // If a name occurs twice in the table, the later entry replaces the earlier one.
    bundle->m_entries[std::move(name)] = Entry{type, offset, size};
  }
  const uint64_t dataSize = containerSize - in.at();
  for (const auto& [name, entry] : bundle->m_entries) {
    // Subtracting instead of adding offset and size avoids 64-bit overflow. With 100 data bytes,
    // offset 90 and size 20 fail because 20 > 10, while offset 100 with size 0 passes.
    if (entry.offset > dataSize || entry.size > dataSize - entry.offset) {
      Fail(error, "asset \"" + name + "\" lies outside the bundle data");
      return nullptr;
    }
  }
  *tableEnd = in.at();
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, uint64_t offset, std::string* error) {
  // Opened at the end so that tellg gives the file size.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    Fail(error, "cannot open " + path);
    return nullptr;
  }
  const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
  if (fileSize < offset) {
    Fail(error, path + " is shorter than its header");
    return nullptr;
  }
  const uint64_t containerSize = fileSize - offset;
  // The table sits at the front; read at most what it can take (names are at most 64 KiB).
  std::vector<uint8_t> head(static_cast<std::size_t>(std::min<uint64_t>(containerSize, 1u << 20)));
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::size_t tableEnd = 0;
  // Kept locally because the retry below needs the reason even when the caller passed no `error`.
  std::string why;
  auto bundle = Parse(head.data(), head.size(), containerSize, &why, &tableEnd);
  // Depends on the exact wording Parse uses for a truncated table; change both together, or tables
  // larger than the first 1 MiB stop loading.
  if (!bundle && head.size() < containerSize && why == "bundle table is truncated") {
    // A very large table: read the whole container.
    head.resize(static_cast<std::size_t>(containerSize));
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    bundle = Parse(head.data(), head.size(), containerSize, &why, &tableEnd);
  }
  if (!bundle) {
    Fail(error, path + ": " + why);
    return nullptr;
  }
  bundle->m_path = path;
  // Absolute file position: with offset 8 and a table ending at byte 35, the data starts at 43.
  bundle->m_dataStart = offset + tableEnd;
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string* error) {
  std::size_t tableEnd = 0;
  auto bundle = Parse(bytes.data(), bytes.size(), bytes.size(), error, &tableEnd);
  if (!bundle) return nullptr;
  bundle->m_dataStart = tableEnd;
  // Moved only after Parse has read the buffer; the entry map holds copies of the names, not
  // pointers into it.
  bundle->m_memory = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  return bundle;
}

// Names come in the map's sorted order, not table order, and remain available after Unload.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : m_entries) names.push_back(name);
  return names;
}

std::optional<AssetType> AssetBundle::GetAssetType(const std::string& asset) const {
  auto it = m_entries.find(asset);
  if (it == m_entries.end()) return std::nullopt;
  return it->second.type;
}

// An empty asset gives an empty vector, not nullopt. The file is reopened for each read, so no
// handle stays open between calls.
std::optional<std::vector<uint8_t>> AssetBundle::LoadBytes(const std::string& asset) const {
  if (m_unloaded) return std::nullopt;
  auto it = m_entries.find(asset);
  if (it == m_entries.end()) return std::nullopt;
  const Entry& entry = it->second;
  if (m_memory) {
    // Needs no range check, since Parse refused entries reaching past the data.
    const auto* begin = m_memory->data() + m_dataStart + entry.offset;
    return std::vector<uint8_t>(begin, begin + entry.size);
  }
  std::ifstream file(m_path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(entry.size));
  file.seekg(static_cast<std::streamoff>(m_dataStart + entry.offset));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read, for example from a file cut down since the table was parsed, counts as failure.
  if (static_cast<uint64_t>(file.gcount()) != entry.size) return std::nullopt;
  return bytes;
}

std::optional<std::string> AssetBundle::LoadText(const std::string& asset) const {
  auto bytes = LoadBytes(asset);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

namespace {
// Asset objects whose bundle was closed without destroying them: they stay valid for whoever
// still holds them.
std::vector<std::unique_ptr<Object>>& KeptAssets() {
  static std::vector<std::unique_ptr<Object>> kept;
  return kept;
}
}  // namespace

// Dropping the last reference without Unload keeps loaded objects alive, like Unload(false).
AssetBundle::~AssetBundle() {
  for (auto& [name, sprite] : m_sprites) KeptAssets().push_back(std::move(sprite));
  for (auto& [name, asset] : m_loaded) KeptAssets().push_back(std::move(asset));
}

// `error` is set only when LoadAsset fails; an asset of another type gives null without a message,
// yet stays cached in m_loaded.
Sprite* AssetBundle::LoadSprite(const std::string& asset, std::string* error) {
  if (auto it = m_sprites.find(asset); it != m_sprites.end()) return it->second.get();
  auto* texture = dynamic_cast<Texture2D*>(LoadAsset(asset, error));
  if (texture == nullptr) return nullptr;
  auto sprite = Sprite::Whole(*texture);
  Sprite* raw = sprite.get();
  m_sprites[asset] = std::move(sprite);
  return raw;
}

// Failures are not cached, so a later call tries again. After Unload the entry is still found, but
// LoadBytes refuses it, so the result is the "cannot be read" error.
Asset* AssetBundle::LoadAsset(const std::string& asset, std::string* error) {
  if (auto it = m_loaded.find(asset); it != m_loaded.end()) return it->second.get();
  auto type = GetAssetType(asset);
  if (!type) {
    Fail(error, "bundle " + m_name + " has no asset \"" + asset + "\"");
    return nullptr;
  }
  auto bytes = LoadBytes(asset);
  if (!bytes) {
    Fail(error, "asset \"" + asset + "\" of bundle " + m_name + " cannot be read");
    return nullptr;
  }
  auto object = Asset::Create(asset, *type, std::move(*bytes), error);
  if (!object) return nullptr;
  Asset* raw = object.get();
  m_loaded[asset] = std::move(object);
  return raw;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  m_unloaded = true;
  m_memory.reset();
  // Sprites go before the textures they refer to. DestroyImmediate marks an object destroyed while
  // the map still owns it; clear() then frees it. A second Unload finds both maps empty.
  for (auto& [name, sprite] : m_sprites) {
    if (unloadAllLoadedObjects) {
      Object::DestroyImmediate(sprite.get());
    } else {
      KeptAssets().push_back(std::move(sprite));
    }
  }
  m_sprites.clear();
  for (auto& [name, asset] : m_loaded) {
    if (unloadAllLoadedObjects) {
      Object::DestroyImmediate(asset.get());
    } else {
      KeptAssets().push_back(std::move(asset));
    }
  }
  m_loaded.clear();
}

void AssetBundleWriter::Add(std::string name, AssetType type, std::vector<uint8_t> bytes) {
  // The length is stored in two bytes; a longer name would have its length cut and shift every
  // field after it.
  if (name.size() > 0xFFFF) throw std::invalid_argument("asset name longer than 65535 bytes: " + name.substr(0, 64));
  m_items.push_back({std::move(name), type, std::move(bytes)});
}

void AssetBundleWriter::AddText(std::string name, const std::string& text) {
  Add(std::move(name), AssetType::Text, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> AssetBundleWriter::Write() const {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  PutUint(out, kVersion, 4);
  PutUint(out, m_items.size(), 4);
  // Offsets count from the data start, so the table size need not be known: assets of 5 and 3
  // bytes get offsets 0 and 5.
  uint64_t offset = 0;
  for (const auto& item : m_items) {
    PutUint(out, item.name.size(), 2);
    out.insert(out.end(), item.name.begin(), item.name.end());
    PutUint(out, static_cast<uint8_t>(item.type), 1);
    PutUint(out, offset, 8);
    PutUint(out, item.bytes.size(), 8);
    offset += item.bytes.size();
  }
  // Must follow the same order as the table loop, or the offsets point at the wrong bytes.
  for (const auto& item : m_items) out.insert(out.end(), item.bytes.begin(), item.bytes.end());
  return out;
}

}  // namespace engine
