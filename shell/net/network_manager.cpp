#include "net/network_manager.h"

#include <algorithm>
#include <mutex>

#include "crypto/u_encrypt.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "luahost/util.h"
#include "net/byte_buffer.h"
#include "net/network_client.h"
#include "net/protocal.h"
#include "net/received_message.h"
#include "net/socket_client.h"
#include "net/socket_event_queue.h"
#include "net/socket_thread.h"

namespace ZvFramework {

namespace {

// The events one queue keeps room for between frames (about 8 MB).
constexpr size_t MAX_KEPT_EVENTS = size_t{1} << 17;

}  // namespace

namespace {

// The queue the static AddEvent appends to: the newest live manager's (there is one per process).
std::mutex s_currentLock;
std::weak_ptr<SocketEventQueue> s_current;

}  // namespace

NetworkManager::NetworkManager()
    : m_socketThread(std::make_unique<SocketThread>()), m_events(std::make_shared<SocketEventQueue>()) {
  std::lock_guard<std::mutex> guard(s_currentLock);
  s_current = m_events;
}

NetworkManager::~NetworkManager() {
  {
    std::lock_guard<std::mutex> guard(s_currentLock);
    if (s_current.lock() == m_events) s_current.reset();
  }
  Shutdown();
}

void NetworkManager::InitNet(int clientType) {
  if (socket) socket->OnRemove();
  if (clientType == 1) {
    socket = std::make_shared<SocketClient>(*m_socketThread, m_events);
  } else {
    socket = std::make_shared<NetworkClient>(*m_socketThread, m_events);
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
  std::shared_ptr<SocketEventQueue> queue;
  {
    std::lock_guard<std::mutex> guard(s_currentLock);
    queue = s_current.lock();
  }
  if (!queue) {
    engine::Log::Error("NetworkManager AddEvent: there is no network manager yet; add it before queueing events");
    return;
  }
  queue->AddEvent(_event, std::move(data));
}

ISocketEventSink& NetworkManager::EventSink() const { return *m_events; }

bool NetworkManager::CallLuaFunc(SocketEvent pair) {
  // The handle goes inert when the Lua machine is rebuilt; it is then looked up again.
  if (!onSocketFun.IsValid()) onSocketFun = Util::GetFunction("Network.OnSocket", false);
  if (!onSocketFun.IsValid()) return true;
  // A received message goes to Lua with its bytes inside the buffer's userdata.
  if (!pair.data && pair.block)
    return onSocketFun.Call(pair.code,
                            ReceivedMessage{std::span<const uint8_t>(*pair.block).subspan(pair.offset, pair.length)});
  return onSocketFun.Call(pair.code, pair.data);
}

void NetworkManager::OnFrame() {
  if (socket) socket->Tick();
  if (mMainThreadNext == mMainThreadEvents.size()) {
    mMainThreadEvents.clear();
    mMainThreadNext = 0;
    if (!m_events->TakeAll(mMainThreadEvents)) return;
  } else {
    // Held back by a handler error: those go first, then what arrived since.
    mMainThreadEvents.erase(mMainThreadEvents.begin(),
                            mMainThreadEvents.begin() + static_cast<std::ptrdiff_t>(mMainThreadNext));
    mMainThreadNext = 0;
    m_events->TakeAll(mMainThreadEvents);
  }
  // Lua runs outside the lock, so a handler may send or add events itself (they follow next
  // frame). A handler that raises ends this frame's delivery; the rest follow next frame,
  // still in order.
  while (mMainThreadNext < mMainThreadEvents.size()) {
    SocketEvent pair = std::move(mMainThreadEvents[mMainThreadNext++]);
    if (!CallLuaFunc(std::move(pair))) break;
  }
  // A burst far above a frame's usual share is not kept allocated for ever.
  if (mMainThreadNext == mMainThreadEvents.size() && mMainThreadEvents.capacity() > MAX_KEPT_EVENTS) {
    mMainThreadEvents = {};
    mMainThreadNext = 0;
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
  NetworkClient::MAX_READ = NetworkClient::DEFAULT_MAX_READ;
  SocketClient::MAX_READ = SocketClient::DEFAULT_MAX_READ;
  SocketClient::loggedIn = false;
}

}  // namespace ZvFramework
