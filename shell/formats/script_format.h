#pragma once
// Script files in a package: an encrypted script starts with this marker, which the packer writes
// and the player's loader looks for.

namespace ZvFramework {

struct ScriptFormat {
  static constexpr const char* EncryptedHeader = "---@zvgamelua---";
};

}  // namespace ZvFramework
