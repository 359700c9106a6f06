/*
 * Stack::push copies a C++ container into a shared_ptr box, places that box in a new userdata and
 * attaches a metatable that ListGlue or MapGlue fills on first use. Operations from Lua then enter
 * through Guarded, which runs the glue function and turns a negative result into a Lua error.
 * Metamethods take the box straight from argument 1, while methods and the iteration step test its
 * type first. Stack::get goes the other way and returns a fresh C++ container, copied from a box
 * or converted element by element from a table.
 */
#pragma once
// Lists and maps in Lua. A std::vector<T> or std::map<K, V> pushed to Lua becomes a userdata
// that owns a copy (shared between the Lua values made from it):
//   List:  l.Count, #l, l[i] (from 0, nil outside), l[i] = v (i in 0..Count-1), l:Add(v),
//          l:Clear(), l:ToTable() (a Lua array from 1), pairs(l) -> i, v from 0
//   Map:   m.Count, #m, m[k], m[k] = v (nil removes), m:Get(k), m:ContainsKey(k), m:Remove(k),
//          m:ToTable(), pairs(m) -> k, v in key order
// Member names win over equal map keys: read such a key with m:Get(k).
// Elements cross with their own Stack conversions, so a class element read from a list is a
// copy. A C++ parameter of list or map type also accepts a Lua table (an array from 1 for a
// list).

#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "lua/error.h"
#include "lua/stack_base.h"
#include "lua/userdata_tag.h"

namespace lua::detail {

// The payload of a list userdata. TypeKey is taken from the box type, so lists with different
// element types have separate metatables and do not pass for one another.
template <class T>
struct ListBox {
  // Must not be null: the glue dereferences it without a test, and Stack::push fills it with
  // make_shared.
  std::shared_ptr<std::vector<T>> items;
};
template <class K, class V>
struct MapBox {
  std::shared_ptr<std::map<K, V>> items;
};

// The box at `idx` when it is a userdata of exactly this box type.
template <class Box>
Box* ToBox(lua_State* L, int idx) {
  return static_cast<Box*>(TestUserdata(L, idx, TypeKey<Box>()));
}

// Runs the C++ part of a metamethod and raises its error afterwards, when nothing of it is left.
template <int (*Inner)(lua_State*, CallError&)>
int Guarded(lua_State* L) {
  CallError error;
  // A negative count means that Inner has filled `error`; 0 is a normal return without values.
  // Inner's locals are already destroyed here, so a raise that jumps over C++ destructors skips
  // none of them.
  const int results = Inner(L, error);
  return results >= 0 ? results : RaiseCallError(L, error);
}

template <class Box>
int CollectBox(lua_State* L) {
  // Lua frees only the userdata block, so the destructor must run here to release the shared_ptr.
  // Dropping the metatable afterwards keeps later indexing or length operations on this userdata
  // from reaching the destroyed box.
  static_cast<Box*>(lua_touserdata(L, 1))->~Box();
  lua_pushnil(L);
  lua_setmetatable(L, 1);
  return 0;
}

// __pairs of a container: its guarded Next, the container, nil.
template <int (*Next)(lua_State*, CallError&)>
int Pairs(lua_State* L) {
  // The three results drive a generic for: Lua calls the step function with the container and the
  // previous key, and the nil asks for the first entry.
  lua_pushcfunction(L, &Guarded<Next>);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// Expects the target table at the top of the stack and leaves it there, so calls can follow one
// another.
inline void SetFunction(lua_State* L, const char* name, lua_CFunction function) {
  lua_pushcfunction(L, function);  // [.. t f]
  lua_setfield(L, -2, name);       // [.. t]
}

// Fills a box type's metatable: what `Build` sets, and __gc.
template <class Box, void (*Build)(lua_State*)>
void BuildBoxMetatable(lua_State* L) {
  // Build has to leave the metatable itself on top, because __gc is set on whatever table is
  // there.
  Build(L);
  SetFunction(L, "__gc", &CollectBox<Box>);
}

// Pushes a new userdata holding `box`, with the box type's metatable (filled by `Build` the
// first time).
template <class Box, void (*Build)(lua_State*)>
void PushBox(lua_State* L, Box box) {
  void* memory = lua_newuserdata(L, sizeof(Box));  // [.. ud]
  // The box is constructed before the metatable is attached; the other order could let __gc run on
  // raw memory.
  new (memory) Box(std::move(box));
  PushTaggedMetatable(L, TypeKey<Box>(), &BuildBoxMetatable<Box, Build>);  // [.. ud mt]
  lua_setmetatable(L, -2);                                                 // [.. ud]
}

// Makes a relative index survive later pushes: with 5 values on the stack, -1 becomes 5 + -1 + 1 =
// 5. Positive indices and pseudo-indices (registry, upvalues) stay as they are.
inline int AbsoluteIndex(lua_State* L, int idx) {
  return idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(L) + idx + 1;
}

// A 0-based index below `size`, or -1.
long long ListIndexOf(lua_State* L, int idx, std::size_t size);

// ---- List ----

template <class T>
struct ListGlue {
  using Box = ListBox<T>;
  // No type test, so argument 1 must be this box. Methods and Next, which a script can call with
  // any value, use ToBox instead.
  static std::vector<T>& Items(lua_State* L) { return *static_cast<Box*>(lua_touserdata(L, 1))->items; }

  static int Index(lua_State* L, CallError& error) {
    try {
      std::vector<T>& items = Items(L);
      // Every number is treated as a position, so 1.5 or -1 reads as nil and never reaches the
      // method lookup.
      if (lua_type(L, 2) == LUA_TNUMBER) {
        const long long at = ListIndexOf(L, 2, items.size());
        if (at < 0) {
          lua_pushnil(L);
        } else {
          Stack<T>::push(L, items[static_cast<std::size_t>(at)]);
        }
        return 1;
      }
      // The type is tested first because lua_tostring gives null for values such as tables and
      // booleans, and a string_view cannot be built from null.
      if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "Count") {
        lua_pushnumber(L, static_cast<lua_Number>(items.size()));
        return 1;
      }
      // Any other key is looked up raw in the methods table, which Build bound as upvalue 1 of the
      // closure; unknown names come out as nil.
      lua_pushvalue(L, 2);
      lua_rawget(L, lua_upvalueindex(1));  // [.. method|nil]
      return 1;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("List: ") + e.what());
    }
  }

