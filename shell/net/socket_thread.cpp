#include "net/socket_thread.h"

#include <exception>
#include <string>

#include "engine/core/log.h"

namespace ZvFramework {

SocketThread::SocketThread() = default;

SocketThread::~SocketThread() { Stop(); }

void SocketThread::Start() {
  if (m_thread.joinable()) return;
  m_context.restart();
  m_work.emplace(asio::make_work_guard(m_context));
  m_thread = std::thread([this] {
    // Completion handlers catch their own errors; this only keeps the thread alive if one slips.
    for (;;) {
      try {
        m_context.run();
        return;
      } catch (const std::exception& error) {
        engine::Log::Error(std::string("SocketThread handler ex = ") + error.what());
      }
    }
  });
}

void SocketThread::Stop() {
  if (!m_thread.joinable()) return;
  m_work.reset();
  m_context.stop();
  m_thread.join();
}

}  // namespace ZvFramework
