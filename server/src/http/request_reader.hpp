#pragma once
// Parses the requests of one connection, one at a time, and refuses a body before holding more of it than
// its route allows or than the server's shared body memory has left. A body with a sink goes there as it
// arrives, within the same limit, and takes none of that memory.
#include <http_parser.h>

#include <atomic>
#include <cstddef>

#include "http/message.hpp"

namespace tarvo::http {

// The bytes of request bodies that all connections together may hold at once.
class BodyBudget {
 public:
  explicit BodyBudget(std::size_t total) : free_{total} {}
  bool take(std::size_t bytes);
  void give(std::size_t bytes) { free_ += bytes; }

 private:
  std::atomic<std::size_t> free_;
};

class RequestReader {
 public:
  enum class Status { reading, complete, refused, malformed };

  RequestReader(const BodyLimit& limit, const BodySinks& sinks, BodyBudget& budget);
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  // Parses up to the end of one request, or up to a refusal or an error; returns the bytes it used.
  std::size_t feed(const char* data, std::size_t size);
  Status status() const { return status_; }
  bool started() const { return started_; }
  // The head is read, a body follows, and the client waits for "100 Continue" before sending it.
  bool awaitsContinue() const;
  bool keepAlive() const;
  // For a malformed request: 431 when the head is too large, else 400.
  int errorStatus() const;
  // The request so far: complete, or after a refusal its head with `refusal` set.
  Request& request() { return request_; }
  // Ready for the next request of the connection; the body's memory goes back to the budget.
  void reset();

 private:
  friend struct ParserEvents;
  bool onHead();
  bool onBody(const char* data, std::size_t size);
  bool refuse(int status);
  bool reserve(std::size_t bytes);

  const BodyLimit& limit_;
  const BodySinks& sinks_;
  BodyBudget& budget_;
  http_parser parser_{};
  Request request_;
  Status status_ = Status::reading;
  std::string url_;
  std::string field_;
  bool inValue_ = false;
  bool headDone_ = false;
  bool started_ = false;
  bool continueWanted_ = false;
  bool keepAlive_ = false;
  std::size_t bodyLimit_ = 0;
  std::size_t received_ = 0;  // of this body
  std::size_t held_ = 0;      // taken from the budget for this body
};

}  // namespace tarvo::http
