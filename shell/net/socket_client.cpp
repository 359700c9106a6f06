#include "net/socket_client.h"

#include <asio/connect.hpp>

#include <chrono>
#include <exception>

#include "core/app_const.h"
#include "engine/core/log.h"
#include "net/byte_buffer.h"
#include "net/network_manager.h"
#include "net/socket_support.h"
#include "net/socket_thread.h"

namespace ZvFramework {

namespace {

constexpr auto SOCKET_TIMEOUT = std::chrono::milliseconds(1000);

bool FitsFrame(size_t size, const char* caller) {
  if (size <= MAX_FRAME_PAYLOAD) return true;
  engine::Log::Error(std::string(caller) + ": a payload of " + std::to_string(size) +
                     " bytes does not fit a frame (at most 65535); nothing was sent");
  return false;
}

}  // namespace

std::atomic<int> SocketClient::MAX_READ{8192};
std::atomic<bool> SocketClient::loggedIn{false};

SocketClient::SocketClient(SocketThread& thread) : FramedSocketClient(thread, MAX_READ, engine::LogType::Warning) {}

SocketClient::~SocketClient() = default;

void SocketClient::OnInit() {
  std::lock_guard guard(m_locker);
  memStream.Clear();
}

void SocketClient::OnRemove() {
  Close();
  std::lock_guard guard(m_locker);
  memStream.Clear();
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
  bool existed = false;
  {
    std::lock_guard guard(m_locker);
    existed = client != nullptr;
  }
  if (existed) {
    Close();
    engine::Log::Info("SocketClient ConnectServer client is not null");
  }
  try {
    const auto endpoints = SocketSupport::Resolve(m_thread.context(), host, port);
    if (endpoints.empty()) {
      engine::Log::Error("host invalid");
      NetworkManager::AddEvent(Protocal::Exception, nullptr);
      return;
    }
    auto socket = std::make_shared<Socket>(m_thread.context());
    socket->open(endpoints.front().protocol());
    SocketSupport::SetSendTimeout(*socket, SOCKET_TIMEOUT);
    SocketSupport::SetReceiveTimeout(*socket, SOCKET_TIMEOUT);
    socket->set_option(asio::ip::tcp::no_delay(true));
    m_thread.Start();
    std::lock_guard guard(m_locker);
    client = socket;
    m_connected = false;
    asio::async_connect(*socket, SocketSupport::SameFamilyAsFirst(endpoints),
                        [self = SharedAs<SocketClient>(), socket](const std::error_code& error, const asio::ip::tcp::endpoint&) {
                          self->OnConnect(socket, error);
                        });
  } catch (const std::exception& error) {
    Close();
    engine::Log::Error(std::string("ConnectServer") + error.what());
    NetworkManager::AddEvent(Protocal::Exception, nullptr);
  }
}

void SocketClient::OnConnect(const std::shared_ptr<Socket>& socket, const std::error_code& error) {
  std::string failure;
  {
    std::unique_lock guard(m_locker);
    if (!error && client == socket) {
      engine::Log::Info("socket OnConnect 发起连接成功");
      try {
        StartReceiving(socket);
        guard.unlock();
        engine::Log::Info("connected");
        NetworkManager::AddEvent(Protocal::Connect, nullptr);
        return;
      } catch (const std::exception& caught) {
        failure = caught.what();
      }
    } else {
      failure = error ? error.message() : "the connection was closed before the connect completed";
    }
  }
  engine::Log::Error("OnConnect asr" + failure);
  NetworkManager::AddEvent(Protocal::Exception, nullptr);
}

void SocketClient::SendMessage(ByteBuffer& buffer) {
  bool exists = false;
  {
    std::lock_guard guard(m_locker);
    exists = client != nullptr;
  }
  if (!exists) {
    engine::Log::Error("SocketClient SendMessage clinet is null...");
  } else if (FitsFrame(buffer.View().size(), "SocketClient SendMessage")) {
    WriteMessage(FrameReassembler::Frame(buffer.View()));
  }
  buffer.Close();
}

void SocketClient::WriteMessage(std::vector<uint8_t> frame) {
  std::lock_guard guard(m_locker);
  if (!client || !m_connected) {
    engine::Log::Error("WriteMessage client.connected----->>false");
    return;
  }
  QueueWrite(client, std::move(frame));
}

void SocketClient::SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) {
  std::lock_guard guard(m_locker);
  if (client != socket) return;
  if (error) {
    DropWrites();
    engine::Log::Error("OnWrite--->>>" + error.message());
    return;
  }
  WriteNext(socket);
}

void SocketClient::SendMessageSync(const std::vector<uint8_t>& bytes) {
  if (!FitsFrame(bytes.size(), "SocketClient SendMessageSync")) return;
  const std::vector<uint8_t> frame = FrameReassembler::Frame(bytes);
  std::error_code error;
  {
    std::lock_guard guard(m_locker);
    if (!client || !m_connected) {
      engine::Log::Error("SocketClient SendMessageSync clinet is null or not connected...");
      return;
    }
    error = SocketSupport::BlockingSend(*client, frame, SOCKET_TIMEOUT);
  }
  if (error) {
    engine::Log::Error("Socket SendMessageSync ex = " + error.message());
    OnDisconnected(DisType::Exception, error.message());
  }
}

bool SocketClient::IsConnected() {
  std::lock_guard guard(m_locker);
  return client && m_connected && SocketSupport::PollWritable(*client, std::chrono::milliseconds(1));
}

void SocketClient::Close() {
  _canReceive = false;
  std::lock_guard guard(m_locker);
  if (client) {
    std::error_code error;
    client->close(error);
  }
  client.reset();
  m_connected = false;
  DropWrites();
  loggedIn = false;
}

}  // namespace ZvFramework
