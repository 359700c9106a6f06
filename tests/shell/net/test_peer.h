#pragma once
// A real game-server peer for the tests: a loopback TCP listener with blocking sockets that the
// test drives step by step (accept, send bytes in chosen pieces, read what the client sent,
// close mid-frame). Every wait has a time-out so a fault fails the test instead of hanging it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zvtest {

class TestPeer {
 public:
  // Listens on 127.0.0.1 (or ::1) on a free port. A small backlog lets a test fill the queue so
  // that further connects are never answered.
  explicit TestPeer(bool ipv6 = false, int backlog = 16) : m_ipv6(ipv6) {
    m_listen = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) throw std::runtime_error("socket");
    int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (ipv6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_loopback;
      if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind ::1");
      socklen_t size = sizeof address;
      ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
      m_port = ntohs(address.sin6_port);
    } else {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind");
      socklen_t size = sizeof address;
      ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
      m_port = ntohs(address.sin_port);
    }
    if (::listen(m_listen, backlog) != 0) throw std::runtime_error("listen");
  }
  ~TestPeer() {
    CloseConnection();
    for (int fd : m_fillers) ::close(fd);
    ::close(m_listen);
  }
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  int port() const { return m_port; }
  std::string host() const { return m_ipv6 ? "::1" : "127.0.0.1"; }

  // Takes the next connection; false when none comes within `timeout`.
  bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    if (!Wait(m_listen, POLLIN, timeout)) return false;
    CloseConnection();
    m_connection = ::accept(m_listen, nullptr, nullptr);
    if (m_connection < 0) return false;
    int yes = 1;
    ::setsockopt(m_connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return true;
  }
  // Whether a further connection is waiting to be accepted.
  bool HasPendingConnection() { return Wait(m_listen, POLLIN, std::chrono::milliseconds(0)); }

  // Connects plain sockets to our own listener without accepting them, so its queue is full
  // and the kernel leaves the next connect unanswered.
  void FillBacklog(int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(m_port));
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      m_fillers.push_back(fd);
    }
    // Let the handshakes of the fillers finish before the client under test connects.
    for (int fd : m_fillers) Wait(fd, POLLOUT, std::chrono::milliseconds(500));
  }

  void Send(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(m_connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("peer send failed");
      sent += static_cast<size_t>(n);
    }
  }

  // Exactly `count` bytes, or what arrived before the time-out or the client's close.
  std::vector<uint8_t> Read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::vector<uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Wait(m_connection, POLLIN, left)) break;
      uint8_t chunk[4096];
      const ssize_t n = ::recv(m_connection, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
      if (n <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }

  // Whether the client has closed its side (the next read sees the end) within `timeout`.
  bool SeesClose(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Wait(m_connection, POLLIN, left)) return false;
      uint8_t chunk[256];
      const ssize_t n = ::recv(m_connection, chunk, sizeof chunk, 0);
      if (n <= 0) return true;
    }
  }

  // Whether nothing (not a byte) arrives within `timeout`.
  bool Silent(std::chrono::milliseconds timeout) { return !Wait(m_connection, POLLIN, timeout); }

  void CloseConnection() {
    if (m_connection >= 0) ::close(m_connection);
    m_connection = -1;
  }

 private:
  static bool Wait(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd entry{fd, events, 0};
    return ::poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
  }

  bool m_ipv6;
  int m_listen = -1;
  int m_connection = -1;
  int m_port = 0;
  std::vector<int> m_fillers;
};

// The frame of `payload`: 2-byte big-endian length, then the bytes.
inline std::vector<uint8_t> Framed(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame{static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace zvtest
