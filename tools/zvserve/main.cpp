// zvserve: the local servers for development and tests (maintenance, update, CDN, telemetry and
// a control endpoint) on one loopback HTTP port, and the framed TCP game server when its config
// has a "game" section, until SIGINT or SIGTERM.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <pthread.h>
#include <signal.h>

#include "config_error.h"
#include "crypto/cipher_keys.h"
#include "local_server.h"
#include "tool_cli.h"

namespace {

int Refuse(const std::string& reason) {
  std::fprintf(stderr, "zvserve: %s\n", reason.c_str());
  return zvtools::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"zvserve: local maintenance, update, CDN, telemetry and game servers for development and tests"};
  std::optional<std::string> configFile;
  std::string host = "127.0.0.1";
  int port = 0;
  std::optional<std::string> cdnDir;
  std::optional<std::string> keysFile;
  std::optional<std::string> telemetryLog;
  std::string stateDir = "zvserve-state";
  cli.add_option("--config", configFile, "JSON config of the replies and faults (see README.md)");
  cli.add_option("--host", host, "address to listen on")->capture_default_str();
  cli.add_option("--port", port, "port to listen on; 0 picks a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  cli.add_option("--cdn", cdnDir, "folder served under /cdn/");
  cli.add_option("--keys", keysFile, "keys file whose DesKey enciphers the update service's addresses");
  cli.add_option("--telemetry-log", telemetryLog,
                 "file the telemetry reports are appended to (default <state-dir>/telemetry.jsonl)");
  cli.add_option("--state-dir", stateDir, "folder for the server's own files (made when the server starts)")
      ->capture_default_str();
  zvtools::AddVersionFlag(cli, "zvserve");
  if (const auto code = zvtools::ParseCommandLine(cli, argc, argv, "zvserve")) return *code;

  zvserve::ServerOptions options;
  try {
    options.host = host;
    options.port = port;
    if (configFile) options.config = zvserve::ServeConfig::LoadFile(*configFile);
    if (cdnDir) options.cdnDir = *cdnDir;
    if (keysFile) options.desKey = ZvFramework::CipherKeys::LoadFile(*keysFile).DesKey;
    // The state folder is made by Start(), with the telemetry log, once the port is bound.
    options.telemetryLog =
        telemetryLog ? std::filesystem::path(*telemetryLog) : std::filesystem::path(stateDir) / "telemetry.jsonl";
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }

  // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread starts, so the
  // serving threads inherit the mask and never receive them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    zvserve::LocalServer server(std::move(options));
    server.Start();
    for (const std::string& line : server.Banner()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
  std::printf("zvserve: stopped\n");
  std::fflush(stdout);
  return 0;
}
