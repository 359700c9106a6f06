/*
 * Turns a call from Lua into a call of one of several C++ functions. The closure made by
 * PushDispatcher carries the set; Dispatch takes it back and hands over to Call, which picks an
 * overload by argument count and, if several fit, by type. A failure comes back as a negative
 * result with a CallError, and Dispatch raises it once the inner frames and their C++ objects are
 * gone.
 */
#include "lua/overload.h"

#include <exception>

#include "lua/class_registry.h"

namespace lua::detail {

std::string OverloadSet::QualifiedName() const {
  return m_class != nullptr ? m_class->qualifiedName + "." + m_name : m_name;
}

std::string OverloadSet::OwnerName() const { return m_class != nullptr ? m_class->qualifiedName : "object"; }

int OverloadSet::Dispatch(lua_State* L) {
  // Nothing here needs destroying: Lua may raise out of this frame.
  auto* set = static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  CallError error;
  const int results = set->Call(L, error);
  // Zero is a success without results; only a negative count means an error.
  if (results >= 0) return results;
  return RaiseCallError(L, error);
}

// A light userdata keeps nothing alive, so the set must outlive every closure pushed here.
void OverloadSet::PushDispatcher(lua_State* L) {
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, &OverloadSet::Dispatch, 1);  // [.. dispatcher]
}

int OverloadSet::Call(lua_State* L, CallError& error) {
  const int nargs = lua_gettop(L);
  // Properties are reached through __index/__newindex, one C level further from the script.
  const int level = m_kind == MemberKind::Method ? 1 : 2;
  try {
    // With overloads taking 1 to 2 and 2 to 3 arguments, a call with 1 fits only the first and is
    // invoked without Check; a call with 2 fits both, and the loop below decides by type.
    Overload* first = nullptr;
    int fitting = 0;
    for (const auto& overload : m_overloads) {
      if (nargs >= overload->minArgs && nargs <= overload->maxArgs) {
        if (first == nullptr) first = overload.get();
        ++fitting;
      }
    }
    if (fitting == 1) return first->Invoke(L, *this, error);
    if (fitting == 0) {
      // A lone overload called with too few arguments reports the first missing one, as Lua's
      // own functions do ("got no value").
      if (m_overloads.size() == 1 && nargs < m_overloads.front()->minArgs) {
        return m_overloads.front()->Invoke(L, *this, error);
      }
      return InvalidArguments(L, error);
    }
    // The order of Add matters: an earlier overload that accepts the types hides a later one.
    for (const auto& overload : m_overloads) {
      if (nargs >= overload->minArgs && nargs <= overload->maxArgs && overload->Check(L)) {
        return overload->Invoke(L, *this, error);
      }
    }
    return InvalidArguments(L, error);
  } catch (const std::exception& e) {
    // Only C++ exceptions: Lua's own errors unwind as foreign exceptions and must pass.
    lua_settop(L, nargs);
    return MessageError(L, error, QualifiedName() + ": " + e.what(), level);
  }
}

int OverloadSet::DestroyedSelf(lua_State* L, CallError& error) const {
  switch (m_kind) {
    case MemberKind::Getter:
      return MessageError(L, error, "attempt to read property '" + m_name + "' of a destroyed " + OwnerName(), 2);
    case MemberKind::Setter:
      return MessageError(L, error, "attempt to set property '" + m_name + "' of a destroyed " + OwnerName(), 2);
    case MemberKind::Method:
      break;
  }
  return MessageError(L, error, "attempt to call '" + m_name + "' on a destroyed " + OwnerName(), 1);
}

// A method's error names the argument by its index; a property access has no argument list in the
// script, so it gets a full message instead.
int OverloadSet::BadArgument(lua_State* L, CallError& error, int idx, const std::string& expected) const {
  if (m_kind == MemberKind::Method) {
    ArgumentTypeError(L, error, idx, expected);
    error.name = m_name.c_str();
    return -1;
  }
  const std::string got = TypeNameForMessage(L, idx);
  const char* what = m_kind == MemberKind::Setter ? "bad value for property '" : "bad object for property '";
  return MessageError(L, error, what + QualifiedName() + "' (" + expected + " expected, got " + got + ")", 2);
}

int OverloadSet::InvalidArguments(lua_State* L, CallError& error) const {
  std::string message = "invalid arguments to method: " + QualifiedName();
  if (DetailedErrors()) {
    message += "\n  tried:";
    for (const auto& overload : m_overloads) {
      // An instance method reads "Owner:name(...)", a static one "Owner.name(...)".
      const std::string owner = m_class != nullptr ? m_class->qualifiedName + (overload->HasSelf() ? ":" : ".") : "";
      message += "\n    " + owner + m_name + overload->Signature(L);
    }
    message += "\n  received: (";
    // The whole stack counts as received arguments, so nothing extra may be left on it before this
    // point.
    const int nargs = lua_gettop(L);
    for (int i = 1; i <= nargs; ++i) {
      if (i > 1) message += ", ";
      message += TypeNameForMessage(L, i);
    }
    message += ")";
  }
  return MessageError(L, error, message, m_kind == MemberKind::Method ? 1 : 2);
}

}  // namespace lua::detail
