// The game-server connection as the scripts see it: ZvFramework.NetworkManager (reached through
// LuaHelper.GetNetManager()) and ZvFramework.ByteBuffer.

#include "net/net_bindings.h"

#include "lua/class_builder.h"
#include "net/byte_buffer.h"
#include "net/network_manager.h"
#include "net/protocal.h"
#include "net/socket_event.h"

namespace ZvFramework {

// Exposes the connection manager, its event codes and the payload buffer to a script machine.
// Scripts fill a ByteBuffer and pass it to the manager to send; events come back to
// Network.OnSocket as a code with a buffer or nil. A script can also raise an event itself, either
// delivered at once through CallLuaFunc or queued through AddEvent. Most entries bind straight to
// members, and small lambdas adapt the rest.
void BindNetClasses(lua::Vm& vm) {
  using std::string;
  lua::Class<NetworkManager>(vm, "ZvFramework.NetworkManager", "NetworkManager")
      .Base<Manager>()
      .Method("OnInit", &NetworkManager::OnInit)
      .Method("InitNet", &NetworkManager::InitNet)
      .Method("SetDesEncryptFun", &NetworkManager::SetDesEncryptFun)
      .Method("ClearEncryptFun", &NetworkManager::ClearEncryptFun)
      .Method("SetRecvMaxSize", &NetworkManager::SetRecvMaxSize)
      .Method("SendConnect", &NetworkManager::SendConnect)
      .Method("Close", &NetworkManager::Close)
      .Method("SendMessage", &NetworkManager::SendMessage)
      .Method("SendMessageSync", &NetworkManager::SendMessageSync)
      .Method("SendBufferMessageSync", &NetworkManager::SendBufferMessageSync)
      .Method("IsConnected", &NetworkManager::IsConnected)
      .Method("Unload", &NetworkManager::Unload)
      // The pair of an event (code and buffer) handed to Network.OnSocket at once, as the frame's
      // drain does; the buffer may be nil.
      .Method("CallLuaFunc",
              [](NetworkManager& m, int32_t code, std::shared_ptr<ByteBuffer> data) {
                // Only code and data are filled in, with no received block, so CallLuaFunc passes
                // data on as it is, nil included.
                SocketEvent pair;
                pair.code = code;
                pair.data = std::move(data);
                // The handler runs inside this call, ahead of events still queued. The result is
                // not handed to the script; OnFrame, by contrast, ends its frame's delivery on
                // false.
                m.CallLuaFunc(std::move(pair));
              })
      .StaticMethod("AddEvent", [](int32_t code, std::shared_ptr<ByteBuffer> data) {
        // Goes to the newest live manager's queue and waits for OnFrame. An event added from
        // inside a handler arrives next frame, because OnFrame takes the queue before it starts
        // delivering.
        NetworkManager::AddEvent(code, std::move(data));
      });

  lua::Class<Protocal>(vm, "ZvFramework.Protocal", "Protocal")
      .Constant("Connect", Protocal::Connect)
      .Constant("Exception", Protocal::Exception)
      .Constant("Disconnect", Protocal::Disconnect)
      .Constant("Message", Protocal::Message);

  // Buffers are made shared because AddEvent keeps a shared_ptr: a queued event holds its buffer
  // alive even after the script drops its own reference.
  lua::Class<ByteBuffer>(vm, "ZvFramework.ByteBuffer", "ByteBuffer")
      .SharedConstructor<>()
      .SharedConstructor<std::vector<uint8_t>>()
      .Field("buffLen", &ByteBuffer::buffLen)
      .Method("WriteByte", &ByteBuffer::WriteByte)
      .Method("WriteShort", &ByteBuffer::WriteShort)
      .Method("WriteInt", &ByteBuffer::WriteInt)
      .Method("WriteLong", &ByteBuffer::WriteLong)
      .Method("WriteFloat", &ByteBuffer::WriteFloat)
      .Method("WriteDouble", &ByteBuffer::WriteDouble)
      .Method("WriteString", [](ByteBuffer& b, const string& v) { b.WriteString(v); })
      .Method("WriteBytes", &ByteBuffer::WriteBytes)
      .Method("WriteBuffer", [](ByteBuffer& b, const lua::ByteString& v) { b.WriteBuffer(v.view()); })
      .Method("ReadByte", &ByteBuffer::ReadByte)
      .Method("ReadShort", &ByteBuffer::ReadShort)
      .Method("ReadInt", &ByteBuffer::ReadInt)
      .Method("ReadLong", &ByteBuffer::ReadLong)
      .Method("ReadFloat", &ByteBuffer::ReadFloat)
      .Method("ReadDouble", &ByteBuffer::ReadDouble)
      .Method("ReadString", &ByteBuffer::ReadString)
      .Method("ReadBytes", &ByteBuffer::ReadBytes)
      .Method("ReadBuffer", [](ByteBuffer& b, int32_t len) { return lua::ByteString(b.ReadBuffer(len)); })
      .Method("ToBytes", &ByteBuffer::ToBytes)
      .Method("Flush", &ByteBuffer::Flush)
      .Method("Close", &ByteBuffer::Close);
}

}  // namespace ZvFramework
