/*
 * Sets up what a request fetches and passes its progress and its end on to the listeners. Each
 * report carries the request itself, its file path and its user data. Success and failure go
 * through a wrapper that logs whatever a listener throws, so it does not unwind into the thread
 * that reports.
 */
#include "download/request.h"

#include <exception>

#include "diag/log.h"

namespace VuRaRu::Download {

namespace {

// Reports run on the network thread or a worker: an exception ends here, logged.
template <class F>
void Guarded(const char* what, F&& invoke) {
  try {
    invoke();
  } catch (const std::exception& e) {
    ZvFramework::LOG::Error(std::string("Request::") + what + " listener threw: " + e.what());
  } catch (...) {
    ZvFramework::LOG::Error(std::string("Request::") + what + " listener threw a value that is not an exception");
  }
}

}  // namespace

Request::Request(const std::string& host, const std::string& filePath) : m_url(host + filePath), m_filePath(filePath) {}

Request::Request(const std::string& host, const std::string& filePath, std::uint32_t startPos, std::uint32_t endPos,
                 std::any userData)
    : m_url(host + filePath),
      m_startPos(startPos),
      m_endPos(endPos),
      m_filePath(filePath),
      m_userData(std::move(userData)) {}

void Request::OnSuccessProc(const ByteArray& buff) {
  // Tested before ownership, so a request nobody listens to ends quietly even when no shared_ptr
  // owns it.
  if (OnSuccess.Count() == 0) return;
  // The local pointer holds the request until the listeners return, even if one of them drops the
  // last outside reference.
  Ptr self = weak_from_this().lock();
  if (!self) {
    ZvFramework::LOG::Error("Request::OnSuccessProc: the request is not shared-owned; create it with std::make_shared");
    return;
  }
  Guarded("OnSuccess", [&] { OnSuccess.Invoke(self, m_filePath, buff, m_userData); });
}

void Request::OnFailedProc(const std::string& reason) {
  if (OnFailed.Count() == 0 || m_isSuccessed) return;
  Ptr self = weak_from_this().lock();
  if (!self) {
    ZvFramework::LOG::Error("Request::OnFailedProc: the request is not shared-owned; create it with std::make_shared");
    return;
  }
  Guarded("OnFailed", [&] { OnFailed.Invoke(self, m_filePath, reason, m_userData); });
}

void Request::OnReceiveDataProc(std::int64_t size) {
  OnReceiveData.Invoke(weak_from_this().lock(), m_filePath, size, m_userData);
}

}  // namespace VuRaRu::Download
