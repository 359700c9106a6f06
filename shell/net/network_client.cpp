/*
 * Connects to the game server, sends length-prefixed and optionally encrypted payloads, and closes
 * the connection. The calling side changes only the phase and posts work; the socket, its flags
 * and the write queue are touched on the socket thread. ConnectServer begins a numbered attempt,
 * posts BeginConnect and blocks briefly until OnSocketConnect completes the wait. Sends travel
 * from SendMessageSync through WriteMessage2 into the base's queue, and SendCallback starts the
 * next write or ends the connection. Every close ends in CloseNow, which also releases blocked
 * senders.
 */
#include "net/network_client.h"

#include <chrono>
#include <condition_variable>
#include <exception>

#include <asio/connect.hpp>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "net/byte_buffer.h"
#include "net/socket_support.h"
#include "net/socket_thread.h"

namespace ZvFramework {

namespace {

constexpr auto CONNECT_WAIT = std::chrono::milliseconds(800);
// Serves both as the socket's send timeout and as the idle limit of WriteMessage. The latter
// restarts whenever bytes move, so a blocking send may last longer than one second in total.
constexpr auto SEND_TIMEOUT = std::chrono::milliseconds(1000);

}  // namespace

// The caller of ConnectServer waits on this for the connect completion.
struct NetworkClient::ConnectWait {
  std::mutex lock;
  std::condition_variable done;
  bool completed = false;
  bool failureReported = false;  // the completion has posted 102 itself

  // Both flags are set under the lock, so a waiter that sees completed also sees the matching
  // failureReported.
  void Complete(bool reported) {
    std::lock_guard guard(lock);
    completed = true;
    failureReported = reported;
    done.notify_all();
  }
};

// One value for all clients of this kind. The base class keeps a reference to it and loads it on
// the socket thread before each receive, hence static and atomic.
std::atomic<int> NetworkClient::MAX_READ{DEFAULT_MAX_READ};

NetworkClient::NetworkClient(SocketThread& thread, std::shared_ptr<ISocketEventSink> sink)
    : FramedSocketClient(thread, std::move(sink), MAX_READ, engine::LogType::Error) {}

NetworkClient::~NetworkClient() = default;

void NetworkClient::SetRecvMaxSize(int maxSize) {
  if (maxSize < 1) {
    engine::Log::Error("NetworkClient SetRecvMaxSize: " + std::to_string(maxSize) + " is no read size; give 1 or more");
    return;
  }
  // The buffer itself is replaced before the next receive starts, never under a running one.
  MAX_READ = maxSize;
}

// Both hooks change under one lock. A read already being processed keeps the decrypt hook it
// copied, so one read never mixes two hooks.
void NetworkClient::SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) {
  std::lock_guard guard(m_hookLock);
  encryptFun = std::move(encrypt);
  decryptFun = std::move(decrypt);
}

EncryptFun NetworkClient::DecryptHook() {
  std::lock_guard guard(m_hookLock);
  return decryptFun;
}

void NetworkClient::SendConnect() { ConnectServer(AppConst::SocketAddress, AppConst::SocketPort); }

