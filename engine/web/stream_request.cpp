/*
 * Runs a GET as a curl transfer and passes its head, body pieces and end to the caller's handler
 * through an adapter that catches whatever the handler throws. Send configures the transfer,
 * attaches the adapter, lists the transfer for AbortAll, stores it and starts it last, because
 * callbacks can come from the network thread as soon as it runs. Resume and Abort act on the
 * stored transfer, so they do nothing before Send or after a rejected URL.
 */
#include "engine/web/stream_request.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/log.h"
#include "engine/threading/thread_pool.h"
#include "engine/web/network_thread.h"
#include "engine/web/transfer.h"

namespace engine {
namespace {

// curl reads up to this much from a socket per call: fewer, larger pieces for the handler.
constexpr long kReceiveBufferBytes = 256 * 1024;

// Transfers of the stream requests still running, for AbortAll.
struct Running {
  std::mutex lock;
  std::vector<std::weak_ptr<detail::Transfer>> transfers;
};

Running& RunningTransfers() {
  static Running* running = new Running();  // reached by network callbacks until the process ends
  return *running;
}

// Hands a transfer's answer to the request's handler; the handler is user code, so an
// exception ends here, logged, and stops the transfer as a data-processing error.
class Bridge : public detail::TransferReceiver {
 public:
  Bridge(std::shared_ptr<StreamHandler> handler, std::string url)
      : m_handler(std::move(handler)), m_url(std::move(url)) {}

  void OnHead(const detail::ResponseHead& head) override {
    m_statusLine = head.statusLine;
    Guard("ReceiveHead", [&] { m_handler->ReceiveHead(head.status, head.contentLength); });
  }
  // The handler's false goes back to the transfer and means paused until Resume. After a throw the
  // answer is true instead, since false would hold a piece that nobody is going to take.
  bool OnBody(const std::uint8_t* data, std::size_t length) override {
    if (m_threw) return true;  // dropped: the transfer is being stopped
    bool taken = true;
    // A handler that threw takes nothing more: the pieces left are dropped while the transfer stops.
    if (!Guard("ReceiveData", [&] { taken = m_handler->ReceiveData(data, length); })) return true;
    return taken;
  }
  void OnEnd(detail::TransferEnd end, long status, const std::string& error) override {
    WebRequestResult result = WebRequestResult::ConnectionError;
    std::string text = error;
    // Tested first: a throw cancels the transfer, and the resulting Cancelled end would otherwise
    // be reported as Aborted.
    if (m_threw) {
      result = WebRequestResult::DataProcessingError;
      text = "Data processing error: the stream handler threw";
    } else if (end == detail::TransferEnd::Completed) {
      // Completed covers any status: 206 gives Success with empty text, 404 gives ProtocolError
      // with the status line kept by OnHead.
      result = status >= 400 ? WebRequestResult::ProtocolError : WebRequestResult::Success;
      text = status >= 400 ? m_statusLine : std::string();
    } else if (end == detail::TransferEnd::Cancelled) {
      result = WebRequestResult::Aborted;
      text = "Request aborted";
    }
    Guard("Complete", [&] { m_handler->Complete(result, status, text); });
    m_handler.reset();
  }

  // Set by Send before Start, so Guard can cancel from the first callback on. Weak, because the
  // transfer holds this object as its receiver and a strong pointer would keep both alive.
  std::weak_ptr<detail::Transfer> transfer;

 private:
  template <class F>
  bool Guard(const char* what, F&& call) {
    try {
      call();
      return true;
    } catch (const std::exception& e) {
      Log::Exception(std::string("StreamRequest: ") + what + " of the handler of " + m_url + " threw: " + e.what());
    } catch (...) {
      Log::Exception(std::string("StreamRequest: ") + what + " of the handler of " + m_url + " threw");
    }
    if (!m_threw) {
      m_threw = true;
      if (auto t = transfer.lock()) t->Cancel();
    }
    return false;
  }

  std::shared_ptr<StreamHandler> m_handler;
  std::string m_url;
  std::string m_statusLine;
  bool m_threw = false;
};

}  // namespace

std::shared_ptr<StreamRequest> StreamRequest::Get(std::string url) {
  return std::shared_ptr<StreamRequest>(new StreamRequest(std::move(url)));
}

StreamRequest::~StreamRequest() {
  // The network thread keeps its own reference to a running transfer, so the handler can still
  // hear the end after the request is gone.
  if (m_transfer) m_transfer->Cancel();
}

void StreamRequest::Send() {
  std::lock_guard lock(m_lock);
  if (m_sent) {
    Log::Warning("StreamRequest::Send: " + m_url + " was already sent; create a new request to send again");
    return;
  }
  // Set before the URL check, so a rejected URL uses up the request too.
  m_sent = true;
  std::shared_ptr<StreamHandler> handler = m_handler;
  if (!detail::IsHttpUrl(m_url)) {
    // Not from inside Send: the caller may hold a lock its handler needs.
    if (handler) {
      // Copies of the handler and URL are captured, as the request may be destroyed before the
      // worker runs.
      ThreadPool::Instance().Queue([handler, url = m_url] {
        handler->Complete(WebRequestResult::ConnectionError, 0,
                          "Unsupported URL scheme: " + url + " (http and https can be streamed)");
      });
    }
    return;
  }
  auto transfer = std::make_shared<detail::Transfer>();
  transfer->SetStallTimeout(m_stallSeconds);
  if (CURL* e = transfer->easy()) {
    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // 60 becomes 60000 ms; at 0 or below the option stays unset, which curl takes as no limit.
    if (m_timeoutSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutSeconds) * 1000L);
    detail::CurlSlist headers;
    for (const auto& [name, value] : m_headers) {
      if (!detail::AppendRequestHeader(headers, name, value)) {
        Log::Warning("StreamRequest: header \"" + name + "\" of " + m_url +
                     " was not sent; header names and values must be single lines");
      }
    }
    transfer->SetHeaders(std::move(headers));
  }
  if (handler) {
    auto bridge = std::make_shared<Bridge>(std::move(handler), m_url);
    bridge->transfer = transfer;
    transfer->SetReceiver(std::move(bridge));
  }
  {
    Running& running = RunningTransfers();
    std::lock_guard guard(running.lock);
    // Pruning expired entries at each new transfer keeps the list from growing with every request
    // sent.
    std::erase_if(running.transfers, [](const std::weak_ptr<detail::Transfer>& t) { return t.expired(); });
    running.transfers.push_back(transfer);
  }
  m_transfer = transfer;
  transfer->Start();
}

void StreamRequest::Resume() {
  std::lock_guard lock(m_lock);
  // The network thread looks this pointer up among its running transfers and ignores it if absent.
  if (m_transfer) detail::NetworkThread::Instance().Resume(m_transfer.get());
}

void StreamRequest::Abort() {
  std::lock_guard lock(m_lock);
  if (m_transfer) m_transfer->Cancel();
}

void StreamRequest::AllowConnectionsPerHost(int count) { detail::NetworkThread::AllowConnectionsPerHost(count); }

void StreamRequest::AbortAll() {
  std::vector<std::weak_ptr<detail::Transfer>> all;
  {
    Running& running = RunningTransfers();
    std::lock_guard guard(running.lock);
    all.swap(running.transfers);
  }
  // Cancelled after the list's lock is released; a transfer listed after the swap is not aborted.
  for (auto& weak : all)
    if (auto transfer = weak.lock()) transfer->Cancel();
}

}  // namespace engine
