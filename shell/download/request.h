#pragma once
// One GET of a remote file, optionally ranged. It reports received byte counts at once
// (OnReceiveData) and its end, success (with the whole body, or none when the body went to a
// writer) or failure with a reason text, as soon as the end is known, after the request has let
// go of its transfer. Reports come on the network thread or a worker of the pool, never from the
// frame loop: listeners must not touch scene objects or Lua, and hand on to the main thread
// what must reach it (the downloader does).
//
// Requests are shared-owned (std::make_shared): a report in progress keeps its request alive.

#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "download/byte_array.h"
#include "engine/core/event.h"

namespace VuRaRu::Download {

class Request : public std::enable_shared_from_this<Request> {
 public:
  using Ptr = std::shared_ptr<Request>;
  // (request, filePath, body, userData)
  using SuccessEvent = engine::Event<const Ptr&, const std::string&, const ByteArray&, const std::any&>;
  // (request, filePath, reason, userData)
  using FailedEvent = engine::Event<const Ptr&, const std::string&, const std::string&, const std::any&>;
  // (request, filePath, size, userData)
  using ReceiveDataEvent = engine::Event<const Ptr&, const std::string&, std::int64_t, const std::any&>;

  // Seconds a request may take; four times as long for a range of more than 2 MiB. Writable so a
  // test can run into a time-out quickly.
  static inline int TIMEOUT = 60;

  // `host` ends with "/": the URL is host + filePath as they stand.
  Request(const std::string& host, const std::string& filePath);
  Request(const std::string& host, const std::string& filePath, std::uint32_t startPos, std::uint32_t endPos,
          std::any userData);
  virtual ~Request() = default;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  virtual void Start(bool isRetry) = 0;
  virtual void Stop() = 0;
  // Nothing to poll: the end is reported where it is seen.
  virtual void Update() {}
  virtual void Dispose() {}

  const std::string& Url() const { return m_url; }
  std::uint32_t StartPos() const { return m_startPos; }
  std::uint32_t EndPos() const { return m_endPos; }
  const std::string& FilePath() const { return m_filePath; }
  const std::any& UserData() const { return m_userData; }
  // The server answered this ranged request with 200 and the whole file: it ignores Range.
  bool IgnoredRange() const { return m_ignoredRange; }

  void OnSuccessProc(const ByteArray& buff);
  void OnFailedProc(const std::string& reason);
  void OnReceiveDataProc(std::int64_t size);

  SuccessEvent OnSuccess;
  FailedEvent OnFailed;
  ReceiveDataEvent OnReceiveData;

 protected:
  bool m_isSuccessed = false;  // when set, failures are not reported
  std::string m_url;
  std::uint32_t m_startPos = 0;
  std::uint32_t m_endPos = 0;  // 0: unranged
  std::string m_filePath;
  std::any m_userData;
  std::atomic<bool> m_ignoredRange{false};
};

}  // namespace VuRaRu::Download
