#pragma once
// The local servers on one HTTP port: the maintenance service, the update service, the CDN, the
// telemetry server and the control endpoint for tests. Run in-process by the tests and by the
// zvserve tool.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "cdn_files.h"
#include "cdn_service.h"
#include "game_server.h"
#include "live_config.h"
#include "request_journal.h"
#include "serve_config.h"
#include "stop_signal.h"
#include "telemetry_log.h"

namespace zvserve {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::optional<std::filesystem::path> cdnDir;
  // The keys file's DesKey; without it the update service answers 503 (it cannot encipher).
  std::optional<std::string> desKey;
  std::filesystem::path telemetryLog;
  ServeConfig config;
};

class LocalServer {
 public:
  // Checks the options (the CDN folder, the key, the telemetry log) and throws ConfigError when
  // one does not fit; nothing listens yet.
  explicit LocalServer(ServerOptions options);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Binds, opens the telemetry log (creating its folder), and starts serving on a thread of its
  // own; connections are accepted from the moment it returns. Throws ConfigError when the address
  // cannot be bound (also when another server holds the port) or the log cannot be opened.
  void Start();
  // Ends configured waits, closes the listening socket and waits for the serving thread.
  // Called again, or without Start, it does nothing.
  void Stop();

  int Port() const { return m_port; }
  // The game server, when the config has a "game" section; null otherwise.
  GameServer* Game() const { return m_game.get(); }
  // "http://127.0.0.1:PORT"; a wildcard host is given as the loopback address.
  std::string BaseUrl() const;
  // The lines printed at start: the listening address, then one per service.
  std::vector<std::string> Banner() const;

  void SetConfig(ServeConfig config);
  std::shared_ptr<const LiveConfig> Live() const;
  const RequestJournal& Journal() const { return m_journal; }
  // Body bytes the CDN has sent (all answers; answers to ranged requests).
  CdnService::BytesSent CdnBytesSent() const { return m_cdn.Sent(); }

 private:
  void Route();
  // Waits the configured delay of a service; false when the server stops meanwhile.
  bool Delay(int delayMs);

  ServerOptions m_options;
  std::optional<CdnFiles> m_files;
  std::unique_ptr<TelemetryLog> m_telemetry;
  StopSignal m_stop;
  CdnService m_cdn;
  RequestJournal m_journal;

  mutable std::mutex m_configMutex;
  std::shared_ptr<const LiveConfig> m_live;

  std::unique_ptr<GameServer> m_game;
  httplib::Server m_http;
  std::thread m_thread;
  int m_port = 0;
  int m_listenSocket = -1;
  std::atomic<bool> m_listenEnded{false};
  bool m_started = false;
};

}  // namespace zvserve
