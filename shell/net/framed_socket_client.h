#pragma once
// What both game-server clients share. The socket thread owns the socket: every operation on it
// (connect, read, write, close) runs there, and the main thread posts its calls to it in order
// through the client's strand. The main thread sees the connection through ConnectionPhase
// alone. Here: the receive path (read, reassembly, optional decryption, one block of events per
// read), the end of a connection, the write queue, and the blocking send that waits for the
// socket thread without holding anything the socket thread needs. Each client keeps its own
// connect and send paths and names the socket of its current connection.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "engine/core/log.h"
#include "net/connection_phase.h"
#include "net/frame_reassembler.h"
#include "net/i_socket_client.h"
#include "net/i_socket_event_sink.h"
#include "net/protocal.h"
#include "net/socket_thread.h"

namespace ZvFramework {

class FramedSocketClient : public ISocketClient, public std::enable_shared_from_this<FramedSocketClient> {
 public:
  FramedSocketClient(const FramedSocketClient&) = delete;
  FramedSocketClient& operator=(const FramedSocketClient&) = delete;

 protected:
  using Socket = asio::ip::tcp::socket;
  using Frame = std::shared_ptr<const std::vector<uint8_t>>;

  // `sink` receives every event of this client; `maxRead` is the client kind's own read size,
  // read again before every receive; `readErrorLevel` is the level of the "OnRead ex = " line,
  // which differs between the kinds.
  FramedSocketClient(SocketThread& thread, std::shared_ptr<ISocketEventSink> sink, const std::atomic<int>& maxRead,
                     engine::LogType readErrorLevel);
  ~FramedSocketClient() override;

  // Socket thread: the socket of the current connection, or null.
  virtual const std::shared_ptr<Socket>& CurrentSocket() const = 0;
  // Socket thread: closes the current socket, if any, ends its attempt and its writes.
  virtual void CloseNow() = 0;
  // The hook that decrypts incoming payloads, taken once per read; none unless overridden.
  virtual EncryptFun DecryptHook() { return {}; }
  // Socket thread, for the current socket: the completion of the front frame of the write
  // queue, one that no blocking send waits for.
  virtual void SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) = 0;

  // shared_from_this() as the client kind, for the completions of its own paths.
  template <class Client>
  std::shared_ptr<Client> SharedAs() {
    return std::static_pointer_cast<Client>(shared_from_this());
  }

  // Main thread: runs `work` on the socket thread after everything posted before.
  template <class Work>
  void Post(Work&& work) {
    asio::post(m_strand, std::forward<Work>(work));
  }

  // Main thread: runs `work` on the socket thread and waits up to `timeout` for its result;
  // empty on time-out. With no socket thread running it runs here: nothing else can touch the
  // socket then.
  template <class Work>
  std::optional<std::invoke_result_t<Work&>> RunAndWait(Work work, std::chrono::milliseconds timeout) {
    using Result = std::invoke_result_t<Work&>;
    if (!m_thread.IsRunning() || m_thread.IsRunningThread()) return work();
    auto result = std::make_shared<std::promise<Result>>();
    std::future<Result> future = result->get_future();
    Post([work = std::move(work), result]() mutable { result->set_value(work()); });
    if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return future.get();
  }

  // Main thread: the attempt ends at once as the main thread sees it (nothing more is received,
  // not connected); `closeNow` then runs on the socket thread, waited for when `wait` is set.
  void EndAttempt(std::function<void()> closeNow, bool wait);

  // Main thread: queues `frame` behind the writes of this connection and waits until it is
  // written or the connection ends; fails with timed_out once no write of this connection has
  // made progress for `timeout`. No lock is held while waiting.
  std::error_code SendAndWait(std::vector<uint8_t> frame, std::chrono::milliseconds timeout);
  // Main thread: ends the connection with Exception, if `attempt` is still its attempt.
  void PostDisconnect(uint64_t attempt, std::string msg);

  // Socket thread, once `socket` has connected: a clean reassembly buffer and the first
  // receive. Throws when the receive cannot start (m_connected and _canReceive stay set).
  void StartReceiving(const std::shared_ptr<Socket>& socket);
  void OnDisconnected(DisType dis, const std::string& msg);

  // Socket thread: queues `frame` and starts it unless a write is in flight.
  void QueueWrite(const std::shared_ptr<Socket>& socket, std::vector<uint8_t> frame);
  // Socket thread, after the front frame went out: starts the next one, if any.
  void WriteNext(const std::shared_ptr<Socket>& socket);
  // Socket thread: forgets the queued frames (the connection ends); their blocking senders
  // learn it at once.
  void DropWrites();

  SocketThread& m_thread;
  const std::shared_ptr<ISocketEventSink> m_sink;
  // The main thread's view of the connection.
  ConnectionPhase m_phase;
  // Cleared by the main thread's close at once, so no event of an ended connection follows it.
  std::atomic<bool> _canReceive{false};

  // Socket thread only, like everything below.
  // The attempt of the current socket.
  uint64_t m_attempt = 0;
  bool m_connected = false;
  // The reassembly buffer; the one outstanding receive reads into its free space.
  FrameReassembler memStream;

 private:
  struct SendWait;
  struct PendingWrite {
    Frame frame;
    std::shared_ptr<SendWait> wait;  // the blocking sender of this frame, if any
  };

  void BeginRead(const std::shared_ptr<Socket>& socket);
  void OnRead(const std::shared_ptr<Socket>& socket, const std::error_code& error, size_t count);
  // The `count` bytes just read into memStream: cuts, decrypts and posts their frames.
  void OnReceive(size_t count);
  void QueueWrite(const std::shared_ptr<Socket>& socket, std::vector<uint8_t> frame, std::shared_ptr<SendWait> wait);
  void StartWrite(const std::shared_ptr<Socket>& socket);
  void OnWritten(const std::shared_ptr<Socket>& socket, const std::error_code& error);
  // Tells the blocking senders in the queue that the connection is still moving bytes.
  void NoteProgress();

  // Keeps the main thread's posts in the order they were made.
  asio::strand<asio::io_context::executor_type> m_strand;
  const std::atomic<int>& m_maxRead;
  const engine::LogType m_readErrorLevel;
  // A payload's place in the block of its read.
  struct Place {
    size_t offset;
    size_t length;
  };
  // The events and payload places of one read, and the cipher text handed to the decryption
  // hook, kept to reuse their capacity.
  std::vector<SocketEvent> m_received;
  std::vector<Place> m_places;
  std::vector<uint8_t> m_cipherText;
  // The blocks of earlier reads, oldest first, and those the main thread is done with: a block
  // is filled again once its messages have all been delivered (this client holds the only
  // reference then), so a steady stream allocates no block per read.
  using Block = std::shared_ptr<std::vector<uint8_t>>;
  Block TakeBlock();
  void KeepBlock(Block block);
  std::deque<Block> m_postedBlocks;
  std::vector<Block> m_spareBlocks;
  size_t m_keptBlockBytes = 0;
  // At most one write in flight: the front.
  std::deque<PendingWrite> m_writeQueue;
  bool m_writing = false;
  size_t m_waitingSends = 0;
};

}  // namespace ZvFramework
