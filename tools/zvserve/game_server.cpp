/*
 * Serves length-prefixed TCP messages, with the accept loop and the sessions run on one thread, so
 * session state needs no locks. Start opens the listener and queues the first accept before
 * launching that thread. A Session keeps a read pending, cuts the received bytes into frames,
 * answers them by message id and queues the replies, which leave one write at a time. A login also
 * starts a timer chain of pushes. Stop posts the closing work to the same thread and joins it.
 */
#include "game_server.h"

#include <bit>
#include <chrono>
#include <deque>
#include <exception>
#include <list>

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "config_error.h"
#include "crypto/u_encrypt.h"

namespace zvserve {

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian whatever the host's byte order: 1000 goes out as E8 03 00 00.
void PutInt(Bytes& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Doubles travel big-endian, as the client's message buffer writes them.
void PutDouble(Bytes& out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void PutText(Bytes& out, const std::string& text) {
  PutInt(out, static_cast<int32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// at() throws when the field runs past the end; OnMessage catches that and the connection is
// closed.
int32_t GetInt(const Bytes& in, size_t at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in.at(at + i)) << (8 * i);
  return static_cast<int32_t>(bits);
}

}  // namespace

struct GameServer::Impl {
  asio::io_context context;
  asio::ip::tcp::acceptor acceptor{context};
  std::list<std::weak_ptr<Session>> sessions;
};

// Pending handlers hold a shared_ptr to the session and so keep it alive; the server's own list is
// weak and does not.
class GameServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(GameServer& server, asio::ip::tcp::socket socket)
      : m_server(server), m_socket(std::move(socket)), m_pushTimer(m_socket.get_executor()), m_readBuffer(8192) {}

  void Start() { Read(); }

  // Can run more than once, since closing makes pending operations fail and their handlers call it
  // again; errors from an already closed socket are dropped.
  void Close() {
    std::error_code ignored;
    m_pushTimer.cancel();
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
  }

 private:
  void Read() {
    m_socket.async_read_some(asio::buffer(m_readBuffer),
                             [self = shared_from_this()](const std::error_code& error, size_t n) {
                               if (error) return self->Close();
                               self->m_pending.insert(self->m_pending.end(), self->m_readBuffer.begin(),
                                                      self->m_readBuffer.begin() + static_cast<std::ptrdiff_t>(n));
                               if (!self->TakeFrames()) return self->Close();
                               self->Read();
                             });
  }

  // Answers every complete frame; false when one is not a message of the demo protocol.
  bool TakeFrames() {
    size_t at = 0;
    bool ok = true;
    while (ok && m_pending.size() - at >= 2) {
      // Bytes 01 02 give 258; the count covers the payload without these two bytes.
      const size_t length = (static_cast<size_t>(m_pending[at]) << 8) | m_pending[at + 1];
      // The frame is still incomplete, so its prefix stays in m_pending until a later read brings
      // the rest.
      if (m_pending.size() - at - 2 < length) break;
      Bytes payload(m_pending.begin() + static_cast<std::ptrdiff_t>(at + 2),
                    m_pending.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
      at += 2 + length;
      ok = OnMessage(std::move(payload));
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
    return ok;
  }

  bool OnMessage(Bytes payload) {
    try {
      if (const auto& key = m_server.m_config.desKey) payload = Decrypt(payload, *key);
      if (payload.size() < 4) return false;
      const int32_t id = GetInt(payload, 0);
      switch (id) {
        case ECHO:
          Send(payload);
          return true;
        case LOGIN: {
          const int32_t length = GetInt(payload, 4);
          if (length < 0 || payload.size() < 8 + static_cast<size_t>(length)) return false;
          const std::string name(payload.begin() + 8, payload.begin() + 8 + length);
          const int number = ++m_server.m_logins;
          Bytes reply;
          PutInt(reply, LOGIN);
          PutInt(reply, 0);
          PutInt(reply, 1000 + number);
          PutText(reply, "welcome " + name);
          Send(reply);
          // A repeated login is answered too, but scheduling again would reset the timer and
          // cancel the push already waiting.
          if (!m_pushing) {
            m_pushing = true;
            SchedulePush();
          }
          return true;
        }
        case BYE: {
          Bytes reply;
          PutInt(reply, BYE);
          Send(reply);
          // Closing now would drop the reply still queued; the write handler closes once the queue
          // is empty.
          m_closeAfterWrite = true;
          return true;
        }
        default: {
          Bytes reply;
          PutInt(reply, ERROR_REPLY);
          PutInt(reply, id);
          Send(reply);
          return true;
        }
      }
    } catch (const std::exception&) {
      return false;  // a frame that does not decrypt or ends inside a field
    }
  }

  static Bytes Decrypt(const Bytes& payload, const std::string& key) {
    const std::string clear = ZvFramework::UEncrypt::DESDecrypt(payload, key);
    return Bytes(clear.begin(), clear.end());
  }

  void SchedulePush() {
    const GameConfig& config = m_server.m_config;
    // With pushCount 3 the pushes carry 1, 2 and 3, and the call after the third ends the chain.
    if (config.pushCount > 0 && m_pushSeq >= config.pushCount) return;
    m_pushTimer.expires_after(std::chrono::milliseconds(config.pushIntervalMs));
    m_pushTimer.async_wait([self = shared_from_this()](const std::error_code& error) {
      // A wait that expired just before Close can still arrive here without an error, hence the
      // look at the socket.
      if (error || !self->m_socket.is_open()) return;
      Bytes push;
      PutInt(push, PUSH);
      PutInt(push, ++self->m_pushSeq);
      PutDouble(push, std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
      self->Send(push);
      self->SchedulePush();
    });
  }

  // Encryption comes before framing because padding changes the length: the prefix counts the
  // bytes on the wire.
  void Send(Bytes payload) {
    if (const auto& key = m_server.m_config.desKey) payload = ZvFramework::UEncrypt::DESEncrypt(payload, *key);
    Bytes frame{static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    m_writes.push_back(std::move(frame));
    // A longer queue means a write is running, and its handler will send this frame; overlapping
    // async_write calls on one socket could interleave their bytes.
    if (m_writes.size() == 1) StartWrite();
  }

  void StartWrite() {
    // The buffer refers to the front element, which has to stay in the deque until the handler
    // runs; push_back leaves it in place.
    asio::async_write(m_socket, asio::buffer(m_writes.front()),
                      [self = shared_from_this()](const std::error_code& error, size_t) {
                        if (error) return self->Close();
                        self->m_writes.pop_front();
                        if (!self->m_writes.empty()) return self->StartWrite();
                        if (self->m_closeAfterWrite) self->Close();
                      });
  }

  GameServer& m_server;
  asio::ip::tcp::socket m_socket;
  asio::steady_timer m_pushTimer;
  Bytes m_readBuffer;
  Bytes m_pending;
  std::deque<Bytes> m_writes;
  bool m_pushing = false;
  bool m_closeAfterWrite = false;
  int32_t m_pushSeq = 0;
};

GameServer::GameServer(std::string host, GameConfig config)
    : m_host(std::move(host)), m_config(std::move(config)), m_impl(std::make_unique<Impl>()) {}

GameServer::~GameServer() { Stop(); }

void GameServer::Start() {
  if (m_thread.joinable()) return;
  try {
    const auto address = asio::ip::make_address(m_host.empty() ? "127.0.0.1" : m_host);
    const asio::ip::tcp::endpoint endpoint(address, static_cast<uint16_t>(m_config.port));
    m_impl->acceptor.open(endpoint.protocol());
    m_impl->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    m_impl->acceptor.bind(endpoint);
    m_impl->acceptor.listen();
    // With port 0 the system picks one, so the real number is read back after binding.
    m_port = m_impl->acceptor.local_endpoint().port();
  } catch (const std::exception& error) {
    throw ConfigError("game server: cannot listen on " + m_host + ":" + std::to_string(m_config.port) + ": " +
                      error.what());
  }
  struct Acceptor {
    GameServer* server;
    void operator()() const {
      server->m_impl->acceptor.async_accept(
          [server = server](const std::error_code& error, asio::ip::tcp::socket socket) {
            if (error) return;  // closed by Stop
            socket.set_option(asio::ip::tcp::no_delay(true));
            ++server->m_connections;
            auto session = std::make_shared<Session>(*server, std::move(socket));
            // Each new connection also clears out entries of sessions that are gone, which keeps
            // the list from growing with past connections.
            server->m_impl->sessions.remove_if([](const std::weak_ptr<Session>& s) { return s.expired(); });
            server->m_impl->sessions.push_back(session);
            session->Start();
            Acceptor{server}();
          });
    }
  };
  // Queued before the thread starts: run() returns at once when the context has no work.
  Acceptor{this}();
  m_thread = std::thread([this] { m_impl->context.run(); });
}

void GameServer::Stop() {
  if (!m_thread.joinable()) return;
  // Closing runs on the serving thread, since sockets and the session list are not guarded against
  // use from two threads.
  asio::post(m_impl->context, [this] {
    std::error_code ignored;
    m_impl->acceptor.close(ignored);
    for (auto& weak : m_impl->sessions)
      if (auto session = weak.lock()) session->Close();
  });
  // Closed sockets end their handlers; once none is left the context returns.
  m_thread.join();
}

}  // namespace zvserve