  static int NewIndex(lua_State* L, CallError& error) {
    try {
      std::vector<T>& items = Items(L);
      const long long at = ListIndexOf(L, 2, items.size());
      // Assignment never grows the list: with 3 items, l[2] = v works and l[3] = v is an error.
      if (at < 0) {
        return MessageError(
            L, error,
            "List index out of range (Count " + std::to_string(items.size()) + ", indices from 0; use Add to append)");
      }
      // The conversion comes before the write, so a value of the wrong type leaves the old element
      // in place.
      auto value = Stack<T>::get(L, 3);
      if (!value)
        return MessageError(
            L, error, "bad List element (" + Stack<T>::name(L) + " expected, got " + TypeNameForMessage(L, 3) + ")");
      items[static_cast<std::size_t>(at)] = std::move(*value);
      return 0;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("List: ") + e.what());
    }
  }

  static int Length(lua_State* L, CallError&) {
    lua_pushnumber(L, static_cast<lua_Number>(Items(L).size()));
    return 1;
  }

  // Keeps no state between steps; the position follows from the previous key alone. With 2 items,
  // nil gives 0, 0 gives 1, and 1 gives 2, which is past the end.
  static int Next(lua_State* L, CallError& error) {
    try {
      Box* box = ToBox<Box>(L, 1);
      if (box == nullptr) return ArgumentTypeError(L, error, 1, "List");
      long long at = 0;
      if (!lua_isnil(L, 2)) {
        if (lua_type(L, 2) != LUA_TNUMBER) return 0;
        at = static_cast<long long>(lua_tonumber(L, 2)) + 1;
      }
      // The size is read afresh on each step, so items added during a loop are visited too, and a
      // list cleared meanwhile ends it. Returning no values reads as nil to the for loop, which
      // stops.
      if (at < 0 || static_cast<std::size_t>(at) >= box->items->size()) return 0;
      lua_pushnumber(L, static_cast<lua_Number>(at));
      Stack<T>::push(L, (*box->items)[static_cast<std::size_t>(at)]);
      return 2;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("List: ") + e.what());
    }
  }

  static int Add(lua_State* L, CallError& error) {
    try {
      Box* box = ToBox<Box>(L, 1);
      if (box == nullptr) return ArgumentTypeError(L, error, 1, "List");
      auto value = Stack<T>::get(L, 2);
      if (!value) return ArgumentTypeError(L, error, 2, Stack<T>::name(L));
      box->items->push_back(std::move(*value));
      return 0;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("List.Add: ") + e.what());
    }
  }

  // Needs no try block, unlike its neighbours, since clearing a vector does not throw.
  static int Clear(lua_State* L, CallError& error) {
    Box* box = ToBox<Box>(L, 1);
    if (box == nullptr) return ArgumentTypeError(L, error, 1, "List");
    box->items->clear();
    return 0;
  }

  static int ToTable(lua_State* L, CallError& error) {
    try {
      Box* box = ToBox<Box>(L, 1);
      if (box == nullptr) return ArgumentTypeError(L, error, 1, "List");
      lua_createtable(L, static_cast<int>(box->items->size()), 0);  // [.. t]
      // Positions shift by one: l[0] becomes t[1], as Lua arrays start from 1.
      int i = 1;
      for (const T& item : *box->items) {
        Stack<T>::push(L, item);
        lua_rawseti(L, -2, i++);
      }
      return 1;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("List.ToTable: ") + e.what());
    }
  }

  static int ToString(lua_State* L) {
    lua_pushfstring(L, "List(Count %d)", static_cast<int>(Items(L).size()));
    return 1;
  }

  static void Build(lua_State* L) {
    // [.. mt]
    lua_newtable(L);  // [.. mt methods]
    SetFunction(L, "Add", &Guarded<&Add>);
    SetFunction(L, "Clear", &Guarded<&Clear>);
    SetFunction(L, "ToTable", &Guarded<&ToTable>);
    // Takes the methods table off the stack as the closure's upvalue, so the methods must be
    // filled in before this line, and the calls after it write to the metatable.
    lua_pushcclosure(L, &Guarded<&Index>, 1);  // [.. mt index]
    lua_setfield(L, -2, "__index");
    SetFunction(L, "__newindex", &Guarded<&NewIndex>);
    SetFunction(L, "__len", &Guarded<&Length>);
    SetFunction(L, "__pairs", &Pairs<&Next>);
    SetFunction(L, "__tostring", &ToString);
  }
};

