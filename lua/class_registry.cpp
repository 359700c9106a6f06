#include "lua/class_registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <cxxabi.h>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "lua/overload.h"
#include "lua/userdata.h"
#include "lua/vm_core.h"

namespace lua::detail {
namespace {

int NewTableRef(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

// Looks the key at `keyIdx` up in the table `table` of `cls`, then of its bases (depth first).
// Found: pushes the value, true. Not found: pushes nothing, false.
bool FindInChain(lua_State* L, const ClassInfo* cls, int ClassInfo::*table, int keyIdx, int depth = 0) {
  if (depth > 64) return false;  // a cycle of Base<> declarations
  PushRef(L, cls->*table);       // [.. t]
  lua_pushvalue(L, keyIdx);
  lua_rawget(L, -2);  // [.. t value]
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);  // [.. value]
    return true;
  }
  lua_pop(L, 2);  // [..]
  for (const BaseLink& base : cls->bases) {
    if (FindInChain(L, base.base, table, keyIdx, depth + 1)) return true;
  }
  return false;
}

// As FindInChain, then, for engine object classes, in the class every engine object has.
bool FindMember(lua_State* L, const ClassInfo* cls, int ClassInfo::*table, int keyIdx) {
  if (FindInChain(L, cls, table, keyIdx)) return true;
  if (!cls->IsObjectClass()) return false;
  ClassRegistry* registry = ClassRegistry::From(L);
  if (registry == nullptr || &registry->ObjectClass() == cls) return false;
  return FindInChain(L, &registry->ObjectClass(), table, keyIdx);
}

const ClassInfo* UpvalueClass(lua_State* L) {
  return static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
}

const char* KeyText(lua_State* L, int idx) {
  return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : luaL_typename(L, idx);
}

// The metamethods below hold no C++ object that needs destroying: Lua may raise out of them.

// The __index of a class's userdata, in Lua so the JIT compiles it into the scripts' traces:
// the class's own getters and members first, then the C walk through the base classes.
constexpr const char* kIndexFactory = R"lua(
local getters, members, fallback = ...
local rawget = rawget
return function(self, key)
  local getter = rawget(getters, key)
  if getter ~= nil then return getter(self) end
  local member = rawget(members, key)
  if member ~= nil then return member end
  return fallback(self, key)
end
)lua";

// ud[key]: a property through its getter, else a method (or enumeration) of the class or of
// its bases.
int InstanceIndex(lua_State* L) {
  const ClassInfo* cls = UpvalueClass(L);            // [ud key]
  if (FindMember(L, cls, &ClassInfo::getters, 2)) {  // [ud key getter]
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);  // [ud key value]
    return 1;
  }
  if (FindMember(L, cls, &ClassInfo::classTable, 2)) return 1;
  lua_pushnil(L);
  return 1;
}

// ud[key] = value: a property through its setter; anything else is an error.
int InstanceNewIndex(lua_State* L) {
  const ClassInfo* cls = UpvalueClass(L);            // [ud key value]
  if (FindMember(L, cls, &ClassInfo::setters, 2)) {  // [ud key value setter]
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);  // [ud key value]
    return 0;
  }
  if (FindMember(L, cls, &ClassInfo::getters, 2)) {
    return luaL_error(L, "property '%s' of %s is read-only", KeyText(L, 2), cls->qualifiedName.c_str());
  }
  return luaL_error(L, "%s has no property '%s' to set", cls->qualifiedName.c_str(), KeyText(L, 2));
}

// Class[key] when the class table has no such field: a static property, else a member of a
// base class.
int StaticIndex(lua_State* L) {
  const ClassInfo* cls = UpvalueClass(L);                   // [class key]
  if (FindInChain(L, cls, &ClassInfo::staticGetters, 2)) {  // [class key getter]
    lua_call(L, 0, 1);
    return 1;
  }
  for (const BaseLink& base : cls->bases) {
    if (FindInChain(L, base.base, &ClassInfo::classTable, 2)) return 1;
  }
  lua_pushnil(L);
  return 1;
}

// Class[key] = value: a static property through its setter; other keys are stored as they are,
// so scripts may extend class tables.
int StaticNewIndex(lua_State* L) {
  const ClassInfo* cls = UpvalueClass(L);                   // [class key value]
  if (FindInChain(L, cls, &ClassInfo::staticSetters, 2)) {  // [class key value setter]
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
  }
  if (FindInChain(L, cls, &ClassInfo::staticGetters, 2)) {
    return luaL_error(L, "static property '%s' of %s is read-only", KeyText(L, 2), cls->qualifiedName.c_str());
  }
  lua_rawset(L, 1);
  return 0;
}

