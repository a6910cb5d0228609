#pragma once
// Plain request and response records: route handlers see these, never the HTTP library's types.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::http {

// Takes a request's body as it arrives, in place of Request::body, for routes that keep bodies elsewhere than
// in memory. What it holds until the handler finishes with it is its own: dropped unfinished, it keeps
// nothing. Throwing refuses the request (Request::refusal 500).
class BodySink {
 public:
  virtual ~BodySink() = default;
  virtual void write(std::string_view bytes) = 0;
};

struct Request {
  std::string method;                                        // upper case, as sent
  std::string path;                                          // percent-encoded path, without the query
  std::string query;                                         // raw query text after '?'
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string peer;  // the address of the connection's other end
  // Non-zero when the HTTP layer refused the body without reading it (the body is then empty): 413 when it is
  // over the route's limit, 503 when the server already holds as many bodies as it may, 500 when its sink
  // failed; or the status a BodySinks function set on the head to refuse it before its body.
  int refusal = 0;
  // The body's sink, when a BodySinks function gave it one; the body then stays empty.
  std::shared_ptr<BodySink> sink;

  // The value of a header (name in lower case), or nullptr.
  const std::string* header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return &value;
    return nullptr;
  }
};

struct Response {
  Response() = default;
  Response(int status, std::vector<std::pair<std::string, std::string>> headers = {}, std::string body = {})
      : status{status}, headers{std::move(headers)}, body{std::move(body)} {}

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // More of the body, sent after `body` in order: a large body that is held in parts goes out without being
  // joined into one copy.
  std::vector<std::string> pieces;
  // The end of a body that is still being read: after `body` and `pieces`, each call gives the next piece
  // (waiting for it), nullopt after the last; they come to `laterBytes` in all, which the head announces.
  // A throw, or another total, closes the connection, so the client never takes a part for the whole.
  std::function<std::optional<std::string>()> later;
  std::size_t laterBytes = 0;

  std::size_t bodySize() const {
    std::size_t size = body.size() + laterBytes;
    for (const auto& piece : pieces) size += piece.size();
    return size;
  }
};

using Handler = std::function<Response(const Request&)>;
// The largest body a request may carry, decided from its head (method, path, headers) before any of it is
// read.
using BodyLimit = std::function<std::size_t(const Request& head)>;
inline constexpr std::size_t kDefaultBodyLimit = 4 * 1024 * 1024;
// Where a body within its limit goes, decided from the head before any of it is read: a sink, or nullptr to
// hold it in Request::body. It may instead set the head's `refusal`: the request is then answered without
// its body being read.
using BodySinks = std::function<std::shared_ptr<BodySink>(Request& head)>;

}  // namespace tarvo::http