// ---- Map ----

template <class K, class V>
struct MapGlue {
  using Box = MapBox<K, V>;
  static std::map<K, V>& Items(lua_State* L) { return *static_cast<Box*>(lua_touserdata(L, 1))->items; }

  // Relies on upvalue 1 being the methods table, so it works only inside a closure made with it.
  // The stack is left as it was found.
  static bool IsMember(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING) return false;
    lua_pushvalue(L, idx);
    lua_rawget(L, lua_upvalueindex(1));  // [.. method|nil]
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return found || std::string_view(lua_tostring(L, idx)) == "Count";
  }

  // Shared by m[k] and m:Get(k). An absent key gives nil, while a key that does not convert to K
  // is an argument error naming `keyIdx`.
  static int PushValueOf(lua_State* L, CallError& error, Box* box, int keyIdx) {
    auto key = Stack<K>::get(L, keyIdx);
    if (!key) return ArgumentTypeError(L, error, keyIdx, Stack<K>::name(L));
    auto it = box->items->find(*key);
    if (it == box->items->end()) {
      lua_pushnil(L);
    } else {
      Stack<V>::push(L, it->second);
    }
    return 1;
  }

  static int Index(lua_State* L, CallError& error) {
    try {
      if (IsMember(L, 2)) {
        if (std::string_view(lua_tostring(L, 2)) == "Count") {
          lua_pushnumber(L, static_cast<lua_Number>(Items(L).size()));
        } else {
          lua_pushvalue(L, 2);
          lua_rawget(L, lua_upvalueindex(1));
        }
        return 1;
      }
      auto key = Stack<K>::get(L, 2);
      // An unconvertible key simply reads as nil here. This test must precede PushValueOf, which
      // would raise an error for it, as m:Get(k) does.
      if (!key) {
        lua_pushnil(L);
        return 1;
      }
      return PushValueOf(L, error, static_cast<Box*>(lua_touserdata(L, 1)), 2);
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("Map: ") + e.what());
    }
  }

  static int NewIndex(lua_State* L, CallError& error) {
    try {
      // The key is converted first, so even a removal with a key of the wrong type is an error.
      // Member names get no special treatment: such a key is stored, though m[k] still reads the
      // member.
      auto key = Stack<K>::get(L, 2);
      if (!key)
        return MessageError(L, error,
                            "bad Map key (" + Stack<K>::name(L) + " expected, got " + TypeNameForMessage(L, 2) + ")");
      // Tested before the value is converted, so nil removes even if V's conversion would accept
      // nil. Removing an absent key does nothing.
      if (lua_isnil(L, 3)) {
        Items(L).erase(*key);
        return 0;
      }
      auto value = Stack<V>::get(L, 3);
      if (!value)
        return MessageError(L, error,
                            "bad Map value (" + Stack<V>::name(L) + " expected, got " + TypeNameForMessage(L, 3) + ")");
      Items(L).insert_or_assign(std::move(*key), std::move(*value));
      return 0;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("Map: ") + e.what());
    }
  }

  static int Length(lua_State* L, CallError&) {
    lua_pushnumber(L, static_cast<lua_Number>(Items(L).size()));
    return 1;
  }

  static int Next(lua_State* L, CallError& error) {
    try {
      Box* box = ToBox<Box>(L, 1);
      if (box == nullptr) return ArgumentTypeError(L, error, 1, "Map");
      typename std::map<K, V>::const_iterator it;
      if (lua_isnil(L, 2)) {
        it = box->items->begin();
      } else {
        auto key = Stack<K>::get(L, 2);
        if (!key) return 0;
        // Finds the first key greater than the previous one instead of keeping an iterator, so the
        // loop survives removal of the current entry. With keys 1, 3, 5, after 3 is visited and
        // removed, the next step still finds 5.
        it = box->items->upper_bound(*key);
      }
      if (it == box->items->end()) return 0;
      Stack<K>::push(L, it->first);
      Stack<V>::push(L, it->second);
      return 2;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("Map: ") + e.what());
    }
  }

  static int Get(lua_State* L, CallError& error) {
    try {
      Box* box = ToBox<Box>(L, 1);
      if (box == nullptr) return ArgumentTypeError(L, error, 1, "Map");
      return PushValueOf(L, error, box, 2);
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("Map.Get: ") + e.what());
    }
  }

  // map:Name(key) -> boolean: `test` tells it from the map and the key. Leaves the boolean.
  template <class Test>
  static int KeyTest(lua_State* L, CallError& error, const char* name, Test test) {
    try {
      Box* box = ToBox<Box>(L, 1);
      if (box == nullptr) return ArgumentTypeError(L, error, 1, "Map");
      auto key = Stack<K>::get(L, 2);
      if (!key) return ArgumentTypeError(L, error, 2, Stack<K>::name(L));
      // `test` receives the live map, not a copy, which is what lets Remove erase through this
      // helper.
      lua_pushboolean(L, test(*box->items, *key));
      return 1;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("Map.") + name + ": " + e.what());
    }
  }

  static int ContainsKey(lua_State* L, CallError& error) {
    return KeyTest(L, error, "ContainsKey", [](auto& items, const K& key) { return items.count(key) > 0; });
  }

  // True when the key was present and is now gone, which m[k] = nil does not report.
  static int Remove(lua_State* L, CallError& error) {
    return KeyTest(L, error, "Remove", [](auto& items, const K& key) { return items.erase(key) > 0; });
  }

  static int ToTable(lua_State* L, CallError& error) {
    try {
      Box* box = ToBox<Box>(L, 1);
      if (box == nullptr) return ArgumentTypeError(L, error, 1, "Map");
      lua_createtable(L, 0, static_cast<int>(box->items->size()));  // [.. t]
      for (const auto& [key, value] : *box->items) {
        Stack<K>::push(L, key);
        Stack<V>::push(L, value);
        // Expects each push to leave exactly one value, with the table third from the top.
        lua_rawset(L, -3);
      }
      return 1;
    } catch (const std::exception& e) {
      return MessageError(L, error, std::string("Map.ToTable: ") + e.what());
    }
  }

  static int ToString(lua_State* L) {
    lua_pushfstring(L, "Map(Count %d)", static_cast<int>(Items(L).size()));
    return 1;
  }

  static void Build(lua_State* L) {
    // [.. mt]
    lua_newtable(L);  // [.. mt methods]
    SetFunction(L, "Get", &Guarded<&Get>);
    SetFunction(L, "ContainsKey", &Guarded<&ContainsKey>);
    SetFunction(L, "Remove", &Guarded<&Remove>);
    SetFunction(L, "ToTable", &Guarded<&ToTable>);
    // Each lua_pushcclosure below pops one value as its upvalue, so the table is doubled to serve
    // both. The first closure is set at -3 because the remaining copy still lies above the
    // metatable.
    lua_pushvalue(L, -1);                      // [.. mt methods methods]
    lua_pushcclosure(L, &Guarded<&Index>, 1);  // [.. mt methods index]
    lua_setfield(L, -3, "__index");            // [.. mt methods]
    lua_pushcclosure(L, &Guarded<&NewIndex>, 1);
    lua_setfield(L, -2, "__newindex");  // [.. mt]
    SetFunction(L, "__len", &Guarded<&Length>);
    SetFunction(L, "__pairs", &Pairs<&Next>);
    SetFunction(L, "__tostring", &ToString);
  }
};

}  // namespace lua::detail