// Class(...) is Class.New(...).
int Construct(lua_State* L) {
  const ClassInfo* cls = UpvalueClass(L);  // [class args...]
  lua_pushliteral(L, "New");
  lua_rawget(L, 1);  // [class args... New]
  if (lua_type(L, -1) != LUA_TFUNCTION) return luaL_error(L, "%s has no constructor", cls->qualifiedName.c_str());
  lua_replace(L, 1);  // [New args...]
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int HolderGc(lua_State* L) {
  if (Holder* holder = ToHolder(L, 1)) {
    holder->~Holder();
    lua_pushnil(L);
    lua_setmetatable(L, 1);  // a finalised holder is no userdata of the glue any more
  }
  return 0;
}

// Engine objects are equal when they are the same object; two destroyed ones are both null.
// Other userdata are equal when they hold the same C++ object.
int HolderEq(lua_State* L) {
  Holder* a = ToHolder(L, 1);
  Holder* b = ToHolder(L, 2);
  bool equal = false;
  if (a != nullptr && b != nullptr) {
    if (a->IsObject() && b->IsObject()) {
      equal = a->EngineObject() == b->EngineObject();
    } else {
      void* pa = a->Get(a->cls());
      void* pb = b->Get(a->cls());
      equal = pa != nullptr && pa == pb;
    }
  }
  lua_pushboolean(L, equal);
  return 1;
}

int HolderToString(lua_State* L) {
  Holder* holder = ToHolder(L, 1);
  if (holder == nullptr) {
    lua_pushliteral(L, "userdata");
  } else if (holder->IsObject()) {
    if (engine::Object* object = holder->EngineObject()) {
      lua_pushfstring(L, "%s (%s)", object->GetName().c_str(), holder->cls()->qualifiedName.c_str());
    } else {
      lua_pushliteral(L, "null");
    }
  } else {
    lua_pushfstring(L, "%s: %p", holder->cls()->qualifiedName.c_str(), lua_topointer(L, 1));
  }
  return 1;
}

// The engine object at idx: `isObject` tells an object (alive or not) or nil from other values.
engine::Object* ObjectAt(lua_State* L, int idx, bool& isObjectOrNil) {
  if (lua_isnoneornil(L, idx)) {
    isObjectOrNil = true;
    return nullptr;
  }
  Holder* holder = ToHolder(L, idx);
  isObjectOrNil = holder != nullptr && holder->IsObject();
  return isObjectOrNil ? holder->EngineObject() : nullptr;
}

// obj:Equals(other): the same object; a destroyed object equals nil.
int ObjectEquals(lua_State* L) {
  bool aIsObject = false;
  bool bIsObject = false;
  engine::Object* a = ObjectAt(L, 1, aIsObject);
  engine::Object* b = ObjectAt(L, 2, bIsObject);
  lua_pushboolean(L, aIsObject && bIsObject ? a == b : lua_rawequal(L, 1, 2));
  return 1;
}

int Depth(const ClassInfo* cls, int guard = 0) {
  if (guard > 64) return 0;
  int depth = 0;
  for (const BaseLink& base : cls->bases) depth = std::max(depth, 1 + Depth(base.base, guard + 1));
  return depth;
}

}  // namespace

void* CastTo(const ClassInfo* from, void* ptr, const ClassInfo* wanted) {
  if (from == wanted) return ptr;
  for (const BaseLink& base : from->bases) {
    if (void* cast = CastTo(base.base, base.cast(ptr), wanted)) return cast;
  }
  return nullptr;
}

bool DerivesFrom(const ClassInfo* cls, const ClassInfo* base) {
  if (cls == base) return true;
  for (const BaseLink& link : cls->bases) {
    if (DerivesFrom(link.base, base)) return true;
  }
  return false;
}

