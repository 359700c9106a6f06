#include "test_servers.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/runtime/player.h"

namespace webtest {

// Each round steps the engine by a fixed 1/30 s of game time, while the limit is measured in real
// time, so the number of frames run varies.
bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    // Asks once more, since the condition may have come true after the loop looked at it.
    if (std::chrono::steady_clock::now() > deadline) return done();
    engine::Player::Instance().StepFrame(1.0 / 30);
    // Leave the core to the network and server threads between frames.
    std::this_thread::yield();
  }
  return true;
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // i * 31 alone would repeat every 256 bytes; i / 251 breaks that up. Byte 0 is 0, but byte 256
  // is (7936 + 1) & 0xFF = 1, so a lost, doubled or swapped block shows in a comparison.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 251) & 0xFF);
  return bytes;
}

// ---- certificates ----

TestCertificate MakeCertificate(const std::filesystem::path& dir, const std::string& name,
                                const std::string& subjectAltName) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) throw std::runtime_error("EVP_EC_gen failed");
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour ago until 24 hours from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zv web test"), -1, -1,
                             0);
  // Issuer and subject are the same, so the certificate is self-signed: it serves as the server's
  // certificate and as the CA that vouches for it.
  X509_set_issuer_name(cert, subject);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] :
       {std::pair{NID_subject_alt_name, subjectAltName.c_str()}, std::pair{NID_basic_constraints, "critical,CA:TRUE"},
        std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // The certificate stores its own copy, so the extension is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing has to come last, as the signature covers the names, dates, key and extensions set
  // above.
  X509_sign(cert, key, EVP_sha256());

  TestCertificate out{dir / (name + ".crt"), dir / (name + ".key")};
  FILE* c = std::fopen(out.certificate.c_str(), "wb");
  PEM_write_X509(c, cert);
  std::fclose(c);
  FILE* k = std::fopen(out.key.c_str(), "wb");
  // No cipher is given, so the key is written unencrypted and the server can load it without a
  // password.
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

// ---- the HTTP server ----

struct LocalHttpServer::Impl {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  // Guards `seen` and `gateOpen`, which handler threads and the test thread share. It is mutable
  // so that the const readers can lock it.
  mutable std::mutex lock;
  std::condition_variable gateChanged;
  bool gateOpen = false;
  std::vector<SeenRequest> seen;
  std::vector<std::uint8_t> blob = Pattern(kBlobSize);
  std::vector<std::uint8_t> paced = Pattern(kPacedSize);

  // Builds the entry without the lock and takes it only to append. Parts and headers are stored by
  // name, so the last of several with the same name wins.
  void Record(const httplib::Request& req) {
    SeenRequest r;
    r.method = req.method;
    r.path = req.path;
    r.contentType = req.get_header_value("Content-Type");
    r.body = req.body;
    r.multipart = req.is_multipart_form_data();
    for (const auto& [k, v] : req.params) r.params.emplace(k, v);
    for (const auto& [k, f] : req.files) r.parts[k] = {f.content, f.filename, f.content_type};
    for (const auto& [k, v] : req.headers) r.headers[k] = v;
    std::lock_guard guard(lock);
    seen.push_back(std::move(r));
  }
};

LocalHttpServer::LocalHttpServer() : m_impl(std::make_unique<Impl>()) {
  m_impl->server = std::make_unique<httplib::Server>();
  Start();
}

LocalHttpServer::LocalHttpServer(const TestCertificate& certificate) : m_impl(std::make_unique<Impl>()), m_tls(true) {
  m_impl->server = std::make_unique<httplib::SSLServer>(certificate.certificate.c_str(), certificate.key.c_str());
  Start();
}

// The handlers run on the server's threads and refer to Impl, which stays valid because the
// destructor stops the server and joins its thread first.
void LocalHttpServer::Start() {
  Impl& impl = *m_impl;
  httplib::Server& s = *impl.server;
  // One request per connection: the server closes each connection after its answer, so
  // stopping it never waits for idle keep-alive connections of the client.
  s.set_keep_alive_max_count(1);
  s.Get("/text", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    res.set_header("X-Served-By", "test-server");
    res.set_content("hello from the server", "text/plain");
  });
  s.Get("/blob", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    res.set_content(reinterpret_cast<const char*>(impl.blob.data()), impl.blob.size(), "application/octet-stream");
  });
  s.Get("/paced", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    res.set_content_provider(
        kPacedSize, "application/octet-stream", [&impl](size_t offset, size_t length, httplib::DataSink& sink) {
          // Everything from the first part on waits for the gate. The wait ends after 5 s in any
          // case, so a test that never opens it gets the rest late instead of hanging.
          if (offset >= kPacedFirstPart) {
            std::unique_lock guard(impl.lock);
            impl.gateChanged.wait_for(guard, std::chrono::seconds(5), [&] { return impl.gateOpen; });
          }
          const size_t limit = offset < kPacedFirstPart ? kPacedFirstPart : kPacedSize;
          // A write never crosses the gate: 100 bytes before the end of the first part, at most
          // 100 are sent. The client thus sees exactly the first part while the gate is shut. The
          // cap of 16384 splits larger bodies into several writes.
          const size_t n = std::min(length, std::min<size_t>(limit - offset, 16384));
          return sink.write(reinterpret_cast<const char*>(impl.paced.data() + offset), n);
        });
  });
  s.Get("/missing", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    res.status = 404;
    res.set_content("no such file", "text/plain");
  });
  s.Get("/broken", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    res.status = 500;
    res.set_content("server fault", "text/plain");
  });
  s.Get("/redirect", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    res.set_redirect("/text");
  });
  s.Get("/redirect-file", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    // The caller chooses the redirect target through the `to` parameter.
    res.set_redirect(req.get_param_value("to"));
  });
  auto echo = [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    res.set_content("ok", "text/plain");
  };
  s.Get("/echo", echo);
  s.Post("/echo", echo);
  s.Put("/echo", echo);
  m_port = s.bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("cannot bind the test HTTP server");
  // The socket listens from here on; connections made before the loop runs wait in its queue.
  impl.thread = std::thread([&s] { s.listen_after_bind(); });
}

