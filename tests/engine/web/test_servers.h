#pragma once
// Local servers for the web tests, all on 127.0.0.1 with a port the system picks:
//  - LocalHttpServer: a real HTTP (or HTTPS) server with the routes below; it records every
//    request it handled so tests can check what arrived.
//  - FaultServer: a raw socket server that misbehaves on purpose (silence, reset, short body).
//  - BlackholePort: a port whose connects never complete (its accept queue is full).
// And the pump: steps the frame loop until a condition holds or a wall-clock bound passes.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/test_support.h"

namespace webtest {

// Steps frames of 1/30 s until `done` holds, at most `seconds` of wall-clock time.
bool PumpUntil(const std::function<bool()>& done, double seconds = 5.0);

// The deterministic body of "/blob" and "/paced" (byte i of the pattern).
std::vector<std::uint8_t> Pattern(std::size_t size);

constexpr std::size_t kBlobSize = 1048576 + 13;  // not a multiple of any fragment size used
constexpr std::size_t kPacedSize = 262144;
constexpr std::size_t kPacedFirstPart = 65536;  // sent before the gate opens

// What the server saw of one request.
struct SeenRequest {
  std::string method;
  std::string path;
  std::string contentType;
  std::string body;
  bool multipart = false;
  std::multimap<std::string, std::string> params;  // query and URL-encoded body fields
  struct Part {
    std::string content;
    std::string fileName;
    std::string contentType;
  };
  std::map<std::string, Part> parts;  // multipart fields
  std::map<std::string, std::string> headers;
};

// A key pair and a self-signed certificate for the given subject alternative name
// ("IP:127.0.0.1", "DNS:elsewhere.invalid"), written as PEM files into `dir`.
struct TestCertificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
};
TestCertificate MakeCertificate(const std::filesystem::path& dir, const std::string& name,
                                const std::string& subjectAltName);

// Routes:
//   GET  /text           "hello from the server", header "X-Served-By: test-server"
//   GET  /blob           Pattern(kBlobSize); ranges answered with 206
//   GET  /paced          Pattern(kPacedSize); the first kPacedFirstPart bytes at once, the
//                        rest after OpenGate()
//   GET  /missing        404 "no such file";  GET /broken  500 "server fault"
//   GET  /redirect       302 to /text;        GET /redirect-file?to=URL  302 to URL
//   GET/POST /echo       200 "ok", the request recorded
class LocalHttpServer {
 public:
  LocalHttpServer();                                             // HTTP
  explicit LocalHttpServer(const TestCertificate& certificate);  // HTTPS
  ~LocalHttpServer();

  int port() const { return m_port; }
  std::string Url(const std::string& path) const;
  void OpenGate();
  std::vector<SeenRequest> seen() const;
  int Count(const std::string& path) const;

 private:
  void Start();
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  int m_port = 0;
  bool m_tls = false;
};

class FaultServer {
 public:
  enum class Mode {
    Silent,        // reads the request, never answers, keeps the connection open
    ResetMidBody,  // 200 with Content-Length 1000, 300 bytes, then a reset after Release()
    CloseEarly,    // 200 with Content-Length 1000, 300 bytes, then a normal close
    HoldMidBody,   // 200 with Content-Length 1000, 300 bytes, then waits for the client
  };
  static constexpr std::size_t kAnnounced = 1000;
  static constexpr std::size_t kSent = 300;

  explicit FaultServer(Mode mode);
  ~FaultServer();

  int port() const { return m_port; }
  std::string Url() const;
  // ResetMidBody: the reset goes out now.
  void Release();
  // The client closed its side of a held connection (HoldMidBody, Silent).
  bool clientClosed() const { return m_clientClosed.load(); }
  int accepted() const { return m_accepted.load(); }

 private:
  void Run();
  void Serve(int fd);
  Mode m_mode;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_released{false};
  std::atomic<bool> m_clientClosed{false};
  std::atomic<int> m_accepted{0};
  std::vector<int> m_open;
  std::thread m_thread;
};

class BlackholePort {
 public:
  BlackholePort();
  ~BlackholePort();
  int port() const { return m_port; }
  std::string Url() const;

 private:
  int m_listen = -1;
  int m_port = 0;
  std::vector<int> m_fillers;
};

// A port nothing listens on (bound, then closed at once).
int ClosedPort();

}  // namespace webtest