ClassRegistry::ClassRegistry(lua_State* L) {
  lua_pushcfunction(L, &HolderGc);
  m_sharedGc = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, &HolderEq);
  m_sharedEq = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, &HolderToString);
  m_sharedToString = luaL_ref(L, LUA_REGISTRYINDEX);
  luaL_loadbuffer(L, kIndexFactory, std::strlen(kIndexFactory), "=class index");
  m_indexFactory = luaL_ref(L, LUA_REGISTRYINDEX);

  // The userdata of engine objects by instance id; weak, so the cache keeps nothing alive.
  lua_newtable(L);  // [cache]
  lua_newtable(L);  // [cache mt]
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawseti(L, LUA_REGISTRYINDEX, kObjectCacheSlot);  // []

  m_objectClass = &GetOrCreate(L, TypeKey<engine::Object>(), typeid(engine::Object), ObjectCaster<engine::Object>());
  PushRef(L, m_objectClass->classTable);  // [objectClass]
  lua_pushcfunction(L, &ObjectEquals);
  lua_setfield(L, -2, "Equals");
  lua_pop(L, 1);  // []
}

ClassRegistry::~ClassRegistry() = default;

ClassRegistry* ClassRegistry::From(lua_State* L) {
  VmCore* core = VmCore::From(L);
  return core != nullptr ? core->classes : nullptr;
}

ClassInfo* ClassRegistry::Find(const void* key) const {
  auto it = m_classes.find(key);
  return it == m_classes.end() ? nullptr : it->second.get();
}

ClassInfo& ClassRegistry::GetOrCreate(lua_State* L, const void* key, const std::type_info& type,
                                      void* (*fromObject)(engine::Object*)) {
  if (ClassInfo* found = Find(key)) return *found;
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo& cls = *owned;
  cls.key = key;
  cls.type = &type;
  cls.fromObject = fromObject;
  cls.qualifiedName = DemangledName(type);
  cls.getters = NewTableRef(L);
  cls.setters = NewTableRef(L);
  cls.staticGetters = NewTableRef(L);
  cls.staticSetters = NewTableRef(L);

  // The class table and its metatable (static properties, construction).
  lua_newtable(L);  // [class]
  lua_newtable(L);  // [class meta]
  const std::pair<const char*, lua_CFunction> staticEvents[] = {
      {"__index", &StaticIndex}, {"__newindex", &StaticNewIndex}, {"__call", &Construct}};
  for (const auto& [event, function] : staticEvents) {
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, event);
  }
  lua_setmetatable(L, -2);  // [class]
  cls.classTable = luaL_ref(L, LUA_REGISTRYINDEX);

  // The metatable of the class's userdata.
  lua_newtable(L);  // [mt]
  SetUserdataTag(L, TypeKey<Holder>());
  PushRef(L, m_indexFactory);  // [mt factory]
  PushRef(L, cls.getters);
  PushRef(L, cls.classTable);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, &InstanceIndex, 1);  // [mt factory getters members fallback]
  lua_call(L, 3, 1);                       // [mt index]
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, &InstanceNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  // One closure for all classes: Lua compares __eq handlers by identity.
  const std::pair<const char*, int> sharedEvents[] = {
      {"__gc", m_sharedGc}, {"__eq", m_sharedEq}, {"__tostring", m_sharedToString}};
  for (const auto& [event, ref] : sharedEvents) {
    PushRef(L, ref);
    lua_setfield(L, -2, event);
  }
  cls.metatable = luaL_ref(L, LUA_REGISTRYINDEX);  // []

  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_pushlightuserdata(L, &cls);
  lua_rawset(L, LUA_REGISTRYINDEX);

  m_classes.emplace(key, std::move(owned));
  return cls;
}

