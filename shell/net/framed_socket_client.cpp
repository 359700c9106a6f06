#include "net/framed_socket_client.h"

#include <asio/write.hpp>

#include <exception>
#include <span>

#include "diag/zv_debug.h"
#include "net/socket_support.h"
#include "net/socket_thread.h"

namespace ZvFramework {

FramedSocketClient::FramedSocketClient(SocketThread& thread, const std::atomic<int>& maxRead, engine::LogType readErrorLevel)
    : m_thread(thread), m_maxRead(maxRead), m_readErrorLevel(readErrorLevel), byteBuffer(static_cast<size_t>(maxRead.load())) {}

FramedSocketClient::~FramedSocketClient() = default;

void FramedSocketClient::StartReceiving(const std::shared_ptr<Socket>& socket) {
  m_connected = true;
  _canReceive = true;
  memStream.Clear();
  BeginRead(socket);
}

void FramedSocketClient::BeginRead(const std::shared_ptr<Socket>& socket) {
  // A new read size takes effect here, between receives, never under a running one.
  const auto size = static_cast<size_t>(m_maxRead.load());
  if (byteBuffer.size() != size) byteBuffer.assign(size, 0);
  socket->async_read_some(asio::buffer(byteBuffer), [self = shared_from_this(), socket](const std::error_code& error, size_t count) {
    self->OnRead(socket, error, count);
  });
}

void FramedSocketClient::OnRead(const std::shared_ptr<Socket>& socket, const std::error_code& error, size_t count) {
  if (!_canReceive) return;
  try {
    bool peerClosed = false;
    {
      std::lock_guard guard(m_locker);
      // A read of an earlier connection, ended by Close: nothing to report.
      if (CurrentSocket() != socket) return;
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
    if (CurrentSocket() == socket && _canReceive) BeginRead(socket);
  } catch (const std::exception& caught) {
    engine::Log::Write(m_readErrorLevel, std::string("OnRead ex = ") + caught.what());
    OnDisconnected(DisType::Exception, caught.what());
  }
}

void FramedSocketClient::OnReceive(const uint8_t* bytes, size_t length) {
  const EncryptFun decrypt = DecryptHook();
  // The messages of one read are posted together, under one lock; those before a frame that
  // does not decrypt are still posted, in order, before the error ends the connection.
  std::vector<NetworkManager::SocketEvent>& messages = m_received;
  // Clear payloads of one read share one copy of the read: one allocation per read, none per
  // message (the manager makes each buffer on the main thread).
  std::shared_ptr<std::vector<uint8_t>> block;
  try {
    memStream.Append(std::span<const uint8_t>(bytes, length), [&](std::span<const uint8_t> payload) {
      if (decrypt) {
        messages.push_back(OnReceivedMessage(std::vector<uint8_t>(payload.begin(), payload.end()), decrypt));
        return;
      }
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

NetworkManager::SocketEvent FramedSocketClient::OnReceivedMessage(std::vector<uint8_t> payload, const EncryptFun& decrypt) {
  if (decrypt) payload = decrypt(payload);
  const size_t size = payload.size();
  return NetworkManager::SocketEvent::Message(std::make_shared<const std::vector<uint8_t>>(std::move(payload)), 0, size);
}

void FramedSocketClient::OnDisconnected(DisType dis, const std::string& msg) {
  ZvGame::ZvDebug::Log("socket", "NetworkManager.OnDisconnecte 关掉客户端链接");
  Close();
  NetworkManager::AddEvent(dis == DisType::Exception ? Protocal::Exception : Protocal::Disconnect, nullptr);
  engine::Log::Warning("Time:" + SocketSupport::LocalTimeText() + ",Connection was closed by the server:>" + msg +
                       " Distype:>" + DisTypeName(dis));
}

void FramedSocketClient::QueueWrite(const std::shared_ptr<Socket>& socket, std::vector<uint8_t> frame) {
  m_writeQueue.push_back(std::make_shared<const std::vector<uint8_t>>(std::move(frame)));
  if (!m_writing) StartWrite(socket);
}

void FramedSocketClient::StartWrite(const std::shared_ptr<Socket>& socket) {
  m_writing = true;
  Frame frame = m_writeQueue.front();
  asio::async_write(*socket, asio::buffer(*frame), [self = shared_from_this(), socket, frame](const std::error_code& error, size_t) {
    self->SendCallback(socket, error);
  });
}

void FramedSocketClient::WriteNext(const std::shared_ptr<Socket>& socket) {
  m_writeQueue.pop_front();
  if (m_writeQueue.empty()) {
    m_writing = false;
  } else {
    StartWrite(socket);
  }
}

void FramedSocketClient::DropWrites() {
  m_writeQueue.clear();
  m_writing = false;
}

}  // namespace ZvFramework
