/*
 * Recognises the glue's class holders by their metatable tag and hands out engine objects as
 * userdata, reusing the cached one for an object already pushed.
 */
#include "lua/userdata.h"

#include "lua/vm_core.h"

namespace lua::detail {

Holder* ToHolder(lua_State* L, int idx) { return static_cast<Holder*>(TestUserdata(L, idx, TypeKey<Holder>())); }

// With 0, ClassOf skips its cached class, whose generation also starts at 0, and looks the class
// up.
std::uint64_t CurrentGeneration(lua_State* L) {
  VmCore* core = VmCore::From(L);
  return core != nullptr && core->L != nullptr ? core->generation : 0;
}

void* ObjectHolder::Get(const ClassInfo* wanted) {
  engine::Object* object = m_ref.Get();
  // This test comes first because m_typed is a plain pointer that dangles once the object is
  // destroyed.
  if (object == nullptr) return nullptr;
  if (wanted == m_class) return m_typed;
  if (wanted->fromObject != nullptr) return wanted->fromObject(object);
  return CastTo(m_class, m_typed, wanted);
}

void PushObject(lua_State* L, engine::Object* object, ClassInfo* staticClass) {
  ClassRegistry* registry = object != nullptr ? ClassRegistry::From(L) : nullptr;
  if (object == nullptr || object->IsDestroyed() || registry == nullptr) {
    lua_pushnil(L);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, kObjectCacheSlot);  // [.. cache]
  const int id = object->GetInstanceID();
  lua_rawgeti(L, -1, id);  // [.. cache ud|nil]
  if (Holder* cached = ToHolder(L, -1)) {
    // An entry under this id counts only if it shares the object's control block; otherwise a new
    // userdata replaces it below.
    if (cached->IsObject() && static_cast<ObjectHolder*>(cached)->Holds(object)) {
      lua_remove(L, -2);  // [.. ud]
      return;
    }
  }
  lua_pop(L, 1);  // [.. cache]
  ClassInfo* cls = registry->ResolveObjectClass(object, staticClass);
  NewHolder<ObjectHolder>(L, *cls, object, cls->fromObject(object));  // [.. cache ud]
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, id);  // [.. cache ud]
  lua_remove(L, -2);       // [.. ud]
}

}  // namespace lua::detail
