#pragma once
// A Request over the engine's stream request: GET, a "Range" header when the request has an end
// position, a whole-request time-out, the body taken by an HttpDownloadHandler on the network
// thread as it arrives. The end is judged where it is seen (the network thread, or the worker
// that wrote the last piece of the body), with no frame in between.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "download/archive_stream_writer.h"
#include "download/http_download_handler.h"
#include "download/request.h"
#include "engine/web/stream_request.h"

namespace VuRaRu::Download {

class HttpRequest : public Request {
 public:
  // How an attempt ended, as the handler saw it.
  struct Ending {
    engine::WebRequestResult result;
    long responseCode;
    std::string error;
    std::int64_t bodyBytes;  // of a 200 or 206 answer
    ByteArray body;          // the collected body; null when it went to a writer
    bool streamed;           // the body went to a writer
  };

  using Request::Request;
  ~HttpRequest() override;

  // The body of the next Start goes to `writer` instead of memory.
  void SetBodyWriter(std::shared_ptr<ArchiveStreamWriter> writer);
  void Start(bool isRetry) override;
  // Stops the transfer; no report follows.
  void Stop() override;
  // Lets go of the engine request; a transfer still running stops, unreported.
  void Dispose() override;

  // Seconds the engine request is given: TIMEOUT, four times that for a range of more than 2 MiB.
  int Timeout() const;
  // The "Range" value of a ranged request ("bytes=START-END"), empty for an unranged one.
  std::string RangeHeader() const;
  // What a retry appends after "?": the local date and time and a counter, different each time,
  // so that no cache answers a retry.
  static std::string RetryMark();

  // The engine request of the attempt running, null once it has ended or was let go.
  std::shared_ptr<engine::StreamRequest> webRequest() const;

  // The handler's report of attempt `attempt`: judged in the order "network error, HTTP error,
  // status, body" and reported, after the engine request was let go. False: the attempt had
  // been stopped or replaced, and nothing was reported.
  bool OnEnded(unsigned attempt, const Ending& ending);

 private:
  void DisposeLocked();

  mutable std::mutex m_lock;  // Start, Stop and the end of an attempt come from different threads
  std::shared_ptr<engine::StreamRequest> m_webRequest;
  std::shared_ptr<ArchiveStreamWriter> m_writer;
  unsigned m_attempt = 0;  // the attempt whose end counts; ends of earlier ones are dropped
  float m_sendTime = 0;
};

}  // namespace VuRaRu::Download
