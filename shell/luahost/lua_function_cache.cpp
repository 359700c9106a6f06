/*
 * Handles the lookups of kept function paths that the inline check in the header could not answer.
 * FindMissingRecent first tries the recent row for long texts and outdated paths, then FindByText
 * probes the hash table, and Add makes an entry when the probe ends at a free slot. m_lastFound
 * carries the entry back to FindMissingRecent, which stores it in the row. Slots and rows hold
 * bare pointers to entries owned by m_entries, so Clear has to reset them all together.
 */
#include "luahost/lua_function_cache.h"

#include <cstring>
#include <utility>

namespace ZvFramework {

namespace {

std::uint64_t Load64(const char* p) { return detail::LoadWord<std::uint64_t>(p); }

// One 64 x 64 -> 128 bit multiply folded to 64 bits: mixes both inputs into every output bit.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  // The high half keeps bits a plain 64-bit multiply would lose: 2^63 times 4 is 2^65, whose low
  // half is 0 and high half 2, so the result is 2.
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kOdd1 = 0xa0761d6478bd642full;
constexpr std::uint64_t kOdd2 = 0xe7037ed1a0b428dbull;
constexpr std::uint64_t kOdd3 = 0x8ebc6af09c88c6e3ull;

// Names are short ("BridgeSDK", "PayCallback"): up to 16 bytes take two overlapping loads.
std::uint64_t HashText(std::string_view text, std::uint64_t seed) {
  const char* p = text.data();
  std::size_t n = text.size();
  // The length must go into the hash: eight and nine letters "a" give the same two overlapping
  // words.
  seed ^= kOdd1 + n;
  while (n > 16) {
    // A 40-byte text takes two rounds, at 40 and 24 bytes left, and leaves 8 for the tail below.
    seed = Mix(Load64(p) ^ kOdd2, Load64(p + 8) ^ seed);
    p += 16;
    n -= 16;
  }
  const auto [a, b] = detail::TextWordsOf({p, n});
  return Mix(a ^ kOdd2, b ^ seed);
}

// Equality of two names, short ones by their words without a call into the C library.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= detail::kTextWordsMax) return detail::TextWordsOf(a) == detail::TextWordsOf(b);
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::uint64_t LuaFunctionCache::Hash(std::string_view module, std::string_view func, bool joined) {
  return Mix(HashText(func, HashText(module, joined ? kOdd3 : 0)), kOdd3);
}

const lua::FunctionPath& LuaFunctionCache::FindMissingRecent(lua::Vm& vm, std::string_view module,
                                                             std::string_view func, bool joined) {
  Recent& recent = m_recent[RecentSlot(module.data(), func.data())];
  // Long texts are compared with the entry's.
  if (recent.entry != nullptr && recent.func == func.data() && recent.module == module.data() &&
      recent.funcSize == func.size() && recent.moduleSize == module.size() && recent.joined == joined &&
      SameText(recent.entry->func, func) && SameText(recent.entry->module, module)) {
    Entry& entry = *recent.entry;
    // The path is made again inside the same entry, so the slots and recent rows pointing to it
    // stay right.
    if (!entry.path.IsValid()) entry.path = lua::FunctionPath(vm, entry.path.path());
    return entry.path;
  }
  const lua::FunctionPath& path = FindByText(vm, module, func, joined);
  // Add() may have started the cache again; the entry it returned is then the only one.
  const bool shortTexts = IsShort(module) && IsShort(func);
  // If either text is long, shortTexts is false and the inline Find passes this row over; the
  // comparison above then serves it.
  recent = Recent{module.data(),
                  func.data(),
                  module.size(),
                  func.size(),
                  joined,
                  shortTexts,
                  shortTexts ? detail::TextWordsOf(module) : Words{},
                  shortTexts ? detail::TextWordsOf(func) : Words{},
                  m_lastFound};
  return path;
}

const lua::FunctionPath& LuaFunctionCache::FindByText(lua::Vm& vm, std::string_view module, std::string_view func,
                                                      bool joined) {
  const std::uint64_t hash = Hash(module, func, joined);
  if (!m_slots.empty()) {
    const std::size_t mask = m_slots.size() - 1;
    // The probe wraps from the last slot to the first and ends because at least half the slots are
    // free. Entries are never removed singly, so a free slot proves the name absent.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = m_slots[i];
      if (slot.entry == nullptr) break;
      Entry& entry = *slot.entry;
      if (slot.hash == hash && entry.joined == joined && SameText(entry.func, func) && SameText(entry.module, module)) {
        if (!entry.path.IsValid()) entry.path = lua::FunctionPath(vm, entry.path.path());
        m_lastFound = &entry;
        return entry.path;
      }
    }
  }
  return Add(vm, module, func, joined, hash);
}

const lua::FunctionPath& LuaFunctionCache::Add(lua::Vm& vm, std::string_view module, std::string_view func, bool joined,
                                               std::uint64_t hash) {
  if (m_entries.size() >= kMaxNames && !vm.InCall()) Clear();
  std::string dotted = joined ? std::string(module) + "." + std::string(func) : std::string(func);
  m_entries.push_back(
      std::make_unique<Entry>(Entry{std::string(module), std::string(func), joined, lua::FunctionPath(vm, dotted)}));
  Entry* entry = m_entries.back().get();
  m_lastFound = entry;
  // Eight entries fit 16 slots; the ninth makes 18 > 16 and doubles them to 32. The new entry is
  // already in m_entries, so the loop places it too.
  if (m_entries.size() * 2 > m_slots.size()) {
    m_slots.assign(m_slots.empty() ? 16 : m_slots.size() * 2, Slot{});
    for (const auto& kept : m_entries) Place(Hash(kept->module, kept->func, kept->joined), kept.get());
  } else {
    Place(hash, entry);
  }
  return entry->path;
}

void LuaFunctionCache::Place(std::uint64_t hash, Entry* entry) {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t i = hash & mask;
  while (m_slots[i].entry != nullptr) i = (i + 1) & mask;
  m_slots[i] = Slot{hash, entry};
}

void LuaFunctionCache::Clear() {
  m_slots.clear();
  m_entries.clear();
  m_recent.fill(Recent{});
  m_lastFound = nullptr;
}

}  // namespace ZvFramework
