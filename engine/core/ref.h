#pragma once
// Ref<T>: a weak handle to an engine object. It reads as null once the object is destroyed, so
// holders never touch freed memory. Main thread only: the liveness flag is not synchronised.

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : m_control(object != nullptr ? object->controlBlock() : nullptr) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : m_control(other.controlBlock()) {}

  T* Get() const {
    static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs an engine object type");
    return m_control && m_control->alive ? static_cast<T*>(m_control->ptr) : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }

  void Reset() { m_control.reset(); }
  const std::shared_ptr<ObjectControlBlock>& controlBlock() const { return m_control; }

  friend bool operator==(const Ref& ref, std::nullptr_t) { return ref.Get() == nullptr; }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    return static_cast<const Object*>(a.Get()) == static_cast<const Object*>(b.Get());
  }

 private:
  std::shared_ptr<ObjectControlBlock> m_control;
};

}  // namespace engine
