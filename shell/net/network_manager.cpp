#include "net/network_manager.h"

#include "crypto/u_encrypt.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "luahost/util.h"
#include "net/byte_buffer.h"
#include "net/network_client.h"
#include "net/socket_client.h"
#include "net/socket_thread.h"

namespace ZvFramework {

NetworkManager::NetworkManager() : m_socketThread(std::make_unique<SocketThread>()) {}

NetworkManager::~NetworkManager() { Shutdown(); }

void NetworkManager::InitNet(int clientType) {
  if (socket) socket->OnRemove();
  if (clientType == 1) {
    socket = std::make_shared<SocketClient>(*m_socketThread);
  } else {
    socket = std::make_shared<NetworkClient>(*m_socketThread);
  }
  socket->OnInit();
}

void NetworkManager::SetDesEncryptFun() {
  if (socket) socket->SetEncryptFun(&UEncrypt::DESEncryptByBytes, &UEncrypt::DESDecryptByBytes);
}

void NetworkManager::ClearEncryptFun() {
  if (socket) socket->SetEncryptFun(nullptr, nullptr);
}

void NetworkManager::SetRecvMaxSize(int maxSize) {
  if (socket) socket->SetRecvMaxSize(maxSize);
}

void NetworkManager::SendConnect() {
  if (socket) socket->SendConnect();
}

void NetworkManager::Close() {
  if (socket) socket->Close();
}

void NetworkManager::SendMessage(ByteBuffer* buffer) {
  if (!socket) return;
  if (buffer == nullptr) {
    engine::Log::Error("NetworkManager SendMessage: the buffer is nil; pass a ByteBuffer");
    return;
  }
  socket->SendMessage(*buffer);
}

void NetworkManager::SendMessageSync(const std::vector<uint8_t>& bytes) {
  if (socket) socket->SendMessageSync(bytes);
}

void NetworkManager::SendBufferMessageSync(ByteBuffer* buffer) {
  if (!socket) return;
  if (buffer == nullptr) {
    engine::Log::Error("NetworkManager SendBufferMessageSync: the buffer is nil; pass a ByteBuffer");
    return;
  }
  socket->SendMessageSync(buffer->ToBytes());
}

bool NetworkManager::IsConnected() { return socket && socket->IsConnected(); }

void NetworkManager::AddEvent(int32_t _event, std::shared_ptr<ByteBuffer> data) {
  std::lock_guard guard(m_lockObject);
  mEvents.push_back({_event, std::move(data)});
}

void NetworkManager::AddEvents(std::vector<SocketEvent>& events) {
  if (events.empty()) return;
  std::lock_guard guard(m_lockObject);
  for (auto& event : events) mEvents.push_back(std::move(event));
  events.clear();
}

bool NetworkManager::CallLuaFunc(const SocketEvent& pair) {
  // The handle goes inert when the Lua machine is rebuilt; it is then looked up again.
  if (!onSocketFun.IsValid()) onSocketFun = Util::GetFunction("Network.OnSocket", false);
  if (!onSocketFun.IsValid()) return true;
  return onSocketFun.Call(pair.code, pair.data);
}

void NetworkManager::OnFrame() {
  if (socket) socket->Tick();
  {
    std::lock_guard guard(m_lockObject);
    if (mEvents.empty() && mMainThreadEvents.empty()) return;
    while (!mEvents.empty()) {
      mMainThreadEvents.push_back(std::move(mEvents.front()));
      mEvents.pop_front();
    }
  }
  // Lua runs outside the lock, so a handler may send or add events itself. A handler that
  // raises ends this frame's delivery; the rest follow next frame, still in order.
  while (!mMainThreadEvents.empty()) {
    SocketEvent pair = std::move(mMainThreadEvents.front());
    mMainThreadEvents.pop_front();
    if (!CallLuaFunc(pair)) break;
  }
}

void NetworkManager::Unload() { Util::CallLuaMethod("Network", "Unload", false); }

void NetworkManager::OnDestroy() {
  Shutdown();
  ZvGame::ZvDebug::Log("~NetworkManager was destroy");
}

void NetworkManager::Shutdown() {
  if (socket) socket->OnRemove();
  // Joins the socket thread: no completion runs after this, and none outlives the manager.
  if (m_socketThread) m_socketThread->Stop();
  socket.reset();
}

void NetworkManager::ResetForTests() {
  std::lock_guard guard(m_lockObject);
  mEvents.clear();
  mMainThreadEvents.clear();
}

}  // namespace ZvFramework
