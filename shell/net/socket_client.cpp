/*
 * Drives one TCP connection through idle, connecting and connected, with m_phase as the state both
 * threads use. ConnectServer resolves the host on the caller, takes an attempt number and posts
 * BeginConnect; OnConnect then starts receiving and queues a Connect event. Sends check the phase
 * first, build the frame on the caller and hand it to the socket thread. Close, OnRemove and a
 * failed BeginConnect all end in CloseNow, which drops the socket and the pending writes.
 */
#include "net/socket_client.h"

#include <chrono>
#include <exception>

#include <asio/connect.hpp>

#include "core/app_const.h"
#include "engine/core/log.h"
#include "net/byte_buffer.h"
#include "net/socket_support.h"
#include "net/socket_thread.h"

namespace ZvFramework {

namespace {

constexpr auto SOCKET_TIMEOUT = std::chrono::milliseconds(1000);

// A payload of exactly MAX_FRAME_PAYLOAD passes; one byte more is refused with a log line only, so
// no event tells the scripts.
bool FitsFrame(size_t size, const char* caller) {
  if (size <= MAX_FRAME_PAYLOAD) return true;
  engine::Log::Error(std::string(caller) + ": a payload of " + std::to_string(size) +
                     " bytes does not fit a frame (at most 65535); nothing was sent");
  return false;
}

}  // namespace

std::atomic<int> SocketClient::MAX_READ{DEFAULT_MAX_READ};
std::atomic<bool> SocketClient::loggedIn{false};

SocketClient::SocketClient(SocketThread& thread, std::shared_ptr<ISocketEventSink> sink)
    : FramedSocketClient(thread, std::move(sink), MAX_READ, engine::LogType::Warning) {}

SocketClient::~SocketClient() = default;

void SocketClient::OnInit() {
  Post([self = SharedAs<SocketClient>()] { self->memStream.Clear(); });
}

void SocketClient::OnRemove() {
  loggedIn = false;
  EndAttempt(
      [self = SharedAs<SocketClient>()] {
        self->CloseNow();
        self->memStream.Clear();
      },
      true);
}

void SocketClient::SetRecvMaxSize(int maxSize) {
  if (maxSize < 1) {
    engine::Log::Error("SocketClient SetRecvMaxSize: " + std::to_string(maxSize) + " is no read size; give 1 or more");
    return;
  }
  MAX_READ = maxSize;
}

void SocketClient::SetEncryptFun(EncryptFun, EncryptFun) { engine::Log::Error("Not Impl...."); }

void SocketClient::SendConnect() { ConnectServer(AppConst::SocketAddress, AppConst::SocketPort); }

void SocketClient::ConnectServer(const std::string& host, int port) {
  // Connecting counts as well as Connected, so a second call during a connect gives up the first
  // attempt before the new one begins.
  if (m_phase.Current() != ConnectionPhase::Idle) {
    Close();
    engine::Log::Info("SocketClient ConnectServer client is not null");
  }
  try {
    const Endpoints endpoints = SocketSupport::Resolve(m_thread.context(), host, port);
    if (endpoints.empty()) {
      engine::Log::Error("host invalid");
      m_sink->AddEvent(Protocal::Exception, nullptr);
      return;
    }
    const uint64_t attempt = m_phase.Begin(ConnectionPhase::Connecting);
    m_thread.Start();
    Post([self = SharedAs<SocketClient>(), attempt, endpoints] { self->BeginConnect(attempt, endpoints); });
  } catch (const std::exception& error) {
    // Reached for a port outside 1..65535, on which Resolve throws, and for a failure after Begin,
    // where the phase must not stay at Connecting.
    Close();
    engine::Log::Error(std::string("ConnectServer") + error.what());
    m_sink->AddEvent(Protocal::Exception, nullptr);
  }
}

void SocketClient::BeginConnect(uint64_t attempt, const Endpoints& endpoints) {
  // Stored before anything can throw, because CloseNow in the catch below uses it to end this
  // attempt.
  m_attempt = attempt;
  try {
    auto socket = std::make_shared<Socket>(m_thread.context());
    socket->open(endpoints.front().protocol());
    SocketSupport::SetSendTimeout(*socket, SOCKET_TIMEOUT);
    SocketSupport::SetReceiveTimeout(*socket, SOCKET_TIMEOUT);
    socket->set_option(asio::ip::tcp::no_delay(true));
    // Set before the connect completes, so that a close in the meantime finds this socket; the
    // aborted connect then reports an Exception event.
    client = socket;
    m_connected = false;
    // async_connect keeps only a reference to the socket, so the handler holds the shared pointer
    // and the Socket outlives CloseNow resetting client.
    asio::async_connect(
        *socket, SocketSupport::SameFamilyAsFirst(endpoints),
        [self = SharedAs<SocketClient>(), socket, attempt](
            const std::error_code& error, const asio::ip::tcp::endpoint&) { self->OnConnect(socket, attempt, error); });
  } catch (const std::exception& error) {
    CloseNow();
    engine::Log::Error(std::string("ConnectServer") + error.what());
    m_sink->AddEvent(Protocal::Exception, nullptr);
  }
}

// The phase moves last, after the error and socket checks, so a completion for a closed or
// replaced socket leaves it alone and ends as an Exception event.
void SocketClient::OnConnect(const std::shared_ptr<Socket>& socket, uint64_t attempt, const std::error_code& error) {
  std::string failure;
  // The main thread may have ended the attempt already; its close follows.
  if (!error && client == socket && m_phase.Move(attempt, ConnectionPhase::Connected)) {
    engine::Log::Info("socket OnConnect 发起连接成功");
    try {
      StartReceiving(socket);
      engine::Log::Info("connected");
      m_sink->AddEvent(Protocal::Connect, nullptr);
      return;
    } catch (const std::exception& caught) {
      failure = caught.what();
    }
  } else {
    failure = error ? error.message() : "the connection was closed before the connect completed";
  }
  engine::Log::Error("OnConnect asr" + failure);
  m_sink->AddEvent(Protocal::Exception, nullptr);
}

void SocketClient::SendMessage(ByteBuffer& buffer) {
  if (m_phase.Current() == ConnectionPhase::Idle) {
    engine::Log::Error("SocketClient SendMessage clinet is null...");
  } else if (FitsFrame(buffer.View().size(), "SocketClient SendMessage")) {
    if (m_phase.Current() != ConnectionPhase::Connected) {
      engine::Log::Error("WriteMessage client.connected----->>false");
    } else {
      // The frame is built here, on the caller, because the buffer is closed below, perhaps before
      // the posted work runs.
      Post([self = SharedAs<SocketClient>(), frame = FrameReassembler::Frame(buffer.View())]() mutable {
        self->WriteMessage(std::move(frame));
      });
    }
  }
  buffer.Close();
}

void SocketClient::WriteMessage(std::vector<uint8_t> frame) {
  // Checked again on the socket thread, since the connection can end between SendMessage's phase
  // check and this posted call.
  if (!client || !m_connected) {
    engine::Log::Error("WriteMessage client.connected----->>false");
    return;
  }
  QueueWrite(client, std::move(frame));
}

void SocketClient::SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) {
  if (error) {
    DropWrites();
    engine::Log::Error("OnWrite--->>>" + error.message());
    return;
  }
  WriteNext(socket);
}

