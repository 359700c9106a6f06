#pragma once
// A server as a child process for the end-to-end suites: zvserve (its base address is read from
// its "listening on" line) or any program that listens on a port chosen by the test. Stopped
// with SIGTERM when the object goes away.

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zvtest {

class ServerProcess {
 public:
  // Starts `program` with `arguments`; when `marker` is not empty, reads the child's standard
  // output up to the line that begins with it and keeps the rest of that line in `baseUrl`.
  ServerProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& marker) {
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<std::string> copy = arguments;
      std::string exe = program;
      std::vector<char*> argv{exe.data()};
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    m_out = fdopen(out[0], "r");
    if (marker.empty()) return;
    std::array<char, 512> line{};
    while (m_out != nullptr && std::fgets(line.data(), line.size(), m_out) != nullptr) {
      std::string text(line.data());
      if (text.rfind(marker, 0) == 0) {
        baseUrl = text.substr(marker.size());
        while (!baseUrl.empty() && (baseUrl.back() == '\n' || baseUrl.back() == '\r')) baseUrl.pop_back();
        break;
      }
    }
  }
  ~ServerProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    if (m_out != nullptr) std::fclose(m_out);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

  // How many requests of zvserve's journal (GET /zvserve/requests) have a path `match` accepts;
  // -1 when the journal cannot be read.
  int CountRequests(const std::function<bool(const std::string& path)>& match) const {
    FILE* pipe = popen(("curl -s -f " + baseUrl + "/zvserve/requests").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string body;
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) body.append(chunk.data(), n);
    if (pclose(pipe) != 0) return -1;
    const auto journal = nlohmann::json::parse(body, nullptr, false);
    if (!journal.is_array()) return -1;
    int count = 0;
    for (const auto& entry : journal) count += match(entry.value("path", std::string())) ? 1 : 0;
    return count;
  }

  std::string baseUrl;

 private:
  pid_t m_pid = -1;
  FILE* m_out = nullptr;
};

// A loopback port that was free a moment ago.
inline int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// Waits (up to `limit`) until something accepts connections on the loopback port.
inline bool WaitForPort(int port, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace zvtest
