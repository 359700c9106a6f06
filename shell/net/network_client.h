#pragma once
// The game-server client of type 0: framed messages over one TCP connection, with the optional
// payload cipher. Connect, send and close run on the caller's thread (the main thread); the
// connect, receive and write completions run on the socket thread, which reassembles frames,
// decrypts them and posts every event to the network manager's queue.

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
  // The size of one socket read, shared by every NetworkClient.
  static std::atomic<int> MAX_READ;

  explicit NetworkClient(SocketThread& thread);
  ~NetworkClient() override;

  void OnInit() override {}
  void OnRemove() override { Close(); }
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

  const std::shared_ptr<Socket>& CurrentSocket() const override { return m_socket; }
  EncryptFun DecryptHook() override;
  void OnSocketConnect(const std::shared_ptr<Socket>& socket, const std::error_code& error,
                       const std::shared_ptr<ConnectWait>& wait);
  void WriteMessage2(std::vector<uint8_t> frame);
  void SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error) override;

  // Guarded by m_locker.
  std::shared_ptr<Socket> m_socket;

  std::mutex m_hookLock;
  EncryptFun encryptFun;
  EncryptFun decryptFun;
};

}  // namespace ZvFramework
