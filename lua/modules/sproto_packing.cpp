// Written here because no packaged library does this packing on its own: it is a small part of
// the sproto wire format, and the rest of that format is not used by this build.

#include "lua/modules/sproto_packing.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace lua::modules {
namespace {

constexpr size_t GROUP = 8;
constexpr size_t MAX_RUN_GROUPS = 256;  // the count byte holds groups - 1

using Group = std::array<uint8_t, GROUP>;

Group LoadGroup(std::string_view input, size_t index) {
  Group group{};
  const size_t begin = index * GROUP;
  const size_t size = std::min(GROUP, input.size() - begin);
  std::copy_n(reinterpret_cast<const uint8_t*>(input.data()) + begin, size, group.begin());
  return group;
}

int NonZeroCount(const Group& group) {
  return static_cast<int>(std::count_if(group.begin(), group.end(), [](uint8_t b) { return b != 0; }));
}

}  // namespace

std::string SprotoPack(std::string_view input) {
  const size_t groups = (input.size() + GROUP - 1) / GROUP;
  std::string output;
  output.reserve(input.size() + groups + 2);
  size_t index = 0;
  while (index < groups) {
    const Group group = LoadGroup(input, index);
    if (NonZeroCount(group) == static_cast<int>(GROUP)) {
      // A full group starts a raw run. The run takes the following groups while they have at
      // least 7 non-zero bytes: raw they cost 8 bytes, packed 8 or 9, so joining never costs more.
      size_t end = index + 1;
      while (end < groups && end - index < MAX_RUN_GROUPS &&
             NonZeroCount(LoadGroup(input, end)) >= static_cast<int>(GROUP) - 1) {
        ++end;
      }
      output.push_back(static_cast<char>(0xFF));
      output.push_back(static_cast<char>(end - index - 1));
      for (size_t raw = index; raw < end; ++raw) {
        const Group bytes = LoadGroup(input, raw);
        output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      }
      index = end;
      continue;
    }
    uint8_t header = 0;
    for (size_t i = 0; i < GROUP; ++i) {
      if (group[i] != 0) header |= static_cast<uint8_t>(1u << i);
    }
    output.push_back(static_cast<char>(header));
    for (uint8_t b : group) {
      if (b != 0) output.push_back(static_cast<char>(b));
    }
    ++index;
  }
  return output;
}

bool SprotoUnpack(std::string_view input, std::string& output, std::string& error) {
  output.clear();
  size_t pos = 0;
  while (pos < input.size()) {
    const size_t header_pos = pos;
    const auto header = static_cast<uint8_t>(input[pos++]);
    if (header == 0xFF) {
      if (pos >= input.size()) {
        error = "input ends after the raw-run header at byte " + std::to_string(header_pos) +
                " (a count byte must follow 0xFF)";
        return false;
      }
      const size_t length = (static_cast<uint8_t>(input[pos++]) + size_t{1}) * GROUP;
      if (input.size() - pos < length) {
        error = "raw run at byte " + std::to_string(header_pos) + " needs " + std::to_string(length) + " bytes, only " +
                std::to_string(input.size() - pos) + " left";
        return false;
      }
      output.append(input.substr(pos, length));
      pos += length;
      continue;
    }
    for (size_t i = 0; i < GROUP; ++i) {
      if ((header & (1u << i)) == 0) {
        output.push_back('\0');
        continue;
      }
      if (pos >= input.size()) {
        error = "input ends inside the group at byte " + std::to_string(header_pos) +
                " (its header announces more non-zero bytes)";
        return false;
      }
      output.push_back(input[pos++]);
    }
  }
  return true;
}

}  // namespace lua::modules