void ClassRegistry::Publish(lua_State* L, ClassInfo& cls, std::string_view qualifiedName, std::string_view shortName) {
  cls.qualifiedName = std::string(qualifiedName);
  cls.shortName = std::string(shortName);
  cls.published = true;
  PushRef(L, cls.classTable);  // [class]
  PublishValue(L, qualifiedName);
  if (!shortName.empty() && shortName != qualifiedName) {
    lua_pushlstring(L, shortName.data(), shortName.size());
    PushRef(L, cls.classTable);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
  InvalidateResolutions();
}

ClassInfo* ClassRegistry::ResolveObjectClass(engine::Object* object, ClassInfo* staticClass) {
  const std::type_index dynamic(typeid(*object));
  if (auto it = m_resolved.find(dynamic); it != m_resolved.end()) return it->second;
  ClassInfo* best = nullptr;
  int bestDepth = -1;
  for (const auto& [key, cls] : m_classes) {
    if (!cls->published || !cls->IsObjectClass()) continue;
    if (cls->type != nullptr && std::type_index(*cls->type) == dynamic) {
      best = cls.get();
      break;
    }
    if (cls->fromObject(object) == nullptr) continue;
    // The most derived registered class wins; every class counts engine::Object as a base.
    const int depth = Depth(cls.get()) + (cls.get() == m_objectClass ? 0 : 1);
    if (depth > bestDepth || (depth == bestDepth && best != nullptr && DerivesFrom(cls.get(), best))) {
      best = cls.get();
      bestDepth = depth;
    }
  }
  if (best != nullptr) {
    m_resolved.emplace(dynamic, best);
    return best;
  }
  return staticClass != nullptr ? staticClass : m_objectClass;
}

OverloadSet& ClassRegistry::MethodSet(lua_State* L, ClassInfo& cls, std::string_view name) {
  if (auto it = cls.methods.find(name); it != cls.methods.end()) return *it->second;
  auto owned = std::make_unique<OverloadSet>(&cls, std::string(name), MemberKind::Method);
  OverloadSet& set = *owned;
  cls.methods.emplace(std::string(name), std::move(owned));
  PushRef(L, cls.classTable);  // [class]
  lua_pushlstring(L, name.data(), name.size());
  set.PushDispatcher(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);  // []
  return set;
}

OverloadSet& ClassRegistry::AccessorSet(lua_State* L, ClassInfo& cls, std::string_view name, AccessorKind kind,
                                        DocKind doc) {
  const bool setter = kind == AccessorKind::Setter || kind == AccessorKind::StaticSetter;
  auto owned =
      std::make_unique<OverloadSet>(&cls, std::string(name), setter ? MemberKind::Setter : MemberKind::Getter, doc);
  OverloadSet& set = *owned;
  cls.accessors.push_back(std::move(owned));
  int table = cls.getters;
  switch (kind) {
    case AccessorKind::Getter:
      table = cls.getters;
      break;
    case AccessorKind::Setter:
      table = cls.setters;
      break;
    case AccessorKind::StaticGetter:
      table = cls.staticGetters;
      break;
    case AccessorKind::StaticSetter:
      table = cls.staticSetters;
      break;
  }
  PushRef(L, table);  // [t]
  lua_pushlstring(L, name.data(), name.size());
  set.PushDispatcher(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);  // []
  return set;
}

std::vector<const ClassInfo*> ClassRegistry::Classes() const {
  std::vector<const ClassInfo*> classes;
  classes.reserve(m_classes.size());
  for (const auto& [key, cls] : m_classes) classes.push_back(cls.get());
  return classes;
}

EnumDoc& ClassRegistry::AddEnum(std::string_view qualifiedName, std::string_view shortName) {
  m_enums.push_back(std::make_unique<EnumDoc>());
  EnumDoc& doc = *m_enums.back();
  doc.name = std::string(qualifiedName);
  doc.shortName = std::string(shortName);
  return doc;
}

ClassInfo* LookupClass(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);  // [.. info|nil]
  auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return cls;
}

bool PublishValue(lua_State* L, std::string_view dottedPath) {
  const int valueIndex = lua_gettop(L);  // [.. value]
  lua_pushvalue(L, LUA_GLOBALSINDEX);    // [.. value current]
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = dottedPath.find('.', start);
    const std::string_view segment =
        dottedPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (segment.empty()) break;
    lua_pushlstring(L, segment.data(), segment.size());  // [.. value current key]
    if (dot == std::string_view::npos) {
      lua_pushvalue(L, valueIndex);
      lua_rawset(L, -3);  // [.. value current]
      lua_settop(L, valueIndex - 1);
      return true;
    }
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);  // [.. value current key next]
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);       // [.. value current key new]
      lua_pushvalue(L, -1);  // [.. value current key new new]
      lua_insert(L, -4);     // [.. value new current key new]
      lua_rawset(L, -3);     // [.. value new current]
      lua_pop(L, 1);         // [.. value new]
    } else if (lua_istable(L, -1)) {
      lua_replace(L, -3);  // [.. value next key]
      lua_pop(L, 1);       // [.. value next]
    } else {
      break;
    }
    start = dot + 1;
  }
  lua_settop(L, valueIndex - 1);
  engine::Log::Error(
      "lua: cannot publish '" + std::string(dottedPath) +
      "': a part of the name is empty or already names something that is not a table; pick another name");
  return false;
}

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  return name;
}

}  // namespace lua::detail
