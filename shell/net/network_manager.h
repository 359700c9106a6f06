#pragma once
// The game-server connection as the scripts see it: one socket client, the payload cipher
// switch, sends, and the event queue. The clients post events from the socket thread; each
// frame the manager hands them, in arrival order, to the Lua function Network.OnSocket on the
// main thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base.h"
#include "lua/function.h"
#include "net/i_socket_client.h"

namespace ZvFramework {

class ByteBuffer;
class SocketThread;

class NetworkManager : public Manager {
 public:
  using EncryptFun = ZvFramework::EncryptFun;

  // One queued event: the code (Protocal) and, for a message, its buffer in read mode, or
  // the payload's place in a received block. The clients post the place: the buffer is then
  // made on the main thread when the event is delivered, so it is also freed where it was made
  // and the socket thread allocates nothing per message.
  struct SocketEvent {
    int32_t code = 0;
    std::shared_ptr<ByteBuffer> data;
    std::shared_ptr<const std::vector<uint8_t>> block;
    size_t offset = 0;
    size_t length = 0;

    // A message of `length` bytes at `offset` of `block`.
    static SocketEvent Message(std::shared_ptr<const std::vector<uint8_t>> block, size_t offset, size_t length);
  };

  NetworkManager();
  ~NetworkManager() override;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }

  void OnInit() {}
  // Type 1 makes a SocketClient, any other type a NetworkClient (a client made earlier is closed).
  void InitNet(int clientType);
  // The cipher of UEncrypt.SetDesKey on every frame in both directions; set the key first.
  void SetDesEncryptFun();
  void ClearEncryptFun();
  void SetRecvMaxSize(int maxSize);
  // Connects to AppConst.SocketAddress and AppConst.SocketPort.
  void SendConnect();
  void Close();
  void SendMessage(ByteBuffer* buffer);
  void SendMessageSync(const std::vector<uint8_t>& bytes);
  void SendBufferMessageSync(ByteBuffer* buffer);
  bool IsConnected();

  // Any thread.
  static void AddEvent(int32_t _event, std::shared_ptr<ByteBuffer> data);
  // Appends several events under one lock (the clients post every frame of one read at once).
  static void AddEvents(std::vector<SocketEvent>& events);
  // Calls Network.OnSocket(code, buffer or nil); false when the handler raised an error.
  bool CallLuaFunc(SocketEvent pair);
  // Runs Lua's Network.Unload, if there is one.
  void Unload();

  ISocketClient* Client() const { return socket.get(); }
  // Empties the event queues (a fresh process; tests use it).
  static void ResetForTests();

 protected:
  void OnFrame() override;
  void OnDestroy() override;

 private:
  void Shutdown();

  std::shared_ptr<ISocketClient> socket;
  std::unique_ptr<SocketThread> m_socketThread;
  lua::Function onSocketFun;

  static inline std::mutex m_lockObject;
  static inline std::vector<SocketEvent> mEvents;
  // Main thread only: the events taken from mEvents, delivered from mMainThreadNext on. Once
  // all are delivered the two vectors are swapped, one lock per frame and no allocation once
  // both have grown to a frame's events.
  static inline std::vector<SocketEvent> mMainThreadEvents;
  static inline size_t mMainThreadNext = 0;
};

}  // namespace ZvFramework
