#pragma once
// The stream handler of an HttpRequest, called on the network thread as the answer arrives.
// With a body writer (every attempt of a download unit) the pieces of a 200 or 206 answer go to
// it, to be hashed and written by the worker pool; a request used on its own collects its body
// in a FileWriterBuffer instead. Each piece's size is reported to the request at once, and the
// end once every piece is where it goes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "download/archive_stream_writer.h"
#include "download/byte_array.h"
#include "download/file_writer_buffer.h"
#include "engine/web/stream_request.h"

namespace VuRaRu::Download {

class HttpRequest;

class HttpDownloadHandler : public engine::StreamHandler, public std::enable_shared_from_this<HttpDownloadHandler> {
 public:
  // `rangeLength`: the byte count a ranged request asked for (0 for an unranged one); it only
  // sizes the in-memory buffer early. `attempt` tells the request which of its starts this is.
  HttpDownloadHandler(std::weak_ptr<HttpRequest> request, std::size_t rangeLength,
                      std::shared_ptr<ArchiveStreamWriter> writer, unsigned attempt);

  // The announced length is not trusted for anything but sizing the buffer of a ranged request,
  // and never beyond the range asked for.
  void ReceiveHead(long responseCode, std::int64_t contentLength) override;
  bool ReceiveData(const std::uint8_t* data, std::size_t length) override;
  void Complete(engine::WebRequestResult result, long responseCode, const std::string& error) override;

 private:
  void Report(engine::WebRequestResult result, long responseCode, const std::string& error);

  std::weak_ptr<HttpRequest> m_request;
  std::size_t m_rangeLength = 0;
  std::shared_ptr<ArchiveStreamWriter> m_writer;
  unsigned m_attempt = 0;
  FileWriterBuffer m_buffer;
  // Only a 200 or 206 body is kept: an error page is counted and dropped.
  bool m_keepBody = false;
  std::int64_t m_bodyBytes = 0;
};

}  // namespace VuRaRu::Download
