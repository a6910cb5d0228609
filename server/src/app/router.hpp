#pragma once
// Route table of the API: method + path pattern (":name" segments) + the permission the caller needs.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api_error.hpp"
#include "app/security.hpp"
#include "http/message.hpp"

namespace tarvo::app {

using nlohmann::json;

// Who may call a route.
struct Access {
  enum class Kind { anyone, signedIn, permission } kind;
  std::string key;
  static Access anyone() { return {Kind::anyone, {}}; }
  static Access signedIn() { return {Kind::signedIn, {}}; }
  static Access need(std::string key) { return {Kind::permission, std::move(key)}; }
};

class Context {
 public:
  Context(const http::Request& request, std::vector<std::string> params)
      : request{request}, params{std::move(params)} {}
  const http::Request& request;
  std::vector<std::string> params;  // values of the pattern's ":name" segments, in order
  std::optional<AccessClaims> caller;

  const AccessClaims& principal() const { return *caller; }
  // The body parsed as JSON; throws the 400 envelope when it is not valid JSON.
  json body() const;
  // A decoded query parameter.
  std::optional<std::string> query(std::string_view name) const;
};

// The id of a route's ":id" segment in lower case; an id that is not a UUID names nothing.
std::string idParam(const Context& ctx, const ApiError& notFound, std::size_t index = 0);

using RouteFn = std::function<http::Response(Context&)>;
// For a route that takes its body as it arrives: checks the request from its head alone (throwing ApiError
// to refuse it before any of the body is read) and gives the sink the body goes to. The route's function
// then runs with the sink in ctx.request.sink.
using BodyOpener = std::function<std::shared_ptr<http::BodySink>(Context&)>;

class Router {
 public:
  struct Route;
  // Runs for every route that needs a signed-in caller, after the token is verified and before the
  // permission check; throws ApiError to refuse.
  using Guard = std::function<void(Context&, const Route&)>;

  // Throws std::invalid_argument when the route names a permission outside the catalogue, so a typing
  // mistake stops start-up instead of locking everyone out of the route.
  // `bodyLimit` (0: the server's JSON limit) is the largest body the route takes.
  void add(std::string method, std::string pattern, Access access, RouteFn fn, std::size_t bodyLimit = 0,
           BodyOpener open = {});
  void setGuard(Guard guard) { guard_ = std::move(guard); }
  // Dispatches a path relative to the API base; 404 and 405 come back as ApiError.
  http::Response dispatch(const http::Request& request, std::string_view path,
                          const AccessTokens& tokens) const;
  // The body limit of the route a request would reach: 0 when it has none of its own or no route matches.
  std::size_t bodyLimit(std::string_view method, std::string_view path) const;
  // The sink of a request whose route takes its body as it arrives, after the route's access checks; nullptr
  // for other routes. Throws ApiError to refuse the request from its head.
  std::shared_ptr<http::BodySink> bodySink(const http::Request& head, std::string_view path,
                                           const AccessTokens& tokens) const;

  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Access access;
    RouteFn fn;
    std::size_t bodyLimit = 0;
    BodyOpener open;
  };
  const std::vector<Route>& routes() const { return routes_; }

 private:
  // The route for the method and path (a literal segment beating a parameter), with its parameters; the
  // methods of the routes that match the path only go to `allowed`.
  const Route* find(std::string_view method, std::string_view path, std::vector<std::string>& params,
                    std::string& allowed) const;
  // The caller's token, session and permission, as the route needs them; throws ApiError.
  void authorize(Context& ctx, const Route& route, const AccessTokens& tokens) const;

  std::vector<Route> routes_;
  Guard guard_;
};

http::Response jsonResponse(int status, const json& body);
// `body` is JSON text already.
http::Response jsonTextResponse(int status, std::string body);
http::Response noContent();
http::Response errorResponse(const ApiError& error);
std::string percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace tarvo::app