namespace lua {

template <class T>
struct Stack<std::vector<T>> {
  using Box = detail::ListBox<T>;
  // Lua gets its own copy, so changes made by a script do not reach `value`.
  static void push(lua_State* L, const std::vector<T>& value) {
    detail::PushBox<Box, &detail::ListGlue<T>::Build>(L, Box{std::make_shared<std::vector<T>>(value)});
  }
  static std::optional<std::vector<T>> get(lua_State* L, int idx) {
    if (Box* box = detail::ToBox<Box>(L, idx)) return *box->items;
    // A list userdata with another element type also ends here, as it is neither this box nor a
    // table.
    if (lua_type(L, idx) != LUA_TTABLE) return std::nullopt;
    idx = detail::AbsoluteIndex(L, idx);
    // Only keys 1 to `count` are read; other keys in the table are ignored.
    const int count = static_cast<int>(lua_objlen(L, idx));
    std::vector<T> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, idx, i);  // [.. item]
      auto item = Stack<T>::get(L, -1);
      lua_pop(L, 1);
      // One element that does not convert rejects the whole table. The item is already popped, so
      // the stack is balanced on this exit.
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
    return items;
  }
  // Looks only at the kind of value, not at the elements, so a table can pass here and still make
  // get return nullopt.
  static bool check(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE || detail::ToBox<Box>(L, idx) != nullptr;
  }
  static std::string name(lua_State*) { return "List"; }
};

