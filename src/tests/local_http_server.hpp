/*
 * Answers HTTP requests on loopback from one background thread, so tests can exercise a real
 * client without a network. The constructor binds and listens before it starts serve(), so url()
 * is usable at once. serve() accepts a client, hands it to answer() and closes it before taking
 * the next. Tests fill the answer map through set() while the thread reads it, so both sides take
 * mutex_. Every wait is a short poll, which lets the destructor end the thread through stop_.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarvo::testing {

// An HTTP server on 127.0.0.1 with a fixed answer per path, one connection at a time. An answer can break off
// halfway through its body, or stall after its headers until the client gives up.
class LocalHttpServer {
 public:
  enum class Delivery { whole, truncated, stalled };
  struct Answer {
    std::string body;
    Delivery delivery = Delivery::whole;
    int status = 200;
  };

  LocalHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the kernel picks a free one and parallel test runs do not collide;
    // getsockname() then reads back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;
  ~LocalHttpServer() {
    // The flag must be set before the join, or serve() would loop on. The listener is closed last
    // because the thread polls it until it ends.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  void set(const std::string& path, Answer answer) {
    const std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Waits for `fd` to be readable, for at most 50 ms; every wait here rechecks `stop_`.
  static bool readable(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both count as not readable. A hang-up counts as
    // readable, and the recv() that follows reports it.
    return ::poll(&waiting, 1, 50) > 0;
  }

  void serve() {
    while (!stop_) {
      if (!readable(listener_)) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    std::string request;
    char buffer[4096];
    // The request may arrive in pieces, so it is gathered up to the blank line that ends the
    // headers.
    while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
      if (!readable(client)) continue;
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    // The path lies between the first two spaces: in "GET /ok HTTP/1.1" it starts at 4 and is 3
    // characters long.
    const auto path_start = request.find(' ') + 1;
    const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
    // A path that was not set gets this 404. A known answer is copied out under the lock, so a
    // slow send does not block set().
    Answer found{"not found", Delivery::whole, 404};
    {
      const std::lock_guard lock(mutex_);
      if (auto it = answers_.find(path); it != answers_.end()) found = it->second;
    }
    // Content-Length states the full body size for each delivery. A truncated 2000-byte body sends
    // 1000 bytes and closes, which the client can tell from the header.
    const std::string head = "HTTP/1.1 " + std::to_string(found.status) +
                             " X\r\nContent-Length: " + std::to_string(found.body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    send_all(client, head);
    if (found.delivery == Delivery::whole) send_all(client, found.body);
    if (found.delivery == Delivery::truncated) send_all(client, found.body.substr(0, found.body.size() / 2));
    if (found.delivery == Delivery::stalled) {
      // Until the client hangs up (readable with nothing to read) or the server stops.
      while (!stop_) {
        if (readable(client) && ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
      }
    }
  }

  static void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      // Without MSG_NOSIGNAL, a client that has hung up would end the test process with SIGPIPE.
      // send() may take part of the bytes, hence the loop.
      const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::thread thread_;
};

}  // namespace tarvo::testing
