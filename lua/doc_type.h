#pragma once
// Internal: the type of a bound parameter or result as a script author reads it, derived from
// the C++ type: "integer" (integers, enumerations), "number", "string", "boolean", "Bytes",
// "function" (a callback's parameters in parentheses when the C++ side knows them), "table",
// "any" (lua::Value), the name of a bound class (its global short name when it has one), "T?"
// for nil or T. Computed when the reference is written, never at registration or per call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

#include "lua/class_registry.h"
#include "lua/stack.h"
#include "lua/userdata_tag.h"

namespace lua {
class Value;
}

namespace lua::detail {

// The name scripts use for class U: its global short name, else its qualified name, else (never
// published) the C++ name, which shows a binding that forgot to publish a class it passes.
template <class U>
std::string DocClassName(lua_State* L) {
  const ClassInfo* cls = LookupClass(L, TypeKey<U>());
  if (cls != nullptr && cls->published) return cls->shortName.empty() ? cls->qualifiedName : cls->shortName;
  return DemangledName(typeid(U));
}

template <class T>
struct DocTypeOf {
  static std::string Name(lua_State* L) { return Stack<T>::name(L); }
};

template <class T>
inline constexpr bool kIsDocTuple = false;
template <class... T>
inline constexpr bool kIsDocTuple<std::tuple<T...>> = true;

template <class T>
std::string DocTypeName(lua_State* L) {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_void_v<D>) {
    return "";
  } else if constexpr (std::is_same_v<D, bool>) {
    return "boolean";
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    return "integer";
  } else if constexpr (std::is_floating_point_v<D>) {
    return "number";
  } else if constexpr (std::is_same_v<D, Value>) {
    return "any";
  } else if constexpr (std::is_pointer_v<D> && std::is_class_v<std::remove_pointer_t<D>>) {
    return DocClassName<std::remove_cv_t<std::remove_pointer_t<D>>>(L);
  } else if constexpr (UserdataStack<D> && !kIsDocTuple<D>) {
    return DocClassName<D>(L);
  } else {
    return DocTypeOf<D>::Name(L);
  }
}

template <class T>
struct DocTypeOf<std::optional<T>> {
  static std::string Name(lua_State* L) { return DocTypeName<T>(L) + "?"; }
};

template <class T>
struct DocTypeOf<std::shared_ptr<T>> {
  static std::string Name(lua_State* L) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, std::vector<std::uint8_t>>) {
      return "Bytes";  // a shared byte array
    } else {
      return DocClassName<std::remove_cv_t<T>>(L);
    }
  }
};

// Lists and maps with their element types; a byte vector is Bytes.
template <class T>
struct DocTypeOf<std::vector<T>> {
  static std::string Name(lua_State* L) {
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      return Stack<std::vector<T>>::name(L);
    } else {
      return Stack<std::vector<T>>::name(L) + "<" + DocTypeName<T>(L) + ">";
    }
  }
};

template <class K, class V>
struct DocTypeOf<std::map<K, V>> {
  static std::string Name(lua_State* L) {
    return Stack<std::map<K, V>>::name(L) + "<" + DocTypeName<K>(L) + ", " + DocTypeName<V>(L) + ">";
  }
};

template <class... T>
struct DocTypeOf<std::tuple<T...>> {
  static std::string Name([[maybe_unused]] lua_State* L) {
    std::string text;
    ((text += (text.empty() ? "" : ", ") + DocTypeName<T>(L)), ...);
    return text;
  }
};

template <class R, class... A>
struct DocTypeOf<std::function<R(A...)>> {
  static std::string Name([[maybe_unused]] lua_State* L) {
    std::string text = "function(";
    bool first = true;
    [[maybe_unused]] auto add = [&](std::string name) {
      if (!first) text += ", ";
      text += name;
      first = false;
    };
    (add(DocTypeName<A>(L)), ...);
    text += ")";
    if constexpr (!std::is_void_v<R>) text += " -> " + DocTypeName<R>(L);
    return text;
  }
};

}  // namespace lua::detail

namespace lua::detail {

// A constant's value as Lua code writes it: numbers, booleans and strings; "" for other values.
std::string DocNumberText(double value);
std::string DocStringText(std::string_view text);

template <class V>
std::string DocValueText(const V& value) {
  using D = std::remove_cvref_t<V>;
  if constexpr (std::is_same_v<D, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<D>) {
    return DocNumberText(static_cast<double>(value));
  } else if constexpr (std::is_enum_v<D>) {
    return DocNumberText(static_cast<double>(static_cast<std::underlying_type_t<D>>(value)));
  } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
    return DocStringText(std::string_view(value));
  } else {
    return "";
  }
}

template <class V>
std::string DocConstantType(lua_State* L) {
  using D = std::remove_cvref_t<std::decay_t<V>>;
  if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    return "string";
  } else {
    return DocTypeName<D>(L);
  }
}

}  // namespace lua::detail
