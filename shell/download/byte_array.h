#pragma once
// A received body as it travels between a request, its unit and their listeners: one buffer,
// shared, never copied on the way.

#include <cstdint>
#include <memory>
#include <vector>

namespace VuRaRu::Download {

using ByteArray = std::shared_ptr<std::vector<std::uint8_t>>;

}  // namespace VuRaRu::Download
