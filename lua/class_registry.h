#pragma once
// Internal: what the glue knows about each C++ class it has seen in one lua_State.
//
// Every class has, in the Lua registry:
//   - its class table: methods (instance and static, one dispatcher per name), enumerations;
//     published under the qualified name (nested tables "ZvFramework.Util") and the short name;
//     its metatable gives static properties (__index/__newindex) and construction (__call -> New)
//   - the metatable of its userdata: __index/__newindex (properties, then methods, then the base
//     classes), __gc, __eq, __tostring, and the holder tag (userdata_tag.h)
//   - getter and setter tables for instance and static properties.
// The ClassInfo is found from a userdata through its holder, and from a C++ type through the
// Lua registry (key: the type's TypeKey), so a push costs one raw table read.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "lua/userdata_tag.h"

namespace engine {
class Object;
}

namespace lua::detail {

class OverloadSet;

struct ClassInfo;
enum class DocKind : unsigned char;

struct BaseLink {
  ClassInfo* base = nullptr;
  void* (*cast)(void*) = nullptr;  // derived pointer -> base pointer
};

// What the API reference lists of a constant and of an enumeration (a table of numbers).
struct ConstantDoc {
  std::string name;
  std::string type;   // "integer", "string", ...
  std::string value;  // as Lua code writes it ("42", "\"text\"", "true"); empty for other values
};
struct EnumDoc {
  std::string name;  // within the class; the qualified name for an enumeration of its own
  std::string shortName;
  std::vector<std::pair<std::string, double>> values;
};

// An event of the class (class_builder.h, Event): what the reference lists of it.
struct EventDoc {
  virtual ~EventDoc() = default;
  // "function(boolean, boolean)": the listener a script adds.
  virtual std::string ListenerType(lua_State* L) const = 0;
  std::string name;
  bool isStatic = false;
};

struct ClassInfo {
  const void* key = nullptr;
  std::string qualifiedName;  // "ZvFramework.Util"; a readable C++ name until published
  std::string shortName;
  bool published = false;
  const std::type_info* type = nullptr;
  // Set for classes that derive engine::Object: the object as this class, or null.
  void* (*fromObject)(engine::Object*) = nullptr;
  std::vector<BaseLink> bases;

  // Registry references.
  int classTable = LUA_NOREF;
  int metatable = LUA_NOREF;
  int getters = LUA_NOREF;
  int setters = LUA_NOREF;
  int staticGetters = LUA_NOREF;
  int staticSetters = LUA_NOREF;

  // Method, property and constructor data that the dispatchers point to; lives as long as the
  // state, as the closures that use it.
  std::map<std::string, std::unique_ptr<OverloadSet>, std::less<>> methods;
  std::vector<std::unique_ptr<OverloadSet>> accessors;
  std::vector<ConstantDoc> constants;
  std::vector<EnumDoc> enums;
  std::vector<std::unique_ptr<EventDoc>> events;  // also the data their Lua functions point to

  bool IsObjectClass() const { return fromObject != nullptr; }
};

// The pointer `ptr` to an object of class `from` as a pointer to `wanted`, following the
// declared base classes; null when `wanted` is not `from` or one of its bases.
void* CastTo(const ClassInfo* from, void* ptr, const ClassInfo* wanted);
// Whether `base` is `cls` or one of its declared bases.
bool DerivesFrom(const ClassInfo* cls, const ClassInfo* base);

class ClassRegistry {
 public:
  explicit ClassRegistry(lua_State* L);
  ~ClassRegistry();
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  // The registry of the state `L` belongs to; null for a state no Vm made.
  static ClassRegistry* From(lua_State* L);

  // The class of `key`, made (with its tables) on first use; named after `type` until it is
  // published.
  ClassInfo& GetOrCreate(lua_State* L, const void* key, const std::type_info& type,
                         void* (*fromObject)(engine::Object*));
  ClassInfo* Find(const void* key) const;

  // Makes the class reachable under `qualifiedName` (nested tables) and, when given, the
  // global `shortName`.
  void Publish(lua_State* L, ClassInfo& cls, std::string_view qualifiedName, std::string_view shortName);

  // The class a pushed engine object gets: its dynamic type when registered, else the most
  // derived registered class it converts to, else `staticClass`. Cached per dynamic type.
  ClassInfo* ResolveObjectClass(engine::Object* object, ClassInfo* staticClass);
  // Forget cached resolutions (a class or base was added).
  void InvalidateResolutions() { m_resolved.clear(); }

  // The class every engine object class implicitly derives from; carries Equals.
  ClassInfo& ObjectClass() { return *m_objectClass; }

  // The dispatcher set of method `name`, made (and stored in the class table) on first use.
  OverloadSet& MethodSet(lua_State* L, ClassInfo& cls, std::string_view name);
  // A property accessor set stored under `name` in one of the class's getter/setter tables.
  enum class AccessorKind { Getter, Setter, StaticGetter, StaticSetter };
  OverloadSet& AccessorSet(lua_State* L, ClassInfo& cls, std::string_view name, AccessorKind kind, DocKind doc);

  // Every class seen so far, published or not, in no particular order.
  std::vector<const ClassInfo*> Classes() const;
  // An enumeration published on its own (lua::Enum); the record lives as long as the registry.
  EnumDoc& AddEnum(std::string_view qualifiedName, std::string_view shortName);
  const std::vector<std::unique_ptr<EnumDoc>>& Enums() const { return m_enums; }

 private:
  std::unordered_map<const void*, std::unique_ptr<ClassInfo>> m_classes;
  std::unordered_map<std::type_index, ClassInfo*> m_resolved;
  std::vector<std::unique_ptr<EnumDoc>> m_enums;
  ClassInfo* m_objectClass = nullptr;
  int m_sharedGc = LUA_NOREF;
  int m_sharedEq = LUA_NOREF;
  int m_sharedToString = LUA_NOREF;
  int m_indexFactory = LUA_NOREF;
};

// The class of `key` in L's registry (one raw read), or null when it was never made.
ClassInfo* LookupClass(lua_State* L, const void* key);

// Sets the value at the top of the stack at `dottedPath` below the globals, making the tables
// on the way; pops it. False (value dropped, error logged) when a segment is no table.
bool PublishValue(lua_State* L, std::string_view dottedPath);

// A readable name of a C++ type ("ZvFramework::Util").
std::string DemangledName(const std::type_info& type);

}  // namespace lua::detail
