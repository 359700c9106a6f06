#pragma once
// A Request over the engine's web request: GET, a "Range" header when the request has an end
// position, a whole-request time-out, the body collected by an HttpDownloadHandler.

#include <memory>
#include <string>

#include "download/http_download_handler.h"
#include "download/request.h"
#include "engine/web/web_request.h"

namespace VuRaRu::Download {

class HttpRequest : public Request {
 public:
  using Request::Request;
  ~HttpRequest() override;

  void Start(bool isRetry) override;
  void Stop() override { Dispose(); }
  // The poll: judges the engine request once it has ended, reports and lets go of it.
  void Update() override;
  void Dispose() override;

  // Seconds the engine request is given: TIMEOUT, four times that for a range of more than 2 MiB.
  int Timeout() const;
  // The "Range" value of a ranged request ("bytes=START-END"), empty for an unranged one.
  std::string RangeHeader() const;
  // What a retry appends after "?": the local date and time and a counter, different each time,
  // so that no cache answers a retry.
  static std::string RetryMark();

  const std::shared_ptr<engine::WebRequest>& webRequest() const { return m_webRequest; }

 private:
  void Fail(const std::string& reason);

  std::shared_ptr<engine::WebRequest> m_webRequest;
  std::shared_ptr<HttpDownloadHandler> m_handler;
  float m_sendTime = 0;
};

}  // namespace VuRaRu::Download
