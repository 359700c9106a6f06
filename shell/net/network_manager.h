#pragma once
// The game-server connection as the scripts see it: one socket client, the payload cipher
// switch, sends, and the event queue. The manager hands each client it makes its own queue as
// the client's event sink; the client fills it from the socket thread, and each frame the
// manager hands the events, in arrival order, to the Lua function Network.OnSocket on the main
// thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base.h"
#include "lua/function.h"
#include "net/i_socket_client.h"
#include "net/socket_event.h"

namespace ZvFramework {

class ByteBuffer;
class ISocketEventSink;
class SocketEventQueue;
class SocketThread;

class NetworkManager : public Manager {
 public:
  using EncryptFun = ZvFramework::EncryptFun;
  // One queued event (defined with the clients' sink).
  using SocketEvent = ZvFramework::SocketEvent;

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

  // Queues an event for the process's network manager (the newest one alive: the one the scripts
  // reach through LuaHelper.GetNetManager()); Lua calls it. Any thread.
  static void AddEvent(int32_t _event, std::shared_ptr<ByteBuffer> data);
  // This manager's queue, the sink of its clients; any thread may add to it.
  ISocketEventSink& EventSink() const;
  // Calls Network.OnSocket(code, buffer or nil); false when the handler raised an error.
  bool CallLuaFunc(SocketEvent pair);
  // Runs Lua's Network.Unload, if there is one.
  void Unload();

  ISocketClient* Client() const { return socket.get(); }
  // Puts the clients' process-wide settings (read sizes, loggedIn) back to their defaults (a
  // fresh process; tests use it).
  static void ResetForTests();

 protected:
  void OnFrame() override;
  void OnDestroy() override;

 private:
  void Shutdown();

  std::shared_ptr<ISocketClient> socket;
  std::unique_ptr<SocketThread> m_socketThread;
  std::shared_ptr<SocketEventQueue> m_events;
  lua::Function onSocketFun;

  // Main thread only: the events taken from m_events, delivered from mMainThreadNext on. Once
  // all are delivered the taken vector is swapped with the queue's, one lock per frame and no
  // allocation once both have grown to a frame's events.
  std::vector<SocketEvent> mMainThreadEvents;
  size_t mMainThreadNext = 0;
};

}  // namespace ZvFramework
