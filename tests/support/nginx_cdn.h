#pragma once
// nginx serving a CDN tree under /cdn/ on a free loopback port, for the suites that check that any
// static server with byte ranges serves what zvpack publishes. `url` stays empty when nginx is not
// installed or did not come up (the error log says why).

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace zvtest {

class NginxCdn {
 public:
  static constexpr const char* kProgram = "/usr/sbin/nginx";

  // `prefix` is nginx's own folder (config, logs, temporary files); `root` is served as /cdn/.
  NginxCdn(const std::filesystem::path& prefix, const std::filesystem::path& root) : m_prefix(prefix) {
    if (!std::filesystem::exists(kProgram)) return;
    const int port = FreePort();
    std::filesystem::create_directories(prefix / "logs");
    std::string config = R"(worker_processes 1;
error_log @P@/logs/error.log;
pid @P@/nginx.pid;
events { worker_connections 64; }
http {
  access_log @P@/logs/access.log;
  client_body_temp_path @P@/body;
  proxy_temp_path @P@/proxy;
  fastcgi_temp_path @P@/fastcgi;
  uwsgi_temp_path @P@/uwsgi;
  scgi_temp_path @P@/scgi;
  server {
    listen 127.0.0.1:@PORT@;
    location /cdn/ { alias @CDN@/; }
  }
}
)";
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@P@", prefix.string()},
                                      {"@PORT@", std::to_string(port)},
                                      {"@CDN@", root.string()}})
      for (std::size_t at = 0; (at = config.find(mark, at)) != std::string::npos; at += value.size())
        config.replace(at, mark.size(), value);
    WriteFile(prefix / "nginx.conf", config);
    m_server = std::make_unique<ServerProcess>(
        kProgram,
        std::vector<std::string>{"-p", prefix.string(), "-c", (prefix / "nginx.conf").string(), "-g", "daemon off;"},
        "");
    if (WaitForPort(port)) url = "http://127.0.0.1:" + std::to_string(port) + "/cdn";
  }

  static bool Installed() { return std::filesystem::exists(kProgram); }
  std::string ErrorLog() const { return ReadFile(m_prefix / "logs/error.log"); }
  std::string AccessLog() const { return ReadFile(m_prefix / "logs/access.log"); }

  std::string url;  // "http://127.0.0.1:PORT/cdn", empty when not serving

 private:
  std::filesystem::path m_prefix;
  std::unique_ptr<ServerProcess> m_server;
};

}  // namespace zvtest
