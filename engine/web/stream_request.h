#pragma once
// A GET whose answer streams to a handler on the network thread as it arrives, with no frame in
// between: for bodies that are hashed and written by other threads while they come in, so that
// neither the frame rate nor the main thread paces the transfer. Any thread may Send, Resume
// and Abort; the handler is called on the network thread only (or, for a URL that cannot be
// fetched at all, once on a worker of the pool), never on the caller's thread inside Send.
//
//   auto request = StreamRequest::Get(url);
//   request->SetRequestHeader("Range", "bytes=1000-1149");
//   request->SetTimeout(60);
//   request->SetHandler(handler);
//   request->Send();   // handler->ReceiveHead, ReceiveData..., Complete follow
//
// A handler that cannot take a piece yet returns false from ReceiveData: the transfer pauses
// and offers the same bytes again once someone calls Resume. The request keeps no body.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/web/web_request.h"

namespace engine {

namespace detail {
class Transfer;
}

class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // Status and announced length (-1: none) of the final answer, before its first body byte.
  virtual void ReceiveHead(long responseCode, std::int64_t contentLength) {}
  // True: taken. False: paused until Resume, when the same bytes come again.
  virtual bool ReceiveData(const std::uint8_t* data, std::size_t length) = 0;
  // Once, however the request ends: Success (any status below 400), ProtocolError (400 and
  // above; `error` is the status line), ConnectionError, Aborted, or DataProcessingError when
  // the handler threw.
  virtual void Complete(WebRequestResult result, long responseCode, const std::string& error) = 0;
};

class StreamRequest : public std::enable_shared_from_this<StreamRequest> {
 public:
  static std::shared_ptr<StreamRequest> Get(std::string url);
  // A transfer still running is stopped; its handler still hears Complete(Aborted).
  ~StreamRequest();
  StreamRequest(const StreamRequest&) = delete;
  StreamRequest& operator=(const StreamRequest&) = delete;

  // Before Send.
  void SetRequestHeader(const std::string& name, const std::string& value) { m_headers[name] = value; }
  const std::map<std::string, std::string>& requestHeaders() const { return m_headers; }
  // Whole-request time-out in seconds; 0: none.
  void SetTimeout(int seconds) { m_timeoutSeconds = seconds; }
  // A transfer that receives no byte for `seconds` (while the handler takes what comes) ends as
  // timed out, with the error "no byte arrived for N s"; 0 turns the check off.
  void SetStallTimeout(int seconds) { m_stallSeconds = seconds; }
  int timeout() const { return m_timeoutSeconds; }
  void SetHandler(std::shared_ptr<StreamHandler> handler) { m_handler = std::move(handler); }
  const std::string& url() const { return m_url; }

  // Starts the transfer; a second Send is ignored with a warning.
  void Send();
  void Resume();
  // Stops the transfer; Complete(Aborted) follows unless the request had already ended.
  void Abort();

  // Aborts every stream request still running (Player::ResetForTests).
  static void AbortAll();
  // Lets at least `count` transfers to one host run at once, each on a connection of its own:
  // a caller that keeps `count` requests in flight calls it before it starts them.
  static void AllowConnectionsPerHost(int count);

 private:
  explicit StreamRequest(std::string url) : m_url(std::move(url)) {}

  std::string m_url;
  std::map<std::string, std::string> m_headers;
  int m_timeoutSeconds = 0;
  int m_stallSeconds = 0;
  std::shared_ptr<StreamHandler> m_handler;
  std::mutex m_lock;  // guards m_transfer and m_sent: Send, Resume and Abort may race
  bool m_sent = false;
  std::shared_ptr<detail::Transfer> m_transfer;
};

}  // namespace engine