LocalHttpServer::~LocalHttpServer() {
  // Comes before stop, because a handler waiting at the gate would hold up the join for as long as
  // 5 s.
  OpenGate();
  m_impl->server->stop();
  if (m_impl->thread.joinable()) m_impl->thread.join();
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LocalHttpServer::OpenGate() {
  {
    // Changing the flag under the lock keeps a handler from missing the wake-up between its check
    // and its wait.
    std::lock_guard guard(m_impl->lock);
    m_impl->gateOpen = true;
  }
  m_impl->gateChanged.notify_all();
}

std::vector<SeenRequest> LocalHttpServer::seen() const {
  std::lock_guard guard(m_impl->lock);
  return m_impl->seen;
}

int LocalHttpServer::Count(const std::string& path) const {
  std::lock_guard guard(m_impl->lock);
  int n = 0;
  for (const auto& r : m_impl->seen) n += r.path == path ? 1 : 0;
  return n;
}

// ---- raw sockets ----

namespace {

// Port 0 lets the system choose a free port, which getsockname then reads back into `port`. The
// caller owns the returned descriptor.
int ListenOnLoopback(int backlog, int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// Waits up to `ms` for `fd` to become readable; false on time-out.
bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
    // end the whole test process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

FaultServer::FaultServer(Mode mode) : m_mode(mode) {
  m_listen = ListenOnLoopback(16, &m_port);
  m_thread = std::thread([this] { Run(); });
}

FaultServer::~FaultServer() {
  // Both flags are set before the join, since the thread may be in any of its waiting loops. The
  // descriptors in `m_open` are closed after it, because the thread adds to that list without a
  // lock.
  m_stop = true;
  m_released = true;
  if (m_thread.joinable()) m_thread.join();
  for (int fd : m_open) ::close(fd);
  ::close(m_listen);
}

std::string FaultServer::Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/fault"; }

void FaultServer::Release() { m_released = true; }

void FaultServer::Run() {
  while (!m_stop) {
    // The short wait lets the loop look at the stop flag about every 20 ms instead of blocking in
    // accept.
    if (!WaitReadable(m_listen, 20)) continue;
    int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++m_accepted;
    // Connections are served one after another; the next is accepted only when this one returns.
    Serve(fd);
  }
}

void FaultServer::Serve(int fd) {
  // Read the request head (small requests only; enough for these tests).
  std::string request;
  char buffer[4096];
  // The head ends at the empty line, which may arrive in pieces, so the search covers everything
  // read so far.
  while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
    if (!WaitReadable(fd, 20)) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  // Waits until the client closes its side or the server stops; records a close.
  auto holdUntilClientCloses = [&] {
    while (!m_stop) {
      if (!WaitReadable(fd, 20)) continue;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // A closed connection also polls as readable; recv then returns 0, or an error after a
      // reset. Further data is read and dropped.
      if (n <= 0) {
        m_clientClosed = true;
        return;
      }
    }
  };
  if (m_mode == Mode::Silent) {
    holdUntilClientCloses();
    // The descriptor stays open until the destructor, so the client never sees this side close
    // first.
    m_open.push_back(fd);
    return;
  }
  const std::string body(kSent, 'z');
  // The header announces kAnnounced bytes while only kSent follow, so the client cannot take the
  // body for complete.
  SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  std::to_string(kAnnounced) + "\r\n\r\n" + body);
  switch (m_mode) {
    case Mode::ResetMidBody: {
      while (!m_released && !m_stop) WaitReadable(fd, 10);
      linger hard{1, 0};  // close with RST instead of FIN
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(fd);
      return;
    }
    // An ordinary close right after the partial body, without waiting for Release.
    case Mode::CloseEarly:
      ::close(fd);
      return;
    case Mode::HoldMidBody:
      holdUntilClientCloses();
      m_open.push_back(fd);
      return;
    case Mode::Silent:
      return;
  }
}

BlackholePort::BlackholePort() {
  // With a backlog of 0 the accept queue holds one connection; once it is full the kernel
  // drops further SYNs, so a connect to this port hangs until its own time-out. Fill the queue
  // until a connect no longer completes.
  m_listen = ListenOnLoopback(0, &m_port);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(m_port));
  for (int i = 0; i < 16; ++i) {
    // Non-blocking, so connect returns at once and the poll below bounds the wait.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    m_fillers.push_back(fd);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    pollfd p{fd, POLLOUT, 0};
    // A connect that completes or fails makes the socket ready and poll returns at once; 0 after
    // 200 ms means that the SYN got no answer.
    if (::poll(&p, 1, 200) == 0) return;  // this one hangs: the port is a black hole now
  }
  throw std::runtime_error("could not fill the accept queue of the black-hole port");
}

BlackholePort::~BlackholePort() {
  for (int fd : m_fillers) ::close(fd);
  ::close(m_listen);
}

std::string BlackholePort::Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/never"; }

// Takes a port from the system and closes it again, which gives a number nobody listens on at that
// moment, so a connect is refused instead of hanging.
int ClosedPort() {
  int port = 0;
  int fd = ListenOnLoopback(1, &port);
  ::close(fd);
  return port;
}

}  // namespace webtest
