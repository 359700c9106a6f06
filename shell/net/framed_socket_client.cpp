#include "net/framed_socket_client.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>

#include <asio/completion_condition.hpp>
#include <asio/write.hpp>

#include "diag/zv_debug.h"
#include "net/socket_support.h"

namespace ZvFramework {

namespace {

// How long the main thread waits for the socket thread to close a socket it is told to close
// and wait for (a removed client).
constexpr auto CLOSE_WAIT = std::chrono::milliseconds(1000);

// The most block memory a client keeps for reuse; blocks beyond it are freed with their last
// message as before.
constexpr size_t MAX_KEPT_BLOCK_BYTES = size_t{4} << 20;

}  // namespace

// A blocking send waits on this for its frame: the socket thread completes it, or bumps the
// progress while the writes ahead of it (or its own) still move bytes.
struct FramedSocketClient::SendWait {
  std::mutex lock;
  std::condition_variable changed;
  bool completed = false;
  std::error_code error;
  uint64_t progress = 0;

  void Complete(const std::error_code& result) {
    std::lock_guard guard(lock);
    if (completed) return;
    completed = true;
    error = result;
    changed.notify_all();
  }
  void Progress() {
    std::lock_guard guard(lock);
    ++progress;
    changed.notify_all();
  }
  std::error_code Wait(std::chrono::milliseconds idle) {
    std::unique_lock guard(lock);
    uint64_t seen = progress;
    while (!completed) {
      if (!changed.wait_for(guard, idle, [&] { return completed || progress != seen; }))
        return std::make_error_code(std::errc::timed_out);
      seen = progress;
    }
    return error;
  }
};

FramedSocketClient::FramedSocketClient(SocketThread& thread, std::shared_ptr<ISocketEventSink> sink,
                                       const std::atomic<int>& maxRead, engine::LogType readErrorLevel)
    : m_thread(thread),
      m_sink(std::move(sink)),
      m_strand(asio::make_strand(thread.context())),
      m_maxRead(maxRead),
      m_readErrorLevel(readErrorLevel) {}

FramedSocketClient::~FramedSocketClient() = default;

void FramedSocketClient::EndAttempt(std::function<void()> closeNow, bool wait) {
  _canReceive = false;
  m_phase.Begin(ConnectionPhase::Idle);
  if (!wait) {
    Post(std::move(closeNow));
    return;
  }
  if (!RunAndWait(
          [closeNow = std::move(closeNow)] {
            closeNow();
            return true;
          },
          CLOSE_WAIT))
    engine::Log::Warning("NetSocket.close: the socket thread did not close the socket within 1 s; it closes it later");
}

std::error_code FramedSocketClient::SendAndWait(std::vector<uint8_t> frame, std::chrono::milliseconds timeout) {
  auto wait = std::make_shared<SendWait>();
  Post([self = shared_from_this(), frame = std::move(frame), wait]() mutable {
    const std::shared_ptr<Socket>& socket = self->CurrentSocket();
    if (!socket || !self->m_connected) {
      wait->Complete(asio::error::not_connected);
      return;
    }
    self->QueueWrite(socket, std::move(frame), std::move(wait));
  });
  return wait->Wait(timeout);
}

void FramedSocketClient::PostDisconnect(uint64_t attempt, std::string msg) {
  Post([self = shared_from_this(), attempt, msg = std::move(msg)] {
    if (self->CurrentSocket() && self->m_attempt == attempt) self->OnDisconnected(DisType::Exception, msg);
  });
}

void FramedSocketClient::StartReceiving(const std::shared_ptr<Socket>& socket) {
  m_connected = true;
  _canReceive = true;
  memStream.Clear();
  BeginRead(socket);
}

void FramedSocketClient::BeginRead(const std::shared_ptr<Socket>& socket) {
  // A new read size takes effect here, between receives, never under a running one. The read
  // lands behind the partial frame already buffered, where the frames are then cut.
  const std::span<uint8_t> space = memStream.Space(static_cast<size_t>(m_maxRead.load()));
  socket->async_read_some(asio::buffer(space.data(), space.size()),
                          [self = shared_from_this(), socket](const std::error_code& error, size_t count) {
                            self->OnRead(socket, error, count);
                          });
}

void FramedSocketClient::OnRead(const std::shared_ptr<Socket>& socket, const std::error_code& error, size_t count) {
  // Ended by the main thread (a close, or a connect that replaces this connection), even if
  // the socket thread has not closed the socket yet.
  if (!_canReceive || m_phase.Attempt() != m_attempt) return;
  try {
    // A read of an earlier connection, ended by a close: nothing to report.
    if (CurrentSocket() != socket) return;
    if (error == asio::error::eof || (!error && count < 1)) {
      engine::Log::Error("SocketClient OnRead bytesRead < 1");
      OnDisconnected(DisType::Disconnect, "bytesRead < 1");
      return;
    }
    if (error) throw std::system_error(error, "receive");
    OnReceive(count);
    if (CurrentSocket() == socket && _canReceive) BeginRead(socket);
  } catch (const std::exception& caught) {
    engine::Log::Write(m_readErrorLevel, std::string("OnRead ex = ") + caught.what());
    OnDisconnected(DisType::Exception, caught.what());
  }
}

void FramedSocketClient::OnReceive(size_t count) {
  const EncryptFun decrypt = DecryptHook();
  // The payloads of one read, clear or decrypted, are copied into one block that their
  // messages share until the main thread has delivered them (each message's buffer gets its own
  // copy in Lua); the block is then filled again by a later read.
  const Block block = TakeBlock();
  std::vector<uint8_t>& payloads = *block;
  m_places.clear();
  // The messages of one read are posted together, under one lock; those before a frame that
  // does not decrypt are still posted, in order, before the error ends the connection.
  const auto post = [&] {
    std::vector<SocketEvent>& messages = m_received;
    if (!m_places.empty()) {
      for (const Place& place : m_places) messages.push_back(SocketEvent::Message(block, place.offset, place.length));
    }
    m_sink->AddEvents(messages);
    KeepBlock(block);
  };
  try {
    memStream.Commit(count, [&](std::span<const uint8_t> payload) {
      // Clear payloads never outgrow what is buffered; decrypted ones are shorter still.
      if (payloads.capacity() == 0) payloads.reserve(memStream.Buffered());
      const size_t offset = payloads.size();
      if (decrypt) {
        m_cipherText.assign(payload.begin(), payload.end());
        const std::vector<uint8_t> plain = decrypt(m_cipherText);
        payloads.insert(payloads.end(), plain.begin(), plain.end());
      } else {
        payloads.insert(payloads.end(), payload.begin(), payload.end());
      }
      m_places.push_back({offset, payloads.size() - offset});
    });
  } catch (...) {
    post();
    throw;
  }
  post();
}

FramedSocketClient::Block FramedSocketClient::TakeBlock() {
  while (!m_postedBlocks.empty() && m_postedBlocks.front().use_count() == 1) {
    // The main thread's last reads of the block happen before it drops its reference.
    std::atomic_thread_fence(std::memory_order_acquire);
    m_spareBlocks.push_back(std::move(m_postedBlocks.front()));
    m_postedBlocks.pop_front();
  }
  if (m_spareBlocks.empty()) return std::make_shared<std::vector<uint8_t>>();
  Block block = std::move(m_spareBlocks.back());
  m_spareBlocks.pop_back();
  m_keptBlockBytes -= block->capacity();
  block->clear();
  return block;
}

void FramedSocketClient::KeepBlock(Block block) {
  if (block->capacity() == 0) {
    m_spareBlocks.push_back(std::move(block));
    return;
  }
  m_keptBlockBytes += block->capacity();
  m_postedBlocks.push_back(std::move(block));
  while (m_keptBlockBytes > MAX_KEPT_BLOCK_BYTES && !m_postedBlocks.empty()) {
    m_keptBlockBytes -= m_postedBlocks.front()->capacity();
    m_postedBlocks.pop_front();
  }
}

void FramedSocketClient::OnDisconnected(DisType dis, const std::string& msg) {
  ZvGame::ZvDebug::Log("socket", "NetworkManager.OnDisconnecte 关掉客户端链接");
  CloseNow();
  m_sink->AddEvent(dis == DisType::Exception ? Protocal::Exception : Protocal::Disconnect, nullptr);
  engine::Log::Warning("Time:" + SocketSupport::LocalTimeText() + ",Connection was closed by the server:>" + msg +
                       " Distype:>" + DisTypeName(dis));
}

void FramedSocketClient::QueueWrite(const std::shared_ptr<Socket>& socket, std::vector<uint8_t> frame) {
  QueueWrite(socket, std::move(frame), nullptr);
}

void FramedSocketClient::QueueWrite(const std::shared_ptr<Socket>& socket, std::vector<uint8_t> frame,
                                    std::shared_ptr<SendWait> wait) {
  if (wait) ++m_waitingSends;
  m_writeQueue.push_back({std::make_shared<const std::vector<uint8_t>>(std::move(frame)), std::move(wait)});
  if (!m_writing) StartWrite(socket);
}

void FramedSocketClient::StartWrite(const std::shared_ptr<Socket>& socket) {
  m_writing = true;
  Frame frame = m_writeQueue.front().frame;
  asio::async_write(
      *socket, asio::buffer(*frame),
      // Asked before every piece of the write: each piece means the connection still takes
      // bytes, which keeps a blocking sender waiting behind it.
      [this](const std::error_code& error, size_t transferred) {
        if (m_waitingSends > 0) NoteProgress();
        return asio::transfer_all()(error, transferred);
      },
      [self = shared_from_this(), socket, frame](const std::error_code& error, size_t) {
        self->OnWritten(socket, error);
      });
}

void FramedSocketClient::OnWritten(const std::shared_ptr<Socket>& socket, const std::error_code& error) {
  // Closed or replaced meanwhile: the write ended with the connection, and the close has told
  // its blocking sender.
  if (CurrentSocket() != socket) return;
  std::shared_ptr<SendWait> wait = std::move(m_writeQueue.front().wait);
  if (!wait) {
    SendCallback(socket, error);
    return;
  }
  --m_waitingSends;
  wait->Complete(error);
  // The waiting sender reports the error and ends the connection.
  if (error) {
    DropWrites();
    return;
  }
  WriteNext(socket);
}

void FramedSocketClient::NoteProgress() {
  for (const PendingWrite& pending : m_writeQueue)
    if (pending.wait) pending.wait->Progress();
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
  for (const PendingWrite& pending : m_writeQueue)
    if (pending.wait) pending.wait->Complete(asio::error::not_connected);
  m_writeQueue.clear();
  m_writing = false;
  m_waitingSends = 0;
}

}  // namespace ZvFramework
