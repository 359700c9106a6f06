#pragma once
// Receives the body of a web request in place of the request's own buffer. The engine calls it
// on the main thread, from the frame loop's web poll, with the bytes that arrived since the
// previous poll: first ReceiveContentLength (once, when the answer announces a length), then
// ReceiveData for each piece, then CompleteContent once the whole answer has arrived. On a
// failed or aborted transfer CompleteContent is not called; the pieces delivered so far stay
// delivered.

#include <cstddef>
#include <cstdint>

namespace engine {

class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;

  // Returning false stops the transfer; the request ends with a data-processing error.
  virtual bool ReceiveData(const std::uint8_t* data, std::size_t length) = 0;
  virtual void ReceiveContentLength(std::uint64_t contentLength) {}
  virtual void CompleteContent() {}
};

}  // namespace engine
