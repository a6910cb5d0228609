/*
 * Talks to a server on the loopback address over a blocking socket, sending bytes exactly as
 * given. Replies are gathered by readUntil and cut into status, head and body by parseReply;
 * readReply then fetches whatever part of the body is still to come. Failure to connect throws,
 * while a failed send returns false and a failed read ends with what has arrived.
 */
#include "raw_client.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tarvo::test {

RawConnection::RawConnection(std::uint16_t port, std::chrono::milliseconds timeout) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket");
  // Splits milliseconds into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
  const timeval tv{static_cast<time_t>(timeout.count() / 1000),
                   static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The destructor does not run when a constructor throws, so the socket must be closed here.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    throw std::runtime_error("connect");
  }
}

RawConnection::~RawConnection() { ::close(fd_); }

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. A call may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string RawConnection::readUntil(std::string_view marker) {
  std::string received;
  char chunk[16 * 1024];
  // An empty marker is found at position 0 of any string, so it is tested first; otherwise readAll
  // would return at once.
  while (marker.empty() || received.find(marker) == std::string::npos) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) break;  // closed, reset or timed out
    received.append(chunk, static_cast<std::size_t>(n));
  }
  return received;
}

RawReply RawConnection::readReply() {
  // The read that finds the end of the head may bring body bytes with it; they are already in
  // reply.body, and the loop below asks only for the remainder.
  RawReply reply = parseReply(readUntil("\r\n\r\n"));
  const auto at = reply.head.find("Content-Length: ");
  if (at == std::string::npos) return reply;
  const std::size_t length = std::stoul(reply.head.substr(at + 16));
  char chunk[16 * 1024];
  while (reply.body.size() < length) {
    const ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, length - reply.body.size()), 0);
    if (n <= 0) break;
    reply.body.append(chunk, static_cast<std::size_t>(n));
  }
  return reply;
}

RawReply parseReply(const std::string& bytes) {
  RawReply reply;
  const auto end = bytes.find("\r\n\r\n");
  // The status starts at index 9, just after "HTTP/1.1 "; without a complete head the reply keeps
  // status 0.
  if (!bytes.starts_with("HTTP/1.1 ") || end == std::string::npos) return reply;
  reply.status = std::stoi(bytes.substr(9, 3));
  reply.head = bytes.substr(0, end);
  reply.body = bytes.substr(end + 4);
  return reply;
}

RawReply rawGet(std::uint16_t port, const std::string& path, std::chrono::milliseconds timeout) {
  try {
    RawConnection connection{port, timeout};
    connection.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // "Connection: close" makes the server end the connection after its answer, which lets readAll
    // finish before the timeout.
    return parseReply(connection.readAll());
  } catch (const std::runtime_error&) {
    return {};  // refused, or no handshake in time
  }
}

}  // namespace tarvo::test
