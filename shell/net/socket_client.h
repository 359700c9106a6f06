#pragma once
// The game-server client of type 1: the same frames as NetworkClient without the payload cipher,
// a connect that does not wait, blocking sends from SendMessageSync and asynchronous ones from
// SendMessage(ByteBuffer). As with NetworkClient, the socket thread owns the socket; a blocking
// send waits for its frame's write there without holding anything the receive path needs.

#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "net/framed_socket_client.h"

namespace ZvFramework {

class SocketThread;

class SocketClient final : public FramedSocketClient {
 public:
  static constexpr int DEFAULT_MAX_READ = 8192;
  static std::atomic<int> MAX_READ;
  // Cleared by Close; the scripts' own flag.
  static std::atomic<bool> loggedIn;

  SocketClient(SocketThread& thread, std::shared_ptr<ISocketEventSink> sink);
  ~SocketClient() override;

  void OnInit() override;
  // Close, waiting until the socket thread has closed the socket and dropped a partial frame.
  void OnRemove() override;
  void SetRecvMaxSize(int maxSize) override;
  void SendConnect() override;
  void ConnectServer(const std::string& host, int port);
  void Close() override;
  // Frames the buffer's bytes and starts an asynchronous write; the buffer is closed after.
  void SendMessage(ByteBuffer& buffer) override;
  // Frames and sends, blocking until the frame is written; fails once the connection has taken
  // no byte for the send time-out.
  void SendMessageSync(const std::vector<uint8_t>& bytes) override;
  // Asks the socket thread whether the socket can be written within 1 ms.
  bool IsConnected() override;
  void SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) override;
  void Tick() override {}

 private:
  using Endpoints = std::vector<asio::ip::tcp::endpoint>;

  const std::shared_ptr<Socket>& CurrentSocket() const override { return client; }
  void CloseNow() override;
  // Socket thread.
  void BeginConnect(uint64_t attempt, const Endpoints& endpoints);
  void OnConnect(const std::shared_ptr<Socket>& socket, uint64_t attempt, const std::error_code& error);
  void WriteMessage(std::vector<uint8_t> frame);
  // Logged as "OnWrite--->>>": a failed write drops the queue and leaves the connection open.
  void SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) override;

  // Socket thread only.
  std::shared_ptr<Socket> client;
};

}  // namespace ZvFramework
