#pragma once
// Internal: a registry reference to a Lua value, tied to the generation of the Vm it came from.
// Once that Vm is closed or rebuilt the reference is inert: it pushes nothing and its
// destructor leaves the (gone) state alone. Main thread only.

#include <cstdint>
#include <memory>

#include <lua.hpp>

#include "lua/vm_core.h"

namespace lua::detail {

class Reference {
 public:
  // References the value at `idx` of `L` (any thread of a Vm's state); null for nil or for a
  // state no Vm made.
  static std::shared_ptr<const Reference> Create(lua_State* L, int idx);

  Reference(std::shared_ptr<VmCore> core, std::uint64_t generation, int ref)
      : m_core(std::move(core)), m_generation(generation), m_ref(ref) {}
  ~Reference();
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool IsValid() const { return m_core && m_core->IsCurrent(m_generation); }
  VmCore* core() const { return m_core.get(); }
  // Pushes the value onto the main thread of its state and returns that thread; null (nothing
  // pushed) when inert.
  lua_State* Push() const;
  // Pushes the value onto `L`, a thread of the same state; pushes nil and returns false when
  // inert or when `L` belongs to another state.
  bool PushOnto(lua_State* L) const;

 private:
  std::shared_ptr<VmCore> m_core;
  std::uint64_t m_generation;
  int m_ref;
};

}  // namespace lua::detail
