/*
 * Finds the route for a request, checks the caller and runs the route's function. A path is cut
 * into segments and compared with every registered pattern; find does this for dispatch, bodyLimit
 * and bodySink alike, so all three agree on the route. Access is checked in authorize, which
 * dispatch and bodySink each call before any code of the route runs. Routes should all be added
 * before requests are served, since lookups hand out pointers into the route list. The remaining
 * functions build the JSON responses.
 */
#include "app/router.hpp"

#include <cctype>
#include <stdexcept>

#include "domain/auth/permissions.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

// Empty segments are dropped, so "/travelers//7/" and "travelers/7" both give travelers and 7.
// Patterns and request paths go through this same function and are therefore treated alike.
std::vector<std::string> split(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The loop ends because the last segment sets `end` to the path's size and `start` to one past
  // it.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// `params` is cleared only when the segment counts agree, and a mismatch further on leaves it
// partly filled. Its content means something only after a true result.
bool matches(const Router::Route& route, const std::vector<std::string>& segments,
             std::vector<std::string>& params) {
  if (route.segments.size() != segments.size()) return false;
  params.clear();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Decoding happens after the path was split, so an encoded slash (%2F) stays inside its
    // parameter. A plus sign is kept, as it means a space only in queries.
    if (route.segments[i].starts_with(':'))
      params.push_back(percentDecode(segments[i], false));
    else if (route.segments[i] != segments[i])
      return false;
  }
  return true;
}

// At the first segment where two patterns differ, a literal beats a parameter: "/travelers/duplicates" wins
// over "/travelers/:id" whatever the order of registration.
bool moreLiteral(const Router::Route& a, const Router::Route& b) {
  for (std::size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
    const bool aParam = a.segments[i].starts_with(':'), bParam = b.segments[i].starts_with(':');
    // If only a has a parameter here, bParam is false and a loses; if only b has one, a wins.
    if (aParam != bParam) return bParam;
  }
  // Patterns of the same shape count as equal, so find keeps the one registered first.
  return false;
}

