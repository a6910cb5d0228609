#pragma once
// The whole HTTP behaviour of the server as one function from request to response.
#include <memory>
#include <string>
#include <vector>

#include "app/router.hpp"
#include "app/services.hpp"
#include "http/message.hpp"

namespace tarvo::app {

// Every route of the API lives under this path.
inline constexpr std::string_view kApiBase = "/api/v1";

struct AppOptions {
  std::string uiDir;                          // built interface served at "/"; empty: none
  std::size_t maxJsonBody = 4 * 1024 * 1024;  // larger API bodies answer 413
  std::string files = "tarvo-files";          // the folder of document files, or "db" for the database
  PasswordHasher::Strength hashing = PasswordHasher::Strength::interactive;
  HashPoolSize hashPool;
  bool logRequests = true;
  // Where browsers reach the server, e.g. "https://office.example"; empty: taken from each request.
  std::string publicUrl;
  // Addresses of reverse proxies whose X-Forwarded-Proto and X-Forwarded-Host are believed.
  std::vector<std::string> trustedProxies;
};

class App {
 public:
  App(store::Database& db, const Secrets& secrets, AppOptions options);
  http::Response handle(const http::Request& request);
  // The largest body the route of a request takes, known before the body is read.
  std::size_t bodyLimit(const http::Request& head) const;
  // Where the body of a request goes as it arrives, for the routes that take it so; nullptr: held in memory.
  // A route that refuses the request from its head sets head.refusal, and answers it again without its body.
  std::shared_ptr<http::BodySink> bodySink(http::Request& head) const;

  Services& services() { return services_; }
  const Router& router() const { return router_; }

 private:
  http::Response handleApi(const http::Request& request, std::string_view path);
  http::Response serveUi(const http::Request& request);

  AppOptions options_;
  Services services_;
  Router router_;
};

}  // namespace tarvo::app
