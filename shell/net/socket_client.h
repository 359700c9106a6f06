#pragma once
// The game-server client of type 1: the same frames as NetworkClient without the payload cipher,
// a connect that does not wait, blocking sends from SendMessageSync and asynchronous ones from
// SendMessage(ByteBuffer).

#include <asio/ip/tcp.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "net/frame_reassembler.h"
#include "net/i_socket_client.h"
#include "net/network_manager.h"
#include "net/protocal.h"

namespace ZvFramework {

class SocketThread;

class SocketClient final : public ISocketClient, public std::enable_shared_from_this<SocketClient> {
 public:
  static std::atomic<int> MAX_READ;
  // Cleared by Close; the scripts' own flag.
  static std::atomic<bool> loggedIn;

  explicit SocketClient(SocketThread& thread);
  ~SocketClient() override;
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  void OnInit() override;
  void OnRemove() override;
  void SetRecvMaxSize(int maxSize) override;
  void SendConnect() override;
  void ConnectServer(const std::string& host, int port);
  void Close() override;
  // Frames the buffer's bytes and starts an asynchronous write; the buffer is closed after.
  void SendMessage(ByteBuffer& buffer) override;
  // Frames and sends at once, blocking for at most the send time-out.
  void SendMessageSync(const std::vector<uint8_t>& bytes) override;
  bool IsConnected() override;
  void SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) override;
  void Tick() override {}

 private:
  using Socket = asio::ip::tcp::socket;
  using Frame = std::shared_ptr<const std::vector<uint8_t>>;

  void OnConnect(const std::shared_ptr<Socket>& socket, const std::error_code& error);
  // With m_locker held.
  void BeginRead(const std::shared_ptr<Socket>& socket);
  void OnRead(const std::shared_ptr<Socket>& socket, const std::error_code& error, size_t count);
  void OnReceive(const uint8_t* bytes, size_t length);
  void WriteMessage(std::vector<uint8_t> frame);
  // With m_locker held.
  void StartWrite(const std::shared_ptr<Socket>& socket);
  void OnWrite(const std::shared_ptr<Socket>& socket, const std::error_code& error);
  void OnDisconnected(DisType dis, const std::string& msg);

  SocketThread& m_thread;
  std::atomic<bool> _canReceive{false};
  std::mutex m_locker;
  // Guarded by m_locker.
  std::shared_ptr<Socket> client;
  bool m_connected = false;
  std::deque<Frame> m_writeQueue;
  bool m_writing = false;
  std::vector<uint8_t> byteBuffer;
  FrameReassembler memStream;
  // The events of one read, kept to reuse its capacity.
  std::vector<NetworkManager::SocketEvent> m_received;
};

}  // namespace ZvFramework
