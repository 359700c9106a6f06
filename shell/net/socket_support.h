#pragma once
// Small pieces both game-server clients use: name resolution, socket options that Asio does not
// wrap, a blocking send with a time-out, and the time stamp of the disconnect warning.

#include <chrono>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace ZvFramework::SocketSupport {

// The addresses of `host` (IPv4 and IPv6) with the port; empty when the name does not resolve.
// Throws std::invalid_argument for a port outside 1..65535, which would otherwise wrap.
std::vector<asio::ip::tcp::endpoint> Resolve(asio::io_context& context, const std::string& host, int port);

// The addresses of the first one's family, in order: the socket is made for that family.
std::vector<asio::ip::tcp::endpoint> SameFamilyAsFirst(const std::vector<asio::ip::tcp::endpoint>& endpoints);

void SetSendTimeout(asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout);
void SetReceiveTimeout(asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout);

// Sends all of `data`, waiting at most `timeout` for room in the send buffer each time it is
// full. Asio keeps its sockets non-blocking, so the kernel's send time-out would not apply.
std::error_code BlockingSend(asio::ip::tcp::socket& socket, std::span<const uint8_t> data,
                             std::chrono::milliseconds timeout);

// Whether the socket can be written within `timeout` (it is still connected and has room).
bool PollWritable(asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout);

// The local date and time, "yyyy-MM-dd HH:mm:ss".
std::string LocalTimeText();

}  // namespace ZvFramework::SocketSupport
