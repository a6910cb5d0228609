#pragma once
// Plain request and response records: route handlers see these, never the HTTP library's types.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::http {

struct Request {
  std::string method;                                        // upper case, as sent
  std::string path;                                          // percent-encoded path, without the query
  std::string query;                                         // raw query text after '?'
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string peer;  // the address of the connection's other end
  // Non-zero when the HTTP layer refused the body without reading it (the body is then empty): 413 when it is
  // over the route's limit, 503 when the server already holds as many bodies as it may.
  int refusal = 0;

  // The value of a header (name in lower case), or nullptr.
  const std::string* header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return &value;
    return nullptr;
  }
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

using Handler = std::function<Response(const Request&)>;
// The largest body a request may carry, decided from its head (method, path, headers) before any of it is
// read.
using BodyLimit = std::function<std::size_t(const Request& head)>;
inline constexpr std::size_t kDefaultBodyLimit = 4 * 1024 * 1024;

}  // namespace tarvo::http
