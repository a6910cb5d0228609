/*
 * Turns one HTTP request into one response, choosing between the API, a small configuration
 * document and the built interface. handle is the entry: API paths go through handleApi to the
 * router, and what is thrown there becomes an error envelope. Before the body is read, bodyLimit
 * and bodySink are asked about the request head; a refusal found then travels in request.refusal
 * and is answered later by handle. The public origin is worked out in one place and shared by the
 * CORS check, the configuration document and the services.
 */
#include "app/app.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sessions.hpp"
#include "files/database_store.hpp"
#include "store/db.hpp"

namespace tarvo::app {
namespace {

constexpr std::string_view kDesktopOrigin = "tarvo://app";

// The slash keeps neighbours out: "/api/v1" and "/api/v1/bookings" match, "/api/v10" does not.
// Callers cut kApiBase off the path only after this holds, so the rest is empty or starts with
// "/".
bool isApi(std::string_view path) {
  return path == kApiBase || path.starts_with(std::string{kApiBase} + "/");
}

// A name or address with an optional port: nothing that could carry the URL elsewhere.
bool plainHost(std::string_view host) {
  // Colons and brackets let ports and IPv6 literals through, as in "[::1]:8080"; a slash, "@", "?"
  // or space fails the whole host.
  return !host.empty() && host.size() <= 255 && std::ranges::all_of(host, [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

// The first entry of a comma-separated header, as the proxy nearest the client wrote it.
std::string firstEntry(const std::string* value) {
  // A missing header gives an empty string, which callers treat as not usable. "HTTPS, http" gives
  // "https".
  if (!value) return {};
  std::string entry = value->substr(0, value->find(','));
  std::erase(entry, ' ');
  std::ranges::transform(entry, entry.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return entry;
}

// The origin browsers reach the server at: the configured public address, else the request's own, with the
// scheme and host that a trusted proxy forwarded. Empty when the request's host is unusable.
std::string publicOrigin(const http::Request& request, const AppOptions& options) {
  // A configured address wins before any header is looked at. The constructor has already cut its
  // trailing slashes, so paths can be appended directly.
  if (!options.publicUrl.empty()) return options.publicUrl;
  std::string scheme = "http";
  const std::string* hostHeader = request.header("host");
  std::string host = hostHeader ? *hostHeader : std::string{};
  // The peer must equal a listed address character for character; for other peers the forwarded
  // headers are ignored and the scheme stays "http".
  if (std::ranges::find(options.trustedProxies, request.peer) != options.trustedProxies.end()) {
    const std::string proto = firstEntry(request.header("x-forwarded-proto"));
    if (proto == "http" || proto == "https") scheme = proto;
    const std::string forwardedHost = firstEntry(request.header("x-forwarded-host"));
    // An unusable forwarded host leaves the Host header in force, and that one is still checked
    // below.
    if (plainHost(forwardedHost)) host = forwardedHost;
  }
  return plainHost(host) ? scheme + "://" + host : std::string{};
}

// Every value other than 503 and 500 ends as 413, including 0, which handleApi passes when it
// finds the body too large itself.
ApiError bodyRefused(int refusal) {
  if (refusal == 503) return {503, "SERVER_BUSY", "الخادم مشغول، حاول بعد قليل"};
  if (refusal == 500) return {500, "INTERNAL_ERROR", "حدث خطأ في الخادم"};
  return {413, "PAYLOAD_TOO_LARGE", "حجم الطلب أكبر من المسموح"};
}

// Refused by the HTTP layer for the body itself; any other refusal came from the route, at the head.
bool refusedForTheBody(int refusal) { return refusal == 413 || refusal == 503 || refusal == 500; }

// The desktop host's custom scheme and the server's own pages may call the API.
void addCors(const http::Request& request, http::Response& response, const std::string& ownOrigin) {
  const std::string* origin = request.header("origin");
  if (!origin || (*origin != kDesktopOrigin && *origin != ownOrigin)) return;
  response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  response.headers.emplace_back("Vary", "Origin");
}

// Extensions are compared case-sensitively, so "logo.PNG" is served as application/octet-stream.
std::string contentType(const std::filesystem::path& file) {
  static const std::pair<const char*, const char*> types[] = {{".html", "text/html; charset=utf-8"},
                                                              {".js", "text/javascript; charset=utf-8"},
                                                              {".css", "text/css; charset=utf-8"},
                                                              {".json", "application/json"},
                                                              {".svg", "image/svg+xml"},
                                                              {".png", "image/png"},
                                                              {".ico", "image/x-icon"},
                                                              {".woff2", "font/woff2"},
                                                              {".woff", "font/woff"},
                                                              {".ttf", "font/ttf"},
                                                              {".wasm", "application/wasm"},
                                                              {".webmanifest", "application/manifest+json"}};
  const std::string ext = file.extension().string();
  for (const auto& [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

// nullopt means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in{file, std::ios::binary};
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// options_ is declared before services_, so it is already filled when the hasher, the object store
// and the origin callback use it; keep that order. The callback holds this, so the App must stay
// at its address while the services are in use.
App::App(store::Database& db, const Secrets& secrets, AppOptions options)
    : options_{std::move(options)},
      services_{db,
                AccessTokens{secrets.jwtKey},
                PasswordHasher{options_.hashing, options_.hashPool},
                files::openObjectStore(options_.files, db),
                files::UrlSigner{secrets.fileUrlKey},
                [this](const http::Request& request) { return publicOrigin(request, options_); }} {
  while (options_.publicUrl.ends_with('/')) options_.publicUrl.pop_back();
  router_.setGuard(sessionGuard(db));
  addRouteModules(router_, services_);
}

// CORS headers are added after handleApi returns, so error answers carry them too and a page on an
// allowed origin can read the envelope.
http::Response App::handle(const http::Request& request) {
  const auto started = std::chrono::steady_clock::now();
  http::Response response;
  const std::string_view path = request.path;
  if (isApi(path)) {
    response = handleApi(request, path.substr(kApiBase.size()));
    addCors(request, response, publicOrigin(request, options_));
    response.headers.emplace_back("Cache-Control", "no-store");
  } else if (request.refusal) {
    // Outside the API there is no route to answer a refusal again, so it is answered here, before
    // any file is looked up.
    response = errorResponse(bodyRefused(request.refusal));
  } else if (path == "/config.json") {
    response = jsonResponse(200, {{"apiBase", publicOrigin(request, options_) + std::string{kApiBase}}});
    response.headers.emplace_back("Cache-Control", "no-store");
  } else {
    response = serveUi(request);
  }
  if (options_.logRequests) {
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The path only: query strings and bodies may carry personal data, headers carry tokens.
    spdlog::info("{} {} {} {:.1f}ms", request.method, request.path, response.status, ms);
  }
  return response;
}

// The limit is 0 outside the API, where no body is expected. Inside it, a route's own limit wins
// and 0 from the router means none, giving maxJsonBody, 4194304 bytes by default.
std::size_t App::bodyLimit(const http::Request& head) const {
  if (!isApi(head.path)) return 0;
  // Routes that take files have their own limit.
  const std::size_t own = router_.bodyLimit(head.method, std::string_view{head.path}.substr(kApiBase.size()));
  return own ? own : options_.maxJsonBody;
}

// Exceptions do not leave this method: they become head.refusal, and the null result means no
// sink. A 403 set here is answered when handleApi dispatches the request again, while an
// unexpected failure is logged and becomes 500.
std::shared_ptr<http::BodySink> App::bodySink(http::Request& head) const {
  if (!isApi(head.path)) return nullptr;
  try {
    return router_.bodySink(head, std::string_view{head.path}.substr(kApiBase.size()), services_.tokens);
  } catch (const ApiError& e) {
    head.refusal = e.status;
  } catch (const std::exception& e) {
    spdlog::error("{} {}: {}", head.method, head.path, e.what());
    head.refusal = 500;
  }
  return nullptr;
}

http::Response App::handleApi(const http::Request& request, std::string_view path) {
  // Preflights are answered before the router, since browsers send them without credentials. The
  // allowed origin itself is added by handle.
  if (request.method == "OPTIONS") {
    http::Response preflight = noContent();
    preflight.headers = {{"Access-Control-Allow-Methods", "GET, POST, PATCH, PUT, DELETE, OPTIONS"},
                         {"Access-Control-Allow-Headers", "authorization, content-type"},
                         {"Access-Control-Max-Age", "600"}};
    return preflight;
  }
  try {
    // A refusal such as 401 or 403 passes this test on purpose, so that dispatch lets the route
    // give its own answer. The size is checked again here for bodies held in memory.
    if (refusedForTheBody(request.refusal) || request.body.size() > bodyLimit(request))
      throw bodyRefused(request.refusal);
    return router_.dispatch(request, path, services_.tokens);
  } catch (const ApiError& e) {
    return errorResponse(e);
  } catch (const std::exception& e) {
    // The details go to the log only; the client gets a general message.
    spdlog::error("{} {}: {}", request.method, request.path, e.what());
    return errorResponse({500, "INTERNAL_ERROR", "حدث خطأ في الخادم"});
  }
}

http::Response App::serveUi(const http::Request& request) {
  if (options_.uiDir.empty() || (request.method != "GET" && request.method != "HEAD"))
    return errorResponse(notFound());
  namespace fs = std::filesystem;
  const fs::path root = fs::weakly_canonical(options_.uiDir);
  // Decoding comes before the split into parts, so "%2e%2e" is seen as ".." by the loop below.
  const std::string decoded = percentDecode(request.path, false);
  fs::path file = root;
  bool safe = decoded.find('\0') == std::string::npos;
  for (const auto& part : fs::path(decoded).relative_path()) {
    if (part == ".." || part == ".") safe = false;
    file /= part;
  }
  std::error_code ec;
  // Anything that is not a file of the build answers index.html, so client-side routes load the app.
  if (!safe || !fs::is_regular_file(file, ec)) file = root / "index.html";
  auto bytes = readFile(file);
  // Reached when index.html itself cannot be read, for instance because the interface was not
  // built.
  if (!bytes) return errorResponse(notFound());
  const bool hashed = decoded.starts_with("/assets/");
  // HEAD gets the headers of GET with an empty body.
  return {200,
          {{"Content-Type", contentType(file)},
           {"Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache"}},
          request.method == "HEAD" ? std::string{} : std::move(*bytes)};
}

}  // namespace tarvo::app
