#pragma once
// The one thread that runs the game sockets' work: every socket operation (connect, read, write,
// close) and its completion. The clients post to it from the main thread; it owns their
// sockets. It starts with the first connect and is joined by Stop (the network manager stops
// it when it is destroyed, so no thread outlives the shell).

#include <optional>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace ZvFramework {

class SocketThread {
 public:
  SocketThread();
  ~SocketThread();
  SocketThread(const SocketThread&) = delete;
  SocketThread& operator=(const SocketThread&) = delete;

  asio::io_context& context() { return m_context; }
  // Runs the context on a new thread unless it runs already.
  void Start();
  // Lets running handlers finish, stops the context and joins the thread. Handlers not yet run
  // are destroyed with the context (their clients are closed before).
  void Stop();
  // Whether the thread runs; only the main thread starts and stops it.
  bool IsRunning() const { return m_thread.joinable(); }
  bool IsRunningThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

 private:
  asio::io_context m_context;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
  std::thread m_thread;
};

}  // namespace ZvFramework