// Blocks the caller for name resolution and then for up to CONNECT_WAIT. The outcome is delivered
// as events; when already connected it just posts Connect again.
void NetworkClient::ConnectServer(const std::string& host, int port) {
  if (m_phase.Current() == ConnectionPhase::Connected) {
    m_sink->AddEvent(Protocal::Connect, nullptr);
    return;
  }
  try {
    // Resolved before the earlier attempt is closed: a host without endpoints leaves that attempt
    // alone, while an exception ends it in the catch below.
    const Endpoints endpoints = SocketSupport::Resolve(m_thread.context(), host, port);
    if (endpoints.empty()) {
      engine::Log::Error("NetworkClient.ConnectServer() host invalid:" + host);
      m_sink->AddEvent(Protocal::Exception, nullptr);
      return;
    }
    // A connect still running from an earlier call ends here; its completion reports it.
    Close();
    // The phase must be Connecting under this number before BeginConnect is posted, because the
    // completion can move only the current attempt to Connected.
    const uint64_t attempt = m_phase.Begin(ConnectionPhase::Connecting);
    auto wait = std::make_shared<ConnectWait>();
    m_thread.Start();
    Post(
        [self = SharedAs<NetworkClient>(), attempt, endpoints, wait] { self->BeginConnect(attempt, endpoints, wait); });

    bool reported = false;
    {
      std::unique_lock guard(wait->lock);
      // The predicate covers a completion that arrives before the wait starts, as well as spurious
      // wake-ups.
      wait->done.wait_for(guard, CONNECT_WAIT, [&] { return wait->completed; });
      reported = wait->failureReported;
    }
    // The phase decides, not the wait's result, so a connect that completes just after the
    // time-out still counts.
    if (m_phase.Is(attempt, ConnectionPhase::Connected)) return;  // the completion has posted 101
    Close();
    // A refused connect has already posted its 102; one that is still running gets one now (and
    // another when its completion sees the socket gone).
    if (!reported) m_sink->AddEvent(Protocal::Exception, nullptr);
  } catch (const std::exception& error) {
    Close();
    engine::Log::Error(std::string("ConnectServer") + error.what());
    m_sink->AddEvent(Protocal::Exception, nullptr);
  }
}

void NetworkClient::BeginConnect(uint64_t attempt, const Endpoints& endpoints,
                                 const std::shared_ptr<ConnectWait>& wait) {
  // Set before anything can throw, so that CloseNow in the catch below returns this attempt to
  // Idle and not an older one.
  m_attempt = attempt;
  try {
    auto socket = std::make_shared<Socket>(m_thread.context());
    socket->open(endpoints.front().protocol());
    SocketSupport::SetSendTimeout(*socket, SEND_TIMEOUT);
    ZvGame::ZvDebug::Log("socket", "NetworkManager BeginConnect 开始");
    // Stored before the connect starts so that a close can reach the socket while it is still
    // connecting. Until m_connected is set, WriteMessage2 drops frames.
    m_socket = socket;
    m_connected = false;
    asio::async_connect(*socket, SocketSupport::SameFamilyAsFirst(endpoints),
                        [self = SharedAs<NetworkClient>(), socket, attempt, wait](const std::error_code& error,
                                                                                  const asio::ip::tcp::endpoint&) {
                          self->OnSocketConnect(socket, attempt, error, wait);
                        });
  } catch (const std::exception& error) {
    CloseNow();
    engine::Log::Error(std::string("ConnectServer") + error.what());
    m_sink->AddEvent(Protocal::Exception, nullptr);
    wait->Complete(true);
  }
}

void NetworkClient::OnSocketConnect(const std::shared_ptr<Socket>& socket, uint64_t attempt,
                                    const std::error_code& error, const std::shared_ptr<ConnectWait>& wait) {
  std::string failure;
  try {
    // The main thread may have ended the attempt already; its close follows.
    if (!error && m_socket == socket && m_phase.Move(attempt, ConnectionPhase::Connected)) {
      StartReceiving(socket);
      ZvGame::ZvDebug::Log("socket", "NetworkClient BeginConnect 成功");
      m_sink->AddEvent(Protocal::Connect, nullptr);
      // Comes after the phase change and the event: once ConnectServer wakes, it finds Connected
      // and the 101 already posted.
      wait->Complete(false);
      return;
    }
    failure = error ? error.message() : "the socket was closed before the connect completed";
  } catch (const std::exception& caught) {
    failure = caught.what();
  }
  engine::Log::Error("OnConnect ar: " + failure);
  ZvGame::ZvDebug::Log("socket", "NetworkClient BeginConnect 失败");
  m_sink->AddEvent(Protocal::Exception, nullptr);
  wait->Complete(true);
}

void NetworkClient::SendMessage(ByteBuffer&) { engine::Log::Error("SendMessage not impl..."); }

