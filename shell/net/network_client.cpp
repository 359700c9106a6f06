#include "net/network_client.h"

#include <asio/connect.hpp>

#include <chrono>
#include <condition_variable>
#include <exception>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "net/byte_buffer.h"
#include "net/network_manager.h"
#include "net/socket_support.h"
#include "net/socket_thread.h"

namespace ZvFramework {

namespace {

constexpr auto CONNECT_WAIT = std::chrono::milliseconds(800);
constexpr auto SEND_TIMEOUT = std::chrono::milliseconds(1000);

}  // namespace

// The caller of ConnectServer waits on this for the connect completion.
struct NetworkClient::ConnectWait {
  std::mutex lock;
  std::condition_variable done;
  bool completed = false;
  bool failureReported = false;  // the completion has posted 102 itself

  void Complete(bool reported) {
    std::lock_guard guard(lock);
    completed = true;
    failureReported = reported;
    done.notify_all();
  }
};

std::atomic<int> NetworkClient::MAX_READ{8192};

NetworkClient::NetworkClient(SocketThread& thread) : FramedSocketClient(thread, MAX_READ, engine::LogType::Error) {}

NetworkClient::~NetworkClient() = default;

void NetworkClient::SetRecvMaxSize(int maxSize) {
  if (maxSize < 1) {
    engine::Log::Error("NetworkClient SetRecvMaxSize: " + std::to_string(maxSize) + " is no read size; give 1 or more");
    return;
  }
  // The buffer itself is replaced before the next receive starts, never under a running one.
  MAX_READ = maxSize;
}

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

void NetworkClient::ConnectServer(const std::string& host, int port) {
  {
    std::lock_guard guard(m_locker);
    if (m_socket && m_connected) {
      NetworkManager::AddEvent(Protocal::Connect, nullptr);
      return;
    }
  }
  try {
    const auto endpoints = SocketSupport::Resolve(m_thread.context(), host, port);
    if (endpoints.empty()) {
      engine::Log::Error("NetworkClient.ConnectServer() host invalid:" + host);
      NetworkManager::AddEvent(Protocal::Exception, nullptr);
      return;
    }
    // A connect still running from an earlier call ends here; its completion reports it.
    Close();
    auto socket = std::make_shared<Socket>(m_thread.context());
    socket->open(endpoints.front().protocol());
    SocketSupport::SetSendTimeout(*socket, SEND_TIMEOUT);
    ZvGame::ZvDebug::Log("socket", "NetworkManager BeginConnect 开始");

    auto wait = std::make_shared<ConnectWait>();
    m_thread.Start();
    {
      std::lock_guard guard(m_locker);
      m_socket = socket;
      m_connected = false;
      asio::async_connect(*socket, SocketSupport::SameFamilyAsFirst(endpoints),
                          [self = SharedAs<NetworkClient>(), socket, wait](const std::error_code& error,
                                                                           const asio::ip::tcp::endpoint&) {
                            self->OnSocketConnect(socket, error, wait);
                          });
    }

    bool reported = false;
    {
      std::unique_lock guard(wait->lock);
      wait->done.wait_for(guard, CONNECT_WAIT, [&] { return wait->completed; });
      reported = wait->failureReported;
    }
    {
      std::lock_guard guard(m_locker);
      if (m_socket == socket && m_connected) return;  // the completion has posted 101
    }
    Close();
    // A refused connect has already posted its 102; one that is still running gets one now (and
    // another when its completion sees the socket gone).
    if (!reported) NetworkManager::AddEvent(Protocal::Exception, nullptr);
  } catch (const std::exception& error) {
    Close();
    engine::Log::Error(std::string("ConnectServer") + error.what());
    NetworkManager::AddEvent(Protocal::Exception, nullptr);
  }
}

void NetworkClient::OnSocketConnect(const std::shared_ptr<Socket>& socket, const std::error_code& error,
                                    const std::shared_ptr<ConnectWait>& wait) {
  std::string failure;
  try {
    std::unique_lock guard(m_locker);
    if (!error && m_socket == socket) {
      StartReceiving(socket);
      guard.unlock();
      ZvGame::ZvDebug::Log("socket", "NetworkClient BeginConnect 成功");
      NetworkManager::AddEvent(Protocal::Connect, nullptr);
      wait->Complete(false);
      return;
    }
    failure = error ? error.message() : "the socket was closed before the connect completed";
  } catch (const std::exception& caught) {
    failure = caught.what();
  }
  engine::Log::Error("OnConnect ar: " + failure);
  ZvGame::ZvDebug::Log("socket", "NetworkClient BeginConnect 失败");
  NetworkManager::AddEvent(Protocal::Exception, nullptr);
  wait->Complete(true);
}

void NetworkClient::SendMessage(ByteBuffer&) { engine::Log::Error("SendMessage not impl..."); }

void NetworkClient::SendMessageSync(const std::vector<uint8_t>& bytes) {
  {
    std::lock_guard guard(m_locker);
    if (!m_socket) {
      engine::Log::Error("NetworkClient DirectSendMessage m_socket is null...");
      return;
    }
  }
  EncryptFun encrypt;
  {
    std::lock_guard guard(m_hookLock);
    encrypt = encryptFun;
  }
  const std::vector<uint8_t> payload = encrypt ? encrypt(bytes) : bytes;
  // The prefix holds 16 bits: a longer payload would wrap and corrupt the stream.
  if (payload.size() > MAX_FRAME_PAYLOAD) {
    engine::Log::Error("NetworkClient SendMessageSync: a payload of " + std::to_string(payload.size()) +
                       " bytes does not fit a frame (at most 65535); nothing was sent");
    return;
  }
  WriteMessage2(FrameReassembler::Frame(payload));
}

void NetworkClient::WriteMessage2(std::vector<uint8_t> frame) {
  if (frame.empty()) {
    engine::Log::Error("WriteMessage data is null or len <= 0");
    return;
  }
  try {
    std::lock_guard guard(m_locker);
    if (!m_socket || !m_connected) return;
    QueueWrite(m_socket, std::move(frame));
    return;
  } catch (const std::exception& error) {
    engine::Log::Error(std::string("Socket WriteMessage2 ex = ") + error.what());
  }
  OnDisconnected(DisType::Exception, "");
}

void NetworkClient::SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) {
  {
    std::lock_guard guard(m_locker);
    // Closed or replaced meanwhile: the write ended with the connection, nothing to report.
    if (m_socket != socket) return;
    if (!error) {
      WriteNext(socket);
      return;
    }
  }
  engine::Log::Error("Socket SendCallback ex = " + error.message());
  OnDisconnected(DisType::Exception, "");
}

