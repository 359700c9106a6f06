#pragma once
// A received message on its way to Lua: pushed as a ByteBuffer in read mode whose bytes are
// copied into the userdata itself, beside the buffer. Lua's collector then sees the whole
// message's memory and frees it with the userdata, and the block the socket thread filled is
// released as soon as the frame's messages are delivered. Nothing is allocated outside Lua per
// message.
//
// Such a holder owns nothing, so its userdata gets a copy of the class's metatable without the
// collector: the collector frees it like a string, with no finalizer to run. A C++ caller that
// asks for the buffer as a std::shared_ptr (NetworkManager.AddEvent(code, b) from Lua) gets one
// buffer that owns a copy of the bytes at the same read position; from then on Lua reads that
// same buffer too, so both sides share one object as with any other buffer, and the userdata
// takes the class's own metatable, whose collector releases that buffer.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include <lua.hpp>

#include "lua/stack.h"
#include "net/byte_buffer.h"

namespace ZvFramework {

struct ReceivedMessage {
  std::span<const uint8_t> bytes;
};

namespace detail {

class ReceivedMessageHolder final : public lua::detail::Holder {
 public:
  // `bytes` is the copy of the payload that lies behind the holder in its userdata.
  ReceivedMessageHolder(const lua::detail::ClassInfo* cls, std::span<const uint8_t> bytes)
      : Holder(cls), m_inline(ByteBuffer::Viewing(bytes)) {}

  void* Get(const lua::detail::ClassInfo* wanted) override { return lua::detail::CastTo(m_class, Current(), wanted); }
  bool GetShared(const lua::detail::ClassInfo* wanted, std::shared_ptr<void>& out) override {
    if (Get(wanted) == nullptr) return false;
    if (!m_shared) m_shared = std::make_shared<ByteBuffer>(m_inline.OwningCopy());
    out = std::shared_ptr<void>(m_shared, Get(wanted));
    return true;
  }
  void OnShared(lua_State* L, int idx) override {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_class->metatable);  // [.. mt]
    lua_setmetatable(L, idx);                               // [..]
  }

 private:
  ByteBuffer* Current() { return m_shared ? m_shared.get() : &m_inline; }

  ByteBuffer m_inline;                   // reads the bytes behind the holder
  std::shared_ptr<ByteBuffer> m_shared;  // once C++ shares the buffer: what both sides read
};

// The registry reference of a copy of `cls`'s metatable without __gc, made once per machine
// (the class's metatable is complete by the first message); LUA_NOREF when there is no machine.
int MetatableWithoutCollector(lua_State* L, const lua::detail::ClassInfo& cls);

}  // namespace detail
}  // namespace ZvFramework

namespace lua {

template <>
struct Stack<ZvFramework::ReceivedMessage> {
  using Holder = ZvFramework::detail::ReceivedMessageHolder;
  static_assert(alignof(Holder) <= alignof(double), "userdata memory is aligned for a double only");

  static void push(lua_State* L, const ZvFramework::ReceivedMessage& message) {
    detail::ClassInfo* cls = detail::ClassOf<ZvFramework::ByteBuffer>(L);
    const int metatable = cls != nullptr ? ZvFramework::detail::MetatableWithoutCollector(L, *cls) : LUA_NOREF;
    if (metatable == LUA_NOREF) {
      lua_pushnil(L);
      return;
    }
    const std::size_t size = message.bytes.size();
    void* memory = lua_newuserdata(L, sizeof(Holder) + size);  // [.. ud]
    auto* bytes = static_cast<uint8_t*>(memory) + sizeof(Holder);
    if (size > 0) std::memcpy(bytes, message.bytes.data(), size);
    new (memory) Holder(cls, std::span<const uint8_t>(bytes, size));
    lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);  // [.. ud mt]
    lua_setmetatable(L, -2);                       // [.. ud]
  }
  static std::string name(lua_State* L) { return detail::ClassName<ZvFramework::ByteBuffer>(L); }
};

}  // namespace lua
