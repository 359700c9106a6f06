#pragma once
// The game-server client of type 0: framed messages over one TCP connection, with the optional
// payload cipher. Connect, send and close are called on the main thread and posted to the
// socket thread, which owns the socket: it connects, reads, reassembles and decrypts frames,
// writes, closes, and delivers every event to the sink the client was made with.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "net/framed_socket_client.h"

namespace ZvFramework {

class SocketThread;

class NetworkClient final : public FramedSocketClient {
 public:
  static constexpr int DEFAULT_MAX_READ = 8192;
  // The size of one socket read, shared by every NetworkClient.
  static std::atomic<int> MAX_READ;

  NetworkClient(SocketThread& thread, std::shared_ptr<ISocketEventSink> sink);
  ~NetworkClient() override;

  void OnInit() override {}
  // Close, waiting until the socket thread has closed the socket.
  void OnRemove() override;
  void SetRecvMaxSize(int maxSize) override;
  void SendConnect() override;
  // Blocks the caller for at most 800 ms plus the name resolution.
  void ConnectServer(const std::string& host, int port);
  void Close() override;
  void SendMessage(ByteBuffer& buffer) override;
  // Encrypts, frames and starts an asynchronous write; does not wait for it.
  void SendMessageSync(const std::vector<uint8_t>& bytes) override;
  // A blocking send of a ready frame (beside the asynchronous path; the manager does not use it).
  void WriteMessage(const std::vector<uint8_t>& data);
  bool IsConnected() override;
  void SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) override;
  void Tick() override {}

 private:
  struct ConnectWait;
  using Endpoints = std::vector<asio::ip::tcp::endpoint>;

  const std::shared_ptr<Socket>& CurrentSocket() const override { return m_socket; }
  void CloseNow() override;
  EncryptFun DecryptHook() override;
  // Socket thread.
  void BeginConnect(uint64_t attempt, const Endpoints& endpoints, const std::shared_ptr<ConnectWait>& wait);
  void OnSocketConnect(const std::shared_ptr<Socket>& socket, uint64_t attempt, const std::error_code& error,
                       const std::shared_ptr<ConnectWait>& wait);
  void WriteMessage2(std::vector<uint8_t> frame);
  void SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) override;

  // Socket thread only.
  std::shared_ptr<Socket> m_socket;

  std::mutex m_hookLock;
  EncryptFun encryptFun;
  EncryptFun decryptFun;
};

}  // namespace ZvFramework
