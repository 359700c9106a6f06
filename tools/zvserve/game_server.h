#pragma once
// The demo game server: framed TCP on loopback (2-byte big-endian length, then the payload),
// optionally DES per frame, answering the small set of demo messages README.md lists (echo,
// login, server push, close on request). Its own Asio thread serves every connection.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game_config.h"

namespace zvserve {

class GameServer {
 public:
  // Message ids, the first 4 bytes (int32, little-endian) of every payload.
  static constexpr int32_t ERROR_REPLY = 0;
  static constexpr int32_t ECHO = 1;
  static constexpr int32_t LOGIN = 2;
  static constexpr int32_t PUSH = 3;
  static constexpr int32_t BYE = 4;

  GameServer(std::string host, GameConfig config);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds and starts serving; throws ConfigError when the address cannot be bound.
  void Start();
  // Closes every connection and joins the serving thread. Called again it does nothing.
  void Stop();

  int Port() const { return m_port; }
  const GameConfig& Config() const { return m_config; }
  // Connections accepted and logins answered so far (for tests and the console).
  int Connections() const { return m_connections; }
  int Logins() const { return m_logins; }

 private:
  struct Impl;
  class Session;

  std::string m_host;
  GameConfig m_config;
  std::unique_ptr<Impl> m_impl;
  std::thread m_thread;
  int m_port = 0;
  std::atomic<int> m_connections{0};
  std::atomic<int> m_logins{0};
};

}  // namespace zvserve
