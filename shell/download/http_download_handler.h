#pragma once
// The download handler of an HttpRequest: the body goes into one FileWriterBuffer as it arrives
// (one copy per piece) and each piece's size is reported to the request at once.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "download/byte_array.h"
#include "download/file_writer_buffer.h"
#include "engine/web/download_handler.h"

namespace VuRaRu::Download {

class HttpRequest;

class HttpDownloadHandler : public engine::DownloadHandler {
 public:
  // `rangeLength`: the byte count a ranged request asked for (0 for an unranged one); it only
  // sizes the buffer early.
  HttpDownloadHandler(std::weak_ptr<HttpRequest> request, std::size_t rangeLength);

  bool ReceiveData(const std::uint8_t* data, std::size_t length) override;
  // The announced length is not trusted for anything but sizing the buffer of a ranged request,
  // and never beyond the range asked for.
  void ReceiveContentLength(std::uint64_t contentLength) override;
  void CompleteContent() override;
  ByteArray GetData() const { return m_buffer.Data(); }

 private:
  FileWriterBuffer m_buffer;
  std::weak_ptr<HttpRequest> m_request;
  std::size_t m_rangeLength = 0;
};

}  // namespace VuRaRu::Download
