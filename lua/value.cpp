/*
 * Converts between the Lua stack and lua::Value, one case per kind; strings, tables and functions
 * go through their own Stack types. Userdata may not survive a round trip: live engine objects and
 * light pointers can be pushed back, while other full userdata becomes nil.
 */
#include "lua/value.h"

#include "lua/userdata.h"

namespace lua {

void Stack<Value>::push(lua_State* L, const Value& value) {
  switch (value.type()) {
    case Value::Type::Nil:
      lua_pushnil(L);
      return;
    case Value::Type::Boolean:
      lua_pushboolean(L, *value.AsBoolean() ? 1 : 0);
      return;
    case Value::Type::Number:
      lua_pushnumber(L, *value.AsNumber());
      return;
    case Value::Type::String:
      Stack<std::string>::push(L, *value.AsString());
      return;
    case Value::Type::Table:
      Stack<Table>::push(L, *value.AsTable());
      return;
    case Value::Type::Function:
      Stack<Function>::push(L, *value.AsFunction());
      return;
    case Value::Type::Userdata: {
      const Value::Userdata& userdata = *value.AsUserdata();
      // The Ref is asked before the light flag, so a live object goes through the per-object
      // cache. No static class is passed, as Value records none. An object destroyed since it was
      // read has light unset and ends as nil.
      if (engine::Object* object = userdata.object.Get()) {
        detail::PushObject(L, object, nullptr);
      } else if (userdata.light) {
        lua_pushlightuserdata(L, const_cast<void*>(userdata.address));
      } else {
        // A full userdata cannot be rebuilt from its address.
        lua_pushnil(L);
      }
      return;
    }
  }
  lua_pushnil(L);
}

std::optional<Value> Stack<Value>::get(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return Value();
    case LUA_TBOOLEAN:
      return Value(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER:
      return Value(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING:
      return Value(*Stack<std::string>::get(L, idx));
    case LUA_TTABLE:
      // The type is already known to be a table, so this get cannot return nullopt.
      return Value(*Stack<Table>::get(L, idx));
    case LUA_TFUNCTION:
      return Value(*Stack<Function>::get(L, idx));
    case LUA_TLIGHTUSERDATA: {
      Value::Userdata userdata;
      userdata.address = lua_touserdata(L, idx);
      userdata.light = true;
      return Value(std::move(userdata));
    }
    default: {
      Value::Userdata userdata;
      userdata.address = lua_topointer(L, idx);
      // A destroyed engine object or a holder of a plain value yields null here, leaving only the
      // address.
      if (detail::Holder* holder = detail::ToHolder(L, idx)) userdata.object = holder->EngineObject();
      return Value(std::move(userdata));
    }
  }
}

}  // namespace lua