template <class K, class V>
struct Stack<std::map<K, V>> {
  using Box = detail::MapBox<K, V>;
  static void push(lua_State* L, const std::map<K, V>& value) {
    detail::PushBox<Box, &detail::MapGlue<K, V>::Build>(L, Box{std::make_shared<std::map<K, V>>(value)});
  }
  static std::optional<std::map<K, V>> get(lua_State* L, int idx) {
    if (Box* box = detail::ToBox<Box>(L, idx)) return *box->items;
    if (lua_type(L, idx) != LUA_TTABLE) return std::nullopt;
    // Needed because the nil pushed next would shift a relative index: -1 would then name that nil
    // instead of the table.
    idx = detail::AbsoluteIndex(L, idx);
    std::map<K, V> items;
    lua_pushnil(L);  // [.. nil]
    while (lua_next(L, idx) != 0) {
      // [.. key value]; the key converts from a copy, so lua_next still sees the original
      auto key = Stack<K>::get(L, -2);
      auto value = Stack<V>::get(L, -1);
      lua_pop(L, 1);  // [.. key]
      if (!key || !value) {
        // lua_next pops the key itself only when the traversal ends, so leaving early has to
        // remove it here.
        lua_pop(L, 1);
        return std::nullopt;
      }
      // If two Lua keys convert to equal K values, the one visited later wins, and lua_next
      // promises no order.
      items.insert_or_assign(std::move(*key), std::move(*value));
    }
    return items;
  }
  // As for lists, keys and values are not examined; only get finds out whether they convert.
  static bool check(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE || detail::ToBox<Box>(L, idx) != nullptr;
  }
  static std::string name(lua_State*) { return "Map"; }
};

}  // namespace lua
