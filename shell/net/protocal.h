#pragma once
// Event codes the socket clients post to the network manager, and why a connection ended.

#include <cstdint>

namespace ZvFramework {

class Protocal {
 public:
  static constexpr int32_t Connect = 101;
  static constexpr int32_t Exception = 102;
  static constexpr int32_t Disconnect = 103;
  static constexpr int32_t Message = 104;
};

enum class DisType { Exception = 0, Disconnect = 1 };

inline const char* DisTypeName(DisType dis) { return dis == DisType::Exception ? "Exception" : "Disconnect"; }

}  // namespace ZvFramework
