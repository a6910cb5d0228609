#pragma once
// HTTP/1.1 over asio: turns connections into Request/Response calls, with bounded memory and descriptors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "http/message.hpp"

namespace tarvo::http {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0 picks a free port
  std::size_t threads = 4;
  // Per request, from its head; unset: kDefaultBodyLimit. A larger body is refused (Request::refusal 413)
  // before more than the limit is read.
  BodyLimit bodyLimit;
  // Per request, from its head, after the limit: unset, every body is held in memory.
  BodySinks bodySinks;
  // The bytes of request bodies held at once by all connections together; a body that does not fit is
  // refused (Request::refusal 503). Requests being read take at most this, plus per connection a 16 KiB read
  // buffer and a head of at most 80 KiB.
  std::size_t bodyMemory = 64 * 1024 * 1024;
};

// Open connections are capped below the descriptor limit (room is kept for the database, files and logs).
// At the cap, or when descriptors run out all the same, newcomers wait in the kernel's queue while the
// connections idle longest are closed to make room; the shortage is logged once per burst.
class HttpServer {
 public:
  // Starts listening at once; throws std::runtime_error when the address cannot be bound.
  HttpServer(const ServerOptions& options, Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  // Stops accepting and closes connections; returns when every worker thread has finished.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo::http
