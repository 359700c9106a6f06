#include "net/socket_support.h"

#include <cerrno>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "engine/text/composite_format.h"
#include "engine/text/date_time.h"

namespace ZvFramework::SocketSupport {

// A failed lookup returns an empty list, while a port outside 1..65535 throws, so callers must
// handle both.
std::vector<asio::ip::tcp::endpoint> Resolve(asio::io_context& context, const std::string& host, int port) {
  if (port < 1 || port > 65535) throw std::invalid_argument("port " + std::to_string(port) + " is outside 1..65535");
  asio::ip::tcp::resolver resolver(context);
  std::error_code error;
  const auto results = resolver.resolve(host, std::to_string(port), asio::ip::resolver_base::numeric_service, error);
  std::vector<asio::ip::tcp::endpoint> endpoints;
  if (error) return endpoints;
  for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  return endpoints;
}

// Keeps the order: IPv4, IPv6, IPv4 gives the two IPv4 entries. An empty list is fine, as front()
// is read only inside the loop.
std::vector<asio::ip::tcp::endpoint> SameFamilyAsFirst(const std::vector<asio::ip::tcp::endpoint>& endpoints) {
  std::vector<asio::ip::tcp::endpoint> same;
  for (const auto& endpoint : endpoints)
    if (endpoint.protocol() == endpoints.front().protocol()) same.push_back(endpoint);
  return same;
}

namespace {

// timeval wants whole seconds and the rest in microseconds: 1500 ms becomes 1 and 500000.
void SetTimeout(asio::ip::tcp::socket& socket, int option, std::chrono::milliseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(socket.native_handle(), SOL_SOCKET, option, &value, sizeof value) != 0)
    throw std::system_error(errno, std::system_category(), "setsockopt");
}

}  // namespace

void SetSendTimeout(asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout) {
  SetTimeout(socket, SO_SNDTIMEO, timeout);
}

void SetReceiveTimeout(asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout) {
  SetTimeout(socket, SO_RCVTIMEO, timeout);
}

// The timeout bounds each wait without progress, not the whole send: with 1000 ms, three stalls of
// 900 ms still succeed. After an error, part of the data may already have gone out.
std::error_code BlockingSend(asio::ip::tcp::socket& socket, std::span<const uint8_t> data,
                             std::chrono::milliseconds timeout) {
  const int fd = socket.native_handle();
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_DONTWAIT leaves the waiting to poll below; MSG_NOSIGNAL makes a broken connection return
    // EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {errno, std::system_category()};
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    if (ready == 0) return std::make_error_code(std::errc::timed_out);
    if (ready < 0 && errno != EINTR) return {errno, std::system_category()};
  }
  return {};
}

// A full send buffer also gives false, even though the connection is up.
bool PollWritable(asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout) {
  pollfd entry{socket.native_handle(), POLLOUT, 0};
  const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  return ready > 0 && (entry.revents & POLLOUT) != 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

std::string LocalTimeText() { return engine::Format("{0:yyyy-MM-dd HH:mm:ss}", engine::DateTime::Now()); }

}  // namespace ZvFramework::SocketSupport