void NetworkClient::WriteMessage(const std::vector<uint8_t>& data) {
  if (data.empty()) {
    engine::Log::Error("WriteMessage data is null or len <= 0");
    return;
  }
  std::error_code error;
  {
    std::lock_guard guard(m_locker);
    if (!m_socket) {
      engine::Log::Error("NetworkClient DirectSendMessage m_socket is null...");
      return;
    }
    error = SocketSupport::BlockingSend(*m_socket, data, SEND_TIMEOUT);
  }
  if (error) {
    engine::Log::Error("Socket WriteMessage ex = " + error.message());
    OnDisconnected(DisType::Exception, "");
  }
}

bool NetworkClient::IsConnected() {
  try {
    std::lock_guard guard(m_locker);
    return m_socket && m_connected && m_socket->is_open();
  } catch (const std::exception& error) {
    engine::Log::Error(std::string("SocketClient IsConnected err e = ") + error.what());
    return false;
  }
}

void NetworkClient::Close() {
  _canReceive = false;
  std::lock_guard guard(m_locker);
  if (m_socket) {
    std::error_code error;
    if (m_connected) m_socket->shutdown(Socket::shutdown_receive, error);
    std::error_code closeError;
    m_socket->close(closeError);
    if (!error) error = closeError;
    if (error && error != asio::error::not_connected)
      engine::Log::Warning("NetSocket.close, exp: " + error.message());
  }
  m_socket.reset();
  m_connected = false;
  DropWrites();
}

}  // namespace ZvFramework
