#pragma once
// The one customization point of the glue: how a C++ type crosses the Lua stack.
//
//   template <> struct lua::Stack<MyType> {
//     static void push(lua_State* L, const MyType& value);         // leaves one value
//     static std::optional<MyType> get(lua_State* L, int idx);      // nullopt: not convertible
//     static bool check(lua_State* L, int idx);                     // exact enough for overloads
//     static std::string name(lua_State* L);                        // "number", "ZvFramework.Foo"
//   };
//
// get never raises: a value it cannot convert is an error returned as a value (nullopt), and
// the call boundary raises it once with Lua's wording. check is what overload resolution asks;
// it may be stricter than get (a numeric string converts to a number, but only a number checks).
// The primary template handles classes (userdata); stack.h has every other type.

#include <lua.hpp>

namespace lua {

template <class T, class Enable = void>
struct Stack;

namespace detail {
// True for the Stack of classes passed as userdata (references to them can be borrowed).
template <class T>
concept UserdataStack = requires {
  Stack<T>::isUserdata;
};
}  // namespace detail

}  // namespace lua
