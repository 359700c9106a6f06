#pragma once
// One HTTP(S) transfer, shared by its owner (a web request or an HTTP client request, on the
// owner's thread) and the network thread. The owner configures the easy handle, calls Start
// once and from then on only calls Take (what arrived since the last Take) and Cancel. The
// network thread's callbacks fill the queue under the transfer's lock; Take empties it in one
// locked step together with the end state, so no byte can arrive after the end is seen.
//
// A transfer with a receiver (SetReceiver) queues nothing: the network thread hands the head,
// every piece of the body and the end to the receiver as they happen, and Take is not used.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/web/curl_handles.h"

namespace engine::detail {

// Status line and headers of the final response (after redirects and interim answers).
struct ResponseHead {
  long status = 0;
  std::string statusLine;  // "HTTP/1.1 404 Not Found", without the line end
  std::vector<std::pair<std::string, std::string>> headers;
  std::int64_t contentLength = -1;  // -1: not announced
};

enum class TransferEnd {
  Running,
  Completed,        // the whole answer arrived, whatever its status
  Failed,           // connection refused or lost, short body, TLS or protocol failure, ...
  ConnectTimedOut,  // no connection within the connect time-out (or the whole time-out)
  TimedOut,         // connected, but the answer did not finish in time
  Cancelled,
};

struct TransferUpdate {
  std::vector<std::uint8_t> bytes;   // body bytes received since the last Take
  std::optional<ResponseHead> head;  // in the first Take after the head is known
  bool started = false;              // the network thread has taken it up
  std::uint64_t downloaded = 0;      // body bytes received so far, `bytes` included
  std::uint64_t uploaded = 0;
  std::int64_t uploadTotal = -1;  // -1: not known (yet)
  TransferEnd end = TransferEnd::Running;
  std::string error;  // for the failed ends
};

// "name: value" for a request header; false (nothing added) for a name that is empty or has
// a colon, or a name or value with a line break, which would smuggle in further header lines.
bool AppendRequestHeader(CurlSlist& list, std::string_view name, std::string_view value);

// The URL starts with "http://" or "https://" (scheme in any case).
bool IsHttpUrl(std::string_view url);

// Takes a transfer's answer on the network thread, in this order: OnHead once (when anything
// answered), OnBody for each piece, OnEnd exactly once, however the transfer ends (also when it
// is cancelled or could not start).
class TransferReceiver {
 public:
  virtual ~TransferReceiver() = default;
  virtual void OnHead(const ResponseHead& head) = 0;
  // False: the piece was not taken; the transfer pauses and offers the same bytes again after
  // NetworkThread::Resume.
  virtual bool OnBody(const std::uint8_t* data, std::size_t length) = 0;
  virtual void OnEnd(TransferEnd end, long status, const std::string& error) = 0;
};

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // False when curl could not make a handle; Start then ends the transfer as failed.
  bool valid() const { return static_cast<bool>(m_easy); }
  CURL* easy() const { return m_easy.get(); }

  // Owner, before Start. The transfer keeps what it is given for as long as curl may read it.
  void SetHeaders(CurlSlist headers);
  void SetMime(CurlMime mime);
  void SetBody(std::string body);
  void SetReceiver(std::shared_ptr<TransferReceiver> receiver) { m_receiver = std::move(receiver); }
  // Before Start: the transfer ends as timed out ("no byte arrived for N s") once no body byte has
  // come for `seconds`; time the receiver keeps it paused does not count. 0: no such limit.
  void SetStallTimeout(int seconds) { m_stallSeconds = seconds; }

  void Start();
  // Any thread, any time; stops the transfer as soon as the network thread sees it.
  void Cancel();
  bool cancelled() const { return m_cancelled.load(); }
  TransferUpdate Take();

 private:
  friend class NetworkThread;

  // Network thread.
  void OnAdded();
  void OnDone(CURLcode code);
  void Finish(TransferEnd end, std::string error);
  // Tells the receiver how the transfer ended, once; a transfer without one is left alone.
  void NotifyEnd();
  void PublishHead();
  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static int OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                        curl_off_t uploaded);
  // Called once a connection is up (new or reused), right before the request goes out.
  static int OnConnected(void* self, char* primaryIp, char* localIp, int primaryPort, int localPort);

  // What curl reads while the transfer runs; declared before the easy handle so they are
  // released after it.
  CurlSlist m_headers;
  CurlMime m_mime;
  std::string m_body;
  CurlEasy m_easy;
  char m_errorBuffer[CURL_ERROR_SIZE] = {};

  std::atomic<bool> m_startCalled{false};
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_started{false};
  std::atomic<bool> m_connected{false};
  std::atomic<std::uint64_t> m_uploaded{0};
  std::atomic<std::int64_t> m_uploadTotal{-1};

  // Network thread only: the stall check.
  int m_stallSeconds = 0;
  std::chrono::steady_clock::time_point m_lastActivity;
  bool m_pausedByReceiver = false;
  bool m_stalled = false;

  ResponseHead m_building;  // network thread only: the header block being read
  bool m_headPublished = false;
  // Network thread once started: where the answer goes instead of the queue below.
  std::shared_ptr<TransferReceiver> m_receiver;
  bool m_receiverHasHead = false;

  std::mutex m_lock;  // guards what follows
  std::vector<std::uint8_t> m_pending;
  std::optional<ResponseHead> m_head;
  std::uint64_t m_downloaded = 0;
  TransferEnd m_end = TransferEnd::Running;
  std::string m_error;
};

}  // namespace engine::detail
