#include "net/socket_client.h"

#include <asio/connect.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <exception>

#include "app/app_const.h"
#include "diag/zv_debug.h"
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

SocketClient::SocketClient(SocketThread& thread) : m_thread(thread), byteBuffer(static_cast<size_t>(MAX_READ.load())) {}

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
                        [self = shared_from_this(), socket](const std::error_code& error, const asio::ip::tcp::endpoint&) {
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
      m_connected = true;
      _canReceive = true;
      memStream.Clear();
      try {
        BeginRead(socket);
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

void SocketClient::BeginRead(const std::shared_ptr<Socket>& socket) {
  const auto size = static_cast<size_t>(MAX_READ.load());
  if (byteBuffer.size() != size) byteBuffer.assign(size, 0);
  socket->async_read_some(asio::buffer(byteBuffer), [self = shared_from_this(), socket](const std::error_code& error, size_t count) {
    self->OnRead(socket, error, count);
  });
}

void SocketClient::OnRead(const std::shared_ptr<Socket>& socket, const std::error_code& error, size_t count) {
  if (!_canReceive) return;
  try {
    bool peerClosed = false;
    {
      std::lock_guard guard(m_locker);
      if (client != socket) return;
      if (error == asio::error::eof || (!error && count < 1)) {
        peerClosed = true;
      } else if (error) {
        throw std::system_error(error, "receive");
      }
    }
    if (peerClosed) {
      engine::Log::Error("SocketClient OnRead bytesRead < 1");
      OnDisconnected(DisType::Disconnect, "bytesRead < 1");
      return;
    }
    OnReceive(byteBuffer.data(), count);
    std::lock_guard guard(m_locker);
    if (client == socket && _canReceive) BeginRead(socket);
  } catch (const std::exception& caught) {
    engine::Log::Warning(std::string("OnRead ex = ") + caught.what());
    OnDisconnected(DisType::Exception, caught.what());
  }
}

void SocketClient::OnReceive(const uint8_t* bytes, size_t length) {
  std::vector<NetworkManager::SocketEvent>& messages = m_received;
  // One copy of the read, shared by its messages: one allocation per read, none per message
  // (the manager makes each buffer on the main thread).
  std::shared_ptr<std::vector<uint8_t>> block;
  try {
    memStream.Append(std::span<const uint8_t>(bytes, length), [&](std::span<const uint8_t> payload) {
      const std::span<const uint8_t> contents = memStream.Contents();
      if (!block) block = std::make_shared<std::vector<uint8_t>>(contents.begin(), contents.end());
      messages.push_back(
          NetworkManager::SocketEvent::Message(block, static_cast<size_t>(payload.data() - contents.data()), payload.size()));
    });
  } catch (...) {
    NetworkManager::AddEvents(messages);
    throw;
  }
  NetworkManager::AddEvents(messages);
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
  m_writeQueue.push_back(std::make_shared<const std::vector<uint8_t>>(std::move(frame)));
  if (!m_writing) StartWrite(client);
}

void SocketClient::StartWrite(const std::shared_ptr<Socket>& socket) {
  m_writing = true;
  Frame frame = m_writeQueue.front();
  asio::async_write(*socket, asio::buffer(*frame), [self = shared_from_this(), socket, frame](const std::error_code& error, size_t) {
    self->OnWrite(socket, error);
  });
}

void SocketClient::OnWrite(const std::shared_ptr<Socket>& socket, const std::error_code& error) {
  std::lock_guard guard(m_locker);
  if (client != socket) return;
  if (error) {
    m_writeQueue.clear();
    m_writing = false;
    engine::Log::Error("OnWrite--->>>" + error.message());
    return;
  }
  m_writeQueue.pop_front();
  if (m_writeQueue.empty()) {
    m_writing = false;
  } else {
    StartWrite(socket);
  }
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

void SocketClient::OnDisconnected(DisType dis, const std::string& msg) {
  ZvGame::ZvDebug::Log("socket", "NetworkManager.OnDisconnecte 关掉客户端链接");
  Close();
  NetworkManager::AddEvent(dis == DisType::Exception ? Protocal::Exception : Protocal::Disconnect, nullptr);
  engine::Log::Warning("Time:" + SocketSupport::LocalTimeText() + ",Connection was closed by the server:>" + msg +
                       " Distype:>" + DisTypeName(dis));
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
  m_writeQueue.clear();
  m_writing = false;
  loggedIn = false;
}

}  // namespace ZvFramework
