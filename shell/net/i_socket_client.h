#pragma once
// What the network manager needs of a game-server client; NetworkClient and SocketClient are
// the two kinds.

#include <cstdint>
#include <functional>
#include <vector>

namespace ZvFramework {

class ByteBuffer;

// A payload hook: one instance encrypts outgoing payloads, one decrypts incoming ones. It may
// throw; on the receiving side that ends the connection.
using EncryptFun = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;

class ISocketClient {
 public:
  virtual ~ISocketClient() = default;

  virtual void OnInit() = 0;
  virtual void OnRemove() = 0;
  virtual void SetRecvMaxSize(int maxSize) = 0;
  virtual void SendConnect() = 0;
  virtual void Close() = 0;
  virtual void SendMessage(ByteBuffer& buffer) = 0;
  virtual void SendMessageSync(const std::vector<uint8_t>& bytes) = 0;
  virtual bool IsConnected() = 0;
  virtual void SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) = 0;
  // The per-frame tick on the main thread.
  virtual void Tick() = 0;
};

}  // namespace ZvFramework
