#pragma once
// Plain request and response records: route handlers see these, never the HTTP library's types.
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
  std::string peer;  // the client's address as the connection sees it (a proxy's, behind one)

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

}  // namespace tarvo::http
