#pragma once
// The game-server client of type 0: framed messages over one TCP connection, with the optional
// payload cipher. Connect, send and close run on the caller's thread (the main thread); the
// connect, receive and write completions run on the socket thread, which reassembles frames,
// decrypts them and posts every event to the network manager's queue.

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

class NetworkClient final : public ISocketClient, public std::enable_shared_from_this<NetworkClient> {
 public:
  // The size of one socket read, shared by every NetworkClient.
  static std::atomic<int> MAX_READ;

  explicit NetworkClient(SocketThread& thread);
  ~NetworkClient() override;
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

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
  using Socket = asio::ip::tcp::socket;
  using Frame = std::shared_ptr<const std::vector<uint8_t>>;
  struct ConnectWait;

  void OnSocketConnect(const std::shared_ptr<Socket>& socket, const std::error_code& error,
                       const std::shared_ptr<ConnectWait>& wait);
  // With m_locker held.
  void BeginRead(const std::shared_ptr<Socket>& socket);
  void OnRead(const std::shared_ptr<Socket>& socket, const std::error_code& error, size_t count);
  void OnReceive(const uint8_t* bytes, size_t length);
  // The message event of one frame's payload, decrypted when the hook is set.
  NetworkManager::SocketEvent OnReceivedMessage(std::vector<uint8_t> payload, const EncryptFun& decrypt);
  void WriteMessage2(std::vector<uint8_t> frame);
  // With m_locker held.
  void StartWrite(const std::shared_ptr<Socket>& socket);
  void SendCallback(const std::shared_ptr<Socket>& socket, const std::error_code& error);
  void OnDisconnected(DisType dis, const std::string& msg);

  SocketThread& m_thread;
  // Read by the socket thread without m_locker; Close clears it first.
  std::atomic<bool> _canReceive{false};
  std::mutex m_locker;
  // Guarded by m_locker.
  std::shared_ptr<Socket> m_socket;
  bool m_connected = false;
  std::deque<Frame> m_writeQueue;  // at most one write in flight: the front
  bool m_writing = false;
  // The read buffer and the reassembly buffer belong to the one outstanding receive.
  std::vector<uint8_t> byteBuffer;
  FrameReassembler memStream;
  // The events of one read, kept to reuse its capacity.
  std::vector<NetworkManager::SocketEvent> m_received;

  std::mutex m_hookLock;
  EncryptFun encryptFun;
  EncryptFun decryptFun;
};

}  // namespace ZvFramework
