#pragma once
// What both game-server clients share: the connection state under one lock, the receive path
// on the socket thread (read, reassembly, optional decryption, one shared block of events per
// read), the end of a connection, and the write queue. Each client keeps its own connect and
// send paths and names the socket of its current connection.

#include <asio/ip/tcp.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "net/frame_reassembler.h"
#include "net/i_socket_client.h"
#include "net/network_manager.h"
#include "net/protocal.h"

namespace ZvFramework {

class SocketThread;

class FramedSocketClient : public ISocketClient, public std::enable_shared_from_this<FramedSocketClient> {
 public:
  FramedSocketClient(const FramedSocketClient&) = delete;
  FramedSocketClient& operator=(const FramedSocketClient&) = delete;

 protected:
  using Socket = asio::ip::tcp::socket;
  using Frame = std::shared_ptr<const std::vector<uint8_t>>;

  // `maxRead` is the client kind's own read size, read again before every receive;
  // `readErrorLevel` is the level of the "OnRead ex = " line, which differs between the kinds.
  FramedSocketClient(SocketThread& thread, const std::atomic<int>& maxRead, engine::LogType readErrorLevel);
  ~FramedSocketClient() override;

  // With m_locker held: the socket of the current connection, or null.
  virtual const std::shared_ptr<Socket>& CurrentSocket() const = 0;
  // The hook that decrypts incoming payloads, taken once per read; none unless overridden.
  virtual EncryptFun DecryptHook() { return {}; }
  // On the socket thread: the completion of the front frame of m_writeQueue.
  virtual void SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) = 0;

  // shared_from_this() as the client kind, for the completions of its own paths.
  template <class Client>
  std::shared_ptr<Client> SharedAs() {
    return std::static_pointer_cast<Client>(shared_from_this());
  }

  // With m_locker held, once `socket` has connected: a clean reassembly buffer and the first
  // receive. Throws when the receive cannot start (m_connected and _canReceive stay set).
  void StartReceiving(const std::shared_ptr<Socket>& socket);
  void OnDisconnected(DisType dis, const std::string& msg);

  // With m_locker held: queues `frame` and starts it unless a write is in flight.
  void QueueWrite(const std::shared_ptr<Socket>& socket, std::vector<uint8_t> frame);
  // With m_locker held, after the front frame went out: starts the next one, if any.
  void WriteNext(const std::shared_ptr<Socket>& socket);
  // With m_locker held: forgets the queued frames (the connection ends).
  void DropWrites();

  SocketThread& m_thread;
  // Read by the socket thread without m_locker; Close clears it first.
  std::atomic<bool> _canReceive{false};
  std::mutex m_locker;
  // Guarded by m_locker.
  bool m_connected = false;
  // The reassembly buffer belongs to the one outstanding receive.
  FrameReassembler memStream;

 private:
  // With m_locker held.
  void BeginRead(const std::shared_ptr<Socket>& socket);
  void OnRead(const std::shared_ptr<Socket>& socket, const std::error_code& error, size_t count);
  void OnReceive(const uint8_t* bytes, size_t length);
  // The message event of one frame's payload, decrypted.
  static NetworkManager::SocketEvent OnReceivedMessage(std::vector<uint8_t> payload, const EncryptFun& decrypt);
  // With m_locker held.
  void StartWrite(const std::shared_ptr<Socket>& socket);

  const std::atomic<int>& m_maxRead;
  const engine::LogType m_readErrorLevel;
  // The read buffer of the one outstanding receive.
  std::vector<uint8_t> byteBuffer;
  // The events of one read, kept to reuse its capacity.
  std::vector<NetworkManager::SocketEvent> m_received;
  // Guarded by m_locker; at most one write in flight: the front.
  std::deque<Frame> m_writeQueue;
  bool m_writing = false;
};

}  // namespace ZvFramework
