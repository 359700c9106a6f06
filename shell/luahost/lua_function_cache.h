#pragma once
// The kept paths of the functions the shell calls by name (Util.CallMethod("Game", "Echo"),
// Util.GetFunction("Game.OnApplicationPause")): one lua::FunctionPath per name, made on the
// first call. Every call still reads the tables from the globals, so a function a script
// replaces, or defines after a miss, is the one called; what the cache saves is building the
// dotted name and interning its parts on every call. A path of a closed or rebuilt machine is
// made again; the Lua manager also clears the cache when it closes its machine. Main thread only.
//
// The lookup is on every call into Lua by name, so it is a small open-addressing table with a
// hash made for short names rather than a std::unordered_map (whose string hash and bucket
// division cost as much as the call itself). In front of it a small table remembers, by the
// address and length of the texts a caller passed, which entry they named last: most callers
// pass the same literals every time, so a hit costs a comparison of the texts with the entry's
// (the texts are still compared: memory at an address may hold other text by now).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lua/function_path.h"
#include "lua/vm.h"

namespace ZvFramework {

namespace detail {
inline constexpr std::size_t kTextWordsMax = 16;
// A text of up to kTextWordsMax (16) bytes as two words: its first and last 8 bytes (4 for shorter texts, 3
// single bytes below that), overlapping. With the length they tell the whole text.
struct TextWords {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const TextWords&) const = default;
};
template <class T>
std::uint64_t LoadWord(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline TextWords TextWordsOf(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= 8) return {LoadWord<std::uint64_t>(p), LoadWord<std::uint64_t>(p + n - 8)};
  if (n >= 4) return {LoadWord<std::uint32_t>(p), LoadWord<std::uint32_t>(p + n - 4)};
  if (n == 0) return {};
  return {(std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
              (std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) | static_cast<unsigned char>(p[n - 1]),
          0};
}
}  // namespace detail

class LuaFunctionCache {
 public:
  // Names scripts build on the fly could grow the cache without end: a new name past this many
  // starts it again, unless a call into Lua is running (a path may be in use up the stack; it
  // grows a little further then).
  static constexpr std::size_t kMaxNames = 1024;

  // The path of "module.func". The reference stays valid until Clear() (or a restart past
  // kMaxNames, which never happens while a call into Lua is running).
  [[gnu::always_inline]] const lua::FunctionPath& Find(lua::Vm& vm, std::string_view module, std::string_view func) {
    return Find(vm, module, func, true);
  }
  // The path of a dotted name as it stands ("Game.OnApplicationPause").
  [[gnu::always_inline]] const lua::FunctionPath& Find(lua::Vm& vm, std::string_view dottedName) {
    return Find(vm, {}, dottedName, false);
  }

  void Clear();
  std::size_t size() const { return m_entries.size(); }

 private:
  // A dotted name has no module part; "module.func" and the dotted name "module.func" are two
  // entries for one path, so an empty module ("" + "." + "Main" is ".Main") stays what it was.
  struct Entry {
    std::string module;
    std::string func;
    bool joined;
    lua::FunctionPath path;
  };
  struct Slot {
    std::uint64_t hash = 0;
    Entry* entry = nullptr;  // null: free
  };
  static constexpr std::size_t kShortText = detail::kTextWordsMax;
  using Words = detail::TextWords;
  // What a caller's texts, by address and length, named last, with short texts' words kept
  // here: a hit reads nothing of the entry but its path.
  struct Recent {
    const char* module = nullptr;
    const char* func = nullptr;
    std::size_t moduleSize = 0;
    std::size_t funcSize = 0;
    bool joined = false;
    bool shortTexts = false;  // both at most kShortText bytes: their words are kept
    Words moduleWords;
    Words funcWords;
    Entry* entry = nullptr;  // null: free
  };
  static constexpr std::size_t kRecentSlots = 64;  // a power of two
  static std::size_t RecentSlot(const char* module, const char* func) {
    const auto mixed = (reinterpret_cast<std::uintptr_t>(func) ^ (reinterpret_cast<std::uintptr_t>(module) << 1)) *
                       std::uint64_t{0x9e3779b97f4a7c15};
    return static_cast<std::size_t>(mixed >> 58);  // kRecentSlots is 2^6
  }
  static bool IsShort(std::string_view text) { return text.size() <= kShortText; }

  // The usual call is a hit in the recent table: inline.
  [[gnu::always_inline]] const lua::FunctionPath& Find(lua::Vm& vm, std::string_view module, std::string_view func,
                                                       bool joined) {
    const Recent& recent = m_recent[RecentSlot(module.data(), func.data())];
    // Short texts are told by their lengths and words, wherever they are now.
    if (recent.entry != nullptr && recent.shortTexts && recent.funcSize == func.size() &&
        recent.moduleSize == module.size() && recent.joined == joined &&
        recent.funcWords == detail::TextWordsOf(func) && recent.moduleWords == detail::TextWordsOf(module) &&
        recent.entry->path.IsValid())
      return recent.entry->path;
    return FindMissingRecent(vm, module, func, joined);
  }
  // The rest of Find: long texts, a path to make again, a name not in the recent table.
  const lua::FunctionPath& FindMissingRecent(lua::Vm& vm, std::string_view module, std::string_view func, bool joined);
  static std::uint64_t Hash(std::string_view module, std::string_view func, bool joined);
  // The lookup behind the recent table; sets m_lastFound to the entry.
  const lua::FunctionPath& FindByText(lua::Vm& vm, std::string_view module, std::string_view func, bool joined);
  const lua::FunctionPath& Add(lua::Vm& vm, std::string_view module, std::string_view func, bool joined,
                               std::uint64_t hash);
  void Place(std::uint64_t hash, Entry* entry);

  std::vector<Slot> m_slots;  // a power of two long, at most half full
  std::vector<std::unique_ptr<Entry>> m_entries;
  std::array<Recent, kRecentSlots> m_recent{};
  Entry* m_lastFound = nullptr;
};

}  // namespace ZvFramework
