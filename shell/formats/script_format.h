#pragma once
// Script files in a package: an encrypted script starts with this marker, which the packer writes
// and the player's loader looks for.

#include <cstdint>
#include <span>
#include <string_view>

namespace ZvFramework {

struct ScriptFormat {
  static constexpr const char* EncryptedHeader = "---@zvgamelua---";

  // Whether a script's bytes start with the marker of an encrypted script.
  static bool IsEncrypted(std::span<const std::uint8_t> script) {
    const std::string_view header(EncryptedHeader);
    return script.size() >= header.size() &&
           std::string_view(reinterpret_cast<const char*>(script.data()), header.size()) == header;
  }
};

}  // namespace ZvFramework
