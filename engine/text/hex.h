#pragma once
// Bytes as hexadecimal text, two digits per byte, high nibble first. Digests stored in manifests
// and sent to peers are lower case; the download checks keep their upper-case form.

#include <cstdint>
#include <span>
#include <string>

namespace engine {

enum class HexCase { Lower, Upper };

std::string ToHex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);

}  // namespace engine