std::optional<AccessClaims> bearer(const http::Request& request, const AccessTokens& tokens) {
  const std::string* header = request.header("authorization");
  // Eight characters are the seven of "bearer " and at least one of the token. The scheme is
  // compared without regard to case, while the token itself is passed on unchanged.
  if (!header || header->size() < 8 ||
      !std::equal(header->begin(), header->begin() + 7, "bearer ",
                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
    return std::nullopt;
  return tokens.verify(header->substr(7));
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits are checked first, so std::stoi cannot throw. An incomplete or wrong escape
    // is kept as it stands: "100%" stays "100%", while "%41" becomes "A".
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string{text.substr(i + 1, 2)}, nullptr, 16));
      i += 2;
    } else if (plusIsSpace && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string idParam(const Context& ctx, const ApiError& notFound, std::size_t index) {
  // at() throws std::out_of_range when the pattern has fewer parameters than `index` asks for,
  // which is a mistake in the route table and not in the request.
  const std::string& id = ctx.params.at(index);
  if (!util::isUuid(id)) throw notFound;
  return util::lowerAscii(id);
}

json Context::body() const {
  auto parsed = json::parse(request.body, nullptr, false);
  // Only text that does not parse is refused. A body of null or 5 is valid JSON and passes, so its
  // shape is for the route to check.
  if (parsed.is_discarded()) throw ApiError(400, "INVALID_JSON", "صيغة البيانات غير صحيحة");
  return parsed;
}

std::optional<std::string> Context::query(std::string_view name) const {
  std::string_view rest = request.query;
  while (!rest.empty()) {
    // The pairs are separated before decoding, so %26 inside a value does not end it. The first
    // pair with the name wins; in "a=1&b", b gives an empty string and c gives nullopt.
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    auto eq = pair.find('=');
    if (percentDecode(pair.substr(0, eq), true) == name)
      return eq == std::string_view::npos ? std::string{} : percentDecode(pair.substr(eq + 1), true);
  }
  return std::nullopt;
}

void Router::add(std::string method, std::string pattern, Access access, RouteFn fn, std::size_t bodyLimit,
                 BodyOpener open) {
  if (access.kind == Access::Kind::permission && !domain::auth::is_permission_key(access.key))
    throw std::invalid_argument(method + " " + pattern + " names the permission \"" + access.key +
                                "\", which is not in the catalogue");
  routes_.push_back(
      {std::move(method), split(pattern), std::move(access), std::move(fn), bodyLimit, std::move(open)});
}

const Router::Route* Router::find(std::string_view method, std::string_view path,
                                  std::vector<std::string>& params, std::string& allowed) const {
  const auto segments = split(path);
  const Route* chosen = nullptr;
  for (const auto& route : routes_) {
    if (!matches(route, segments, params)) continue;
    if (route.method != method) {
      // Methods are gathered for the Allow header, each once, even if several patterns with that
      // method match. The list matters only when no route is chosen.
      if (allowed.find(route.method) == std::string::npos)
        allowed += (allowed.empty() ? "" : ", ") + route.method;
      continue;
    }
    if (!chosen || moreLiteral(route, *chosen)) chosen = &route;
  }
  // Later candidates in the loop have overwritten `params`, so the chosen route is matched once
  // more to fill in its own values.
  if (chosen) matches(*chosen, segments, params);
  return chosen;
}

std::size_t Router::bodyLimit(std::string_view method, std::string_view path) const {
  std::vector<std::string> params;
  std::string allowed;
  const Route* route = find(method, path, params, allowed);
  // No access check is made here; the answer depends on the method and path alone.
  return route ? route->bodyLimit : 0;
}

http::Response Router::dispatch(const http::Request& request, std::string_view path,
                                const AccessTokens& tokens) const {
  std::vector<std::string> params;
  std::string allowed;
  const Route* chosen = find(request.method, path, params, allowed);
  if (!chosen) {
    if (allowed.empty()) throw ApiError(404, "NOT_FOUND", "المسار غير موجود");
    // The 405 is built and returned rather than thrown, because the response also has to carry the
    // Allow header.
    auto response = errorResponse({405, "METHOD_NOT_ALLOWED", "الطريقة غير مسموحة لهذا المسار"});
    response.headers.emplace_back("Allow", allowed);
    return response;
  }
  Context ctx{request, params};
  authorize(ctx, *chosen, tokens);
  return chosen->fn(ctx);
}

std::shared_ptr<http::BodySink> Router::bodySink(const http::Request& head, std::string_view path,
                                                 const AccessTokens& tokens) const {
  std::vector<std::string> params;
  std::string allowed;
  const Route* route = find(head.method, path, params, allowed);
  // This comes before the access check, so a route without an opener is left for dispatch to
  // authorize.
  if (!route || !route->open) return nullptr;
  Context ctx{head, params};
  authorize(ctx, *route, tokens);
  return route->open(ctx);
}

void Router::authorize(Context& ctx, const Route& route, const AccessTokens& tokens) const {
  // The caller stays empty here even if a token was sent, so a function of an open route must not
  // call principal().
  if (route.access.kind == Access::Kind::anyone) return;
  ctx.caller = bearer(ctx.request, tokens);
  if (!ctx.caller) throw unauthorized();
  // The guard may change ctx.caller, and the permission check below reads it afterwards, so
  // permissions replaced by the guard are the ones that count.
  if (guard_) guard_(ctx, route);
  if (route.access.kind == Access::Kind::permission &&
      !domain::auth::has_permission(ctx.caller->permissions, route.access.key))
    throw forbidden();
}

http::Response jsonResponse(int status, const json& body) {
  // Invalid UTF-8 in a string is replaced in the output; with the default handler dump would throw
  // and the response would be lost.
  return jsonTextResponse(status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

http::Response jsonTextResponse(int status, std::string body) {
  return {status, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(body)};
}

http::Response noContent() { return {204, {}, {}}; }

http::Response errorResponse(const ApiError& error) {
  json body{{"statusCode", error.status}, {"code", error.code}, {"message", error.what()}};
  if (!error.details.empty()) {
    // The member is added only when there are details, so clients must expect it to be missing.
    body["details"] = json::array();
    for (const auto& d : error.details) body["details"].push_back({{"path", d.path}, {"message", d.message}});
  }
  return jsonResponse(error.status, body);
}

}  // namespace tarvo::app
