#pragma once
// Internal: one Lua-callable name of a class and the C++ functions behind it.
//
// Resolution: the overloads whose parameter count fits the number of Lua arguments are the
// candidates (trailing std::optional parameters may be left out). One candidate is called
// directly, so a wrong argument gets Lua's "bad argument" message naming it; among several the
// first whose parameters all accept the Lua types wins. When none fits the call raises
// "invalid arguments to method: " + the qualified name, followed (when detailed errors are on)
// by the signatures tried and the Lua types received.
//
// Properties use the same machinery: a getter is a set with one overload taking the object
// (nothing for a static property), a setter one taking the object and the value.

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua/error.h"

namespace lua::detail {

struct ClassInfo;
class OverloadSet;

class Overload {
 public:
  virtual ~Overload() = default;
  // Whether every parameter accepts the Lua value at its position (1..top).
  virtual bool Check(lua_State* L) const = 0;
  // Reads the arguments, calls, pushes the results. Returns the result count, or -1 with
  // `error` set and its text on the stack. Never raises.
  virtual int Invoke(lua_State* L, const OverloadSet& set, CallError& error) = 0;
  // "(number, string)"; instance methods show the object as ":" after the name.
  virtual std::string Signature(lua_State* L) const = 0;
  virtual bool HasSelf() const = 0;
  // For the API reference: the Lua types of the parameters (the object left out) and of the
  // results ("" when there are none), derived from the C++ signature when asked.
  virtual std::vector<std::string> ParamTypes(lua_State* L) const = 0;
  virtual std::string ResultType(lua_State* L) const = 0;

  int minArgs = 0;  // Lua arguments, the object included
  int maxArgs = 0;
};

enum class MemberKind { Method, Getter, Setter };

// What a set is as the API reference lists it; set at registration, read only by the reference.
enum class DocKind : unsigned char { Method, Property, StaticProperty, Field, Operator };

class OverloadSet {
 public:
  // `cls` may be null for a function that belongs to no class.
  OverloadSet(const ClassInfo* cls, std::string name, MemberKind kind, DocKind doc = DocKind::Method)
      : m_class(cls), m_name(std::move(name)), m_kind(kind), m_doc(doc) {}

  void Add(std::unique_ptr<Overload> overload) { m_overloads.push_back(std::move(overload)); }
  // "ZvGame.ZvDebug.Log"; the bare name for a set of no class (a C++ function given to Lua).
  std::string QualifiedName() const;
  std::string OwnerName() const;

  const std::string& name() const { return m_name; }
  MemberKind kind() const { return m_kind; }
  DocKind doc() const { return m_doc; }
  const std::vector<std::unique_ptr<Overload>>& overloads() const { return m_overloads; }

  // The lua_CFunction of every set; upvalue 1 is the set.
  static int Dispatch(lua_State* L);
  void PushDispatcher(lua_State* L);

  // Picks and runs an overload; never raises (see Overload::Invoke).
  int Call(lua_State* L, CallError& error);

  // Errors for the overloads to report.
  int DestroyedSelf(lua_State* L, CallError& error) const;
  int BadArgument(lua_State* L, CallError& error, int idx, const std::string& expected) const;

 private:
  int InvalidArguments(lua_State* L, CallError& error) const;

  const ClassInfo* m_class;
  std::string m_name;
  MemberKind m_kind;
  DocKind m_doc;
  std::vector<std::unique_ptr<Overload>> m_overloads;
};

}  // namespace lua::detail