// Returns once the frame is handed to the socket thread, not once it is written; a later write
// error arrives as an Exception event.
void NetworkClient::SendMessageSync(const std::vector<uint8_t>& bytes) {
  if (m_phase.Current() == ConnectionPhase::Idle) {
    engine::Log::Error("NetworkClient DirectSendMessage m_socket is null...");
    return;
  }
  EncryptFun encrypt;
  {
    std::lock_guard guard(m_hookLock);
    encrypt = encryptFun;
  }
  // The hook runs on the caller's thread and outside the lock, so a slow one does not hold up
  // DecryptHook. Encryption comes before framing because the prefix must count the encrypted
  // bytes.
  const std::vector<uint8_t> payload = encrypt ? encrypt(bytes) : bytes;
  // The prefix holds 16 bits: a longer payload would wrap and corrupt the stream.
  if (payload.size() > MAX_FRAME_PAYLOAD) {
    engine::Log::Error("NetworkClient SendMessageSync: a payload of " + std::to_string(payload.size()) +
                       " bytes does not fit a frame (at most 65535); nothing was sent");
    return;
  }
  std::vector<uint8_t> frame = FrameReassembler::Frame(payload);
  if (frame.empty()) {
    engine::Log::Error("WriteMessage data is null or len <= 0");
    return;
  }
  Post([self = SharedAs<NetworkClient>(), frame = std::move(frame)]() mutable {
    self->WriteMessage2(std::move(frame));
  });
}

void NetworkClient::WriteMessage2(std::vector<uint8_t> frame) {
  try {
    // A frame for a connection that is gone or not yet up is dropped without a word.
    if (!m_socket || !m_connected) return;
    QueueWrite(m_socket, std::move(frame));
    return;
  } catch (const std::exception& error) {
    engine::Log::Error(std::string("Socket WriteMessage2 ex = ") + error.what());
  }
  // Reached only after an exception: closes the socket, drops the queue and posts Exception.
  OnDisconnected(DisType::Exception, "");
}

// The written frame is still at the front of the queue here. WriteNext removes it on success; on
// an error the close clears the whole queue.
void NetworkClient::SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) {
  if (!error) {
    WriteNext(socket);
    return;
  }
  engine::Log::Error("Socket SendCallback ex = " + error.message());
  OnDisconnected(DisType::Exception, "");
}

void NetworkClient::WriteMessage(const std::vector<uint8_t>& data) {
  if (data.empty()) {
    engine::Log::Error("WriteMessage data is null or len <= 0");
    return;
  }
  if (m_phase.Current() == ConnectionPhase::Idle) {
    engine::Log::Error("NetworkClient DirectSendMessage m_socket is null...");
    return;
  }
  // Taken before the blocking send, so that a failure cannot end a newer connection made in the
  // meantime.
  const uint64_t attempt = m_phase.Attempt();
  const std::error_code error = SendAndWait(data, SEND_TIMEOUT);
  if (error) {
    engine::Log::Error("Socket WriteMessage ex = " + error.message());
    PostDisconnect(attempt, "");
  }
}

// Reads the phase alone, so it is false as soon as Close returns, even while the socket thread
// still has the socket open.
bool NetworkClient::IsConnected() { return m_phase.Current() == ConnectionPhase::Connected; }

void NetworkClient::Close() {
  EndAttempt([self = SharedAs<NetworkClient>()] { self->CloseNow(); }, false);
}

// Unlike Close, waits a bounded time for the socket to be closed. The captured pointer keeps the
// client alive if the close runs later.
void NetworkClient::OnRemove() {
  EndAttempt([self = SharedAs<NetworkClient>()] { self->CloseNow(); }, true);
}

// Can be repeated: without a socket only the flags, the phase and an empty queue are reset.
void NetworkClient::CloseNow() {
  _canReceive = false;
  if (m_socket) {
    std::error_code error;
    // Only a connected socket is shut down, and its error takes precedence over the one from close
    // in the log.
    if (m_connected) m_socket->shutdown(Socket::shutdown_receive, error);
    std::error_code closeError;
    m_socket->close(closeError);
    if (!error) error = closeError;
    if (error && error != asio::error::not_connected) engine::Log::Warning("NetSocket.close, exp: " + error.message());
  }
  m_socket.reset();
  m_connected = false;
  // Has no effect once a newer attempt exists. If attempt 4 is closed and 6 is connecting, a
  // queued close still carries 4 and leaves the phase of 6 untouched.
  m_phase.Move(m_attempt, ConnectionPhase::Idle);
  DropWrites();
}

}  // namespace ZvFramework
