#pragma once
// Event<Args...>: a small multicast list of listeners. Invoke calls the listeners present when it
// starts, in the order they were added; listeners may add or remove listeners meanwhile (an
// added one runs from the next Invoke, a removed one may still get the current call).
// Not synchronised: use it from one thread (normally the main thread).

#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  int Add(Listener listener) {
    if (!listener) return 0;
    int id = m_nextId++;
    m_listeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
  }

  bool Remove(int id) {
    return std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; }) > 0;
  }

  void Invoke(Args... args) const {
    auto copy = m_listeners;
    for (const auto& entry : copy) (*entry.listener)(args...);
  }

  void Clear() { m_listeners.clear(); }
  int Count() const { return static_cast<int>(m_listeners.size()); }

 private:
  struct Entry {
    int id;
    std::shared_ptr<Listener> listener;
  };
  std::vector<Entry> m_listeners;
  int m_nextId = 1;
};

}  // namespace engine
