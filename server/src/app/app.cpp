#include "app/app.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sessions.hpp"
#include "store/db.hpp"

namespace tarvo::app {
namespace {

constexpr std::string_view kApiBase = "/api/v1";
constexpr std::string_view kDesktopOrigin = "tarvo://app";

std::string ownOrigin(const http::Request& request) {
  const std::string* host = request.header("host");
  return host ? "http://" + *host : std::string{};
}

// The desktop host's custom scheme and the server's own pages may call the API.
void addCors(const http::Request& request, http::Response& response) {
  const std::string* origin = request.header("origin");
  if (!origin || (*origin != kDesktopOrigin && *origin != ownOrigin(request))) return;
  response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  response.headers.emplace_back("Vary", "Origin");
}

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

std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in{file, std::ios::binary};
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

App::App(store::Database& db, const Secrets& secrets, AppOptions options)
    : options_{std::move(options)},
      services_{db, AccessTokens{secrets.jwtKey}, PasswordHasher{options_.hashing, options_.hashPool}} {
  router_.setGuard(sessionGuard(db));
  addAuthRoutes(router_, services_);
  addAdminRoutes(router_, services_);
  addSyncRoutes(router_, services_);
  addTravelerRoutes(router_, services_);
}

http::Response App::handle(const http::Request& request) {
  const auto started = std::chrono::steady_clock::now();
  http::Response response;
  const std::string_view path = request.path;
  const bool api = path == kApiBase || path.starts_with(std::string{kApiBase} + "/");
  if (api) {
    response = handleApi(request, path.substr(kApiBase.size()));
    addCors(request, response);
    response.headers.emplace_back("Cache-Control", "no-store");
  } else if (path == "/config.json") {
    response = jsonResponse(200, {{"apiBase", ownOrigin(request) + std::string{kApiBase}}});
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

http::Response App::handleApi(const http::Request& request, std::string_view path) {
  if (request.method == "OPTIONS") {
    http::Response preflight = noContent();
    preflight.headers = {{"Access-Control-Allow-Methods", "GET, POST, PATCH, PUT, DELETE, OPTIONS"},
                         {"Access-Control-Allow-Headers", "authorization, content-type"},
                         {"Access-Control-Max-Age", "600"}};
    return preflight;
  }
  try {
    if (request.body.size() > options_.maxJsonBody)
      throw ApiError(413, "PAYLOAD_TOO_LARGE", "حجم الطلب أكبر من المسموح");
    return router_.dispatch(request, path, services_.tokens);
  } catch (const ApiError& e) {
    return errorResponse(e);
  } catch (const std::exception& e) {
    spdlog::error("{} {}: {}", request.method, request.path, e.what());
    return errorResponse({500, "INTERNAL_ERROR", "حدث خطأ في الخادم"});
  }
}

http::Response App::serveUi(const http::Request& request) {
  if (options_.uiDir.empty() || (request.method != "GET" && request.method != "HEAD"))
    return errorResponse(notFound());
  namespace fs = std::filesystem;
  const fs::path root = fs::weakly_canonical(options_.uiDir);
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
  if (!bytes) return errorResponse(notFound());
  const bool hashed = decoded.starts_with("/assets/");
  return {200,
          {{"Content-Type", contentType(file)},
           {"Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache"}},
          request.method == "HEAD" ? std::string{} : std::move(*bytes)};
}

}  // namespace tarvo::app
