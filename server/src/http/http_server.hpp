#pragma once
// The only place that knows the HTTP library: it turns connections into Request/Response calls.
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
  // Bodies above this are cut off by the library itself; the application answers 413 below it.
  std::size_t hardBodyLimit = 64 * 1024 * 1024;
};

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
