#pragma once
// Where a request's body goes while it arrives.

#include <cstdint>

#include "download/byte_array.h"

namespace VuRaRu::Download {

class IFileWriter {
 public:
  virtual ~IFileWriter() = default;
  // Writes the first `len` bytes of `buff`; `pos` is kept for callers and not used (they pass 0).
  virtual void Write(const std::uint8_t* buff, int pos, std::size_t len) = 0;
  virtual void Write(std::uint8_t val) = 0;
  virtual void WriteEnd() = 0;
  virtual void Clear() = 0;
  // The whole body once WriteEnd ran; null before, and when nothing was written.
  virtual ByteArray Data() const = 0;
};

}  // namespace VuRaRu::Download
