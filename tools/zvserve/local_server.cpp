#include "local_server.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

#include <sys/socket.h>

#include "config_error.h"
#include "crypto/des_encrypt.h"
#include "maintenance_service.h"
#include "request_fields.h"
#include "telemetry_service.h"
#include "update_service.h"

namespace zvserve {

namespace {

using httplib::Request;
using httplib::Response;

// More workers than the library's default, so a few stalled downloads in a test do not starve
// the other requests.
constexpr std::size_t WORKERS = 16;

// Idle keep-alive connections hold a worker until this runs out, and stopping waits for them.
constexpr time_t KEEP_ALIVE_SECONDS = 2;
// Requests per connection: a downloader fetching many ranges reuses its connection as with a
// real CDN.
constexpr std::size_t KEEP_ALIVE_REQUESTS = 100;

// The library listens with a backlog of 5; a client that opens more connections at once (the
// downloader does) would see the rest wait a second for a SYN retry.
constexpr int LISTEN_BACKLOG = 128;

std::optional<CdnFiles> OpenFiles(const ServerOptions& options) {
  if (!options.cdnDir) return std::nullopt;
  return CdnFiles(*options.cdnDir);
}

void Send(Response& response, const ServiceReply& reply) {
  response.status = reply.status;
  response.set_content(reply.body, reply.contentType);
}

void SendText(Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text + "\n", "text/plain");
}

bool IsLoopback(const std::string& address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

// The config as the control endpoint shows it: the game server's DES key is a secret and is
// replaced by a mark that says one is set.
nlohmann::json WithoutSecrets(nlohmann::json config) {
  if (config.is_object() && config.contains("game") && config["game"].is_object() && config["game"].contains("des_key"))
    config["game"]["des_key"] = "(set)";
  return config;
}

// The library leaves the body of a GET unread on the connection, where it would be taken for
// the next request. Such a request is refused with a message that says where the fields go.
bool HasBody(const Request& request) {
  if (request.has_header("Transfer-Encoding")) return true;
  const std::string length = request.get_header_value("Content-Length");
  return !length.empty() && length != "0";
}

}  // namespace

LocalServer::LocalServer(ServerOptions options)
    : m_options(std::move(options)),
      m_files(OpenFiles(m_options)),
      m_cdn(m_files ? &*m_files : nullptr, m_stop),
      m_live(std::make_shared<LiveConfig>(m_options.config)) {
  if (m_options.desKey) {
    try {
      ZvFramework::DESEncrypt::encryptWithKeyIV("", *m_options.desKey, *m_options.desKey);
    } catch (const std::exception&) {
      throw ConfigError("keys file: DesKey must be 8 ASCII characters");
    }
  }
  if (m_options.telemetryLog.empty()) throw ConfigError("no telemetry log file given");
  m_http.new_task_queue = [] { return new httplib::ThreadPool(WORKERS); };
  m_http.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
  m_http.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
  // Small answers go out at once instead of waiting for the peer's delayed acknowledgement.
  m_http.set_tcp_nodelay(true);
  // Only SO_REUSEADDR (a restart may bind over connections in TIME_WAIT): the library's default
  // adds SO_REUSEPORT, with which a second server binds the same port and takes half the requests.
  m_http.set_socket_options([this](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    m_listenSocket = sock;
  });
  Route();
}

LocalServer::~LocalServer() { Stop(); }

void LocalServer::Start() {
  if (m_started) return;
  if (m_options.port == 0) {
    m_port = m_http.bind_to_any_port(m_options.host);
    if (m_port < 0) m_port = 0;
  } else if (m_http.bind_to_port(m_options.host, m_options.port)) {
    m_port = m_options.port;
  }
  if (m_port <= 0) {
    const int error = errno;
    throw ConfigError("cannot listen on " + m_options.host + ":" + std::to_string(m_options.port) + ": " +
                      std::strerror(error));
  }
  // The telemetry log (and the folder it lies in) is made only once the port is ours.
  if (!m_telemetry) m_telemetry = std::make_unique<TelemetryLog>(m_options.telemetryLog);
  // Listening again on a listening socket only sets its backlog.
  if (m_listenSocket >= 0) ::listen(m_listenSocket, LISTEN_BACKLOG);
  if (m_options.config.game) {
    m_game = std::make_unique<GameServer>(m_options.host, *m_options.config.game);
    m_game->Start();
  }
  m_started = true;
  m_thread = std::thread([this] {
    m_http.listen_after_bind();
    m_listenEnded = true;
  });
  // The library's stop() does nothing until its serving loop has begun, so a Stop() right
  // after Start() would leave the loop running for ever: wait for the loop to begin.
  while (!m_http.is_running() && !m_listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LocalServer::Stop() {
  if (!m_started) return;
  m_started = false;
  m_stop.Raise();
  m_http.stop();
  if (m_thread.joinable()) m_thread.join();
  if (m_game) m_game->Stop();
}

std::string LocalServer::BaseUrl() const {
  std::string host = m_options.host;
  if (host.empty() || host == "0.0.0.0") host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(m_port);
}

std::vector<std::string> LocalServer::Banner() const {
  const std::string base = BaseUrl();
  std::vector<std::string> lines;
  lines.push_back("zvserve: listening on " + base);
  lines.push_back("zvserve: maintenance " + base + "/CheckStopServerUrl");
  lines.push_back("zvserve: update " + base + "/UpdateUrl" + (m_options.desKey ? "" : " (off: no keys file, --keys)"));
  lines.push_back("zvserve: cdn " + base + "/cdn" +
                  (m_files ? " (folder " + m_files->Root().string() + ")" : " (no folder, --cdn)"));
  lines.push_back("zvserve: telemetry " + base + " (log " + m_options.telemetryLog.string() + ")");
  lines.push_back("zvserve: control " + base + "/zvserve");
  if (m_game) {
    const GameConfig& game = m_game->Config();
    lines.push_back("zvserve: game tcp://" + base.substr(7, base.rfind(':') - 7) + ":" +
                    std::to_string(m_game->Port()) + (game.desKey ? " (DES frames" : " (clear frames") +
                    ", push every " + std::to_string(game.pushIntervalMs) + " ms)");
  }
  return lines;
}

void LocalServer::SetConfig(ServeConfig config) {
  auto live = std::make_shared<const LiveConfig>(std::move(config));
  std::lock_guard lock(m_configMutex);
  m_live = std::move(live);
}

std::shared_ptr<const LiveConfig> LocalServer::Live() const {
  std::lock_guard lock(m_configMutex);
  return m_live;
}

bool LocalServer::Delay(int delayMs) { return delayMs <= 0 || m_stop.WaitFor(std::chrono::milliseconds(delayMs)); }

void LocalServer::Route() {
  m_http.set_pre_routing_handler([](const Request& request, Response& response) {
    if ((request.method == "GET" || request.method == "HEAD") && HasBody(request)) {
      SendText(response, 400,
               "zvserve: a GET carries its form fields in the query string here; send them there, or POST them");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  m_http.set_exception_handler([](const Request&, Response& response, std::exception_ptr error) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      what = caught.what();
    } catch (...) {
    }
    SendText(response, 500, "zvserve: internal error: " + what);
  });

  const auto maintenance = [this](const Request& request, Response& response) {
    m_journal.Record("maintenance", request);
    const auto live = Live();
    const MaintenanceConfig& config = live->Config().maintenance;
    if (!Delay(config.delayMs)) return SendText(response, 503, "zvserve: stopping");
    Send(response, MaintenanceReply(config));
  };
  m_http.Get("/CheckStopServerUrl", maintenance);
  m_http.Post("/CheckStopServerUrl", maintenance);

  const auto update = [this](const Request& request, Response& response) {
    m_journal.Record("update", request);
    if (!m_options.desKey)
      return SendText(response, 503, "zvserve: the update service needs the keys file (--keys) to encipher addresses");
    const auto live = Live();
    const UpdateConfig& config = live->Config().update;
    if (!Delay(config.delayMs)) return SendText(response, 503, "zvserve: stopping");
    Send(response, UpdateReply(config, {*m_options.desKey, BaseUrl() + "/cdn", request.remote_addr}));
  };
  m_http.Get("/UpdateUrl", update);
  m_http.Post("/UpdateUrl", update);

  m_http.Get("/cdn/(.*)", [this](const Request& request, Response& response) {
    m_journal.Record("cdn", request);
    m_cdn.Handle(request, response, request.matches[1].str(), *Live());
  });

  for (const char* path : TELEMETRY_PATHS) {
    m_http.Post(path, [this](const Request& request, Response& response) {
      m_telemetry->Append(TelemetryRecord(request));
      const auto live = Live();
      const TelemetryConfig& config = live->Config().telemetry;
      if (!Delay(config.delayMs)) return SendText(response, 503, "zvserve: stopping");
      Send(response, TelemetryReply(config));
    });
  }

  m_http.Get("/zvserve/health", [](const Request&, Response& response) { response.set_content("ok", "text/plain"); });
  m_http.Get("/zvserve/config", [this](const Request& request, Response& response) {
    if (!IsLoopback(request.remote_addr))
      return SendText(response, 403, "zvserve: the config can only be read from this machine");
    response.set_content(DumpJson(WithoutSecrets(Live()->Config().source)), "application/json");
  });
  m_http.Post("/zvserve/config", [this](const Request& request, Response& response) {
    // The control endpoint rewrites what every service answers: only this machine may use it,
    // also when the server listens on a wider address.
    if (!IsLoopback(request.remote_addr))
      return SendText(response, 403, "zvserve: the config can only be replaced from this machine");
    try {
      SetConfig(ServeConfig::FromJson(request.body));
    } catch (const ConfigError& error) {
      return SendText(response, 400, std::string("zvserve: ") + error.what());
    }
    response.set_content(R"({"code":0})", "application/json");
  });
  m_http.Get("/zvserve/stats", [this](const Request&, Response& response) {
    const auto sent = m_cdn.Sent();
    response.set_content(DumpJson(nlohmann::json{{"cdn_bytes_sent", sent.all}, {"cdn_range_bytes_sent", sent.ranged}}),
                         "application/json");
  });
  m_http.Get("/zvserve/requests", [this](const Request&, Response& response) {
    response.set_content(DumpJson(m_journal.Entries()), "application/json");
  });
}

}  // namespace zvserve