void SocketClient::SendMessageSync(const std::vector<uint8_t>& bytes) {
  if (!FitsFrame(bytes.size(), "SocketClient SendMessageSync")) return;
  if (m_phase.Current() != ConnectionPhase::Connected) {
    engine::Log::Error("SocketClient SendMessageSync clinet is null or not connected...");
    return;
  }
  // Read before the wait, so that a failure is reported against the connection the send began on
  // and not one started since.
  const uint64_t attempt = m_phase.Attempt();
  const std::error_code error = SendAndWait(FrameReassembler::Frame(bytes), SOCKET_TIMEOUT);
  if (error) {
    engine::Log::Error("Socket SendMessageSync ex = " + error.message());
    PostDisconnect(attempt, error.message());
  }
}

bool SocketClient::IsConnected() {
  if (m_phase.Current() != ConnectionPhase::Connected) return false;
  // The phase check above spares idle callers this round trip. No answer from the socket thread
  // counts as not connected.
  const std::optional<bool> writable = RunAndWait(
      [self = SharedAs<SocketClient>()] {
        return self->client && self->m_connected &&
               SocketSupport::PollWritable(*self->client, std::chrono::milliseconds(1));
      },
      SOCKET_TIMEOUT);
  return writable.value_or(false);
}

void SocketClient::Close() {
  loggedIn = false;
  EndAttempt([self = SharedAs<SocketClient>()] { self->CloseNow(); }, false);
}

void SocketClient::CloseNow() {
  _canReceive = false;
  if (client) {
    std::error_code error;
    client->close(error);
  }
  // From here on a late OnConnect for the old socket fails its client == socket test.
  client.reset();
  m_connected = false;
  // m_attempt names the connection being closed, not a newer one that ConnectServer may have begun
  // while this close was queued.
  m_phase.Move(m_attempt, ConnectionPhase::Idle);
  DropWrites();
  loggedIn = false;
}

}  // namespace ZvFramework
