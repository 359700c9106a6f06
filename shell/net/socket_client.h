#pragma once
// The game-server client of type 1: the same frames as NetworkClient without the payload cipher,
// a connect that does not wait, blocking sends from SendMessageSync and asynchronous ones from
// SendMessage(ByteBuffer).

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
  static std::atomic<int> MAX_READ;
  // Cleared by Close; the scripts' own flag.
  static std::atomic<bool> loggedIn;

  explicit SocketClient(SocketThread& thread);
  ~SocketClient() override;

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
  const std::shared_ptr<Socket>& CurrentSocket() const override { return client; }
  void OnConnect(const std::shared_ptr<Socket>& socket, const std::error_code& error);
  void WriteMessage(std::vector<uint8_t> frame);
  // Logged as "OnWrite--->>>": a failed write drops the queue and leaves the connection open.
  void SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) override;

  // Guarded by m_locker.
  std::shared_ptr<Socket> client;
};

}  // namespace ZvFramework
