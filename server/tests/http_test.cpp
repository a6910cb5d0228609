// The HTTP core: envelopes for unknown routes, wrong methods, big and malformed bodies; CORS; the browser
// mode.
#include <filesystem>
#include <fstream>

#include "support.hpp"

namespace tarvo::test {
namespace {

// Checks how the application answers from the outside: error replies and CORS headers through a
// running test server, then the browser mode through App objects that are handed requests
// directly. Error replies share one shape, which this helper checks: the status is repeated in the
// body beside a fixed code and a message that is not empty. The browser mode tests build their own
// App over a fresh database, because the options under test are given when it is constructed.
void expectEnvelope(const Reply& r, long status, const std::string& code) {
  EXPECT_EQ(r.status, status) << r.text;
  EXPECT_EQ(r.body["statusCode"], status);
  EXPECT_EQ(r.body["code"], code);
  EXPECT_TRUE(r.body["message"].is_string() && !r.body["message"].get<std::string>().empty());
}

TEST_F(ServerTest, ErrorsComeAsEnvelopes) {
  expectEnvelope(server.send("GET", "/api/v1/no-such-route"), 404, "NOT_FOUND");
  auto wrongMethod = server.send("DELETE", "/api/v1/auth/login");
  expectEnvelope(wrongMethod, 405, "METHOD_NOT_ALLOWED");
  // A 405 also has to name the method that the route does accept.
  EXPECT_EQ(wrongMethod.header("allow"), "POST");
  expectEnvelope(server.send("POST", "/api/v1/auth/login", "{\"phone\":"), 400, "INVALID_JSON");
  // These 307200 spaces are not valid JSON either, so a 413 in place of a 400 shows that the size
  // is judged before the content is parsed.
  expectEnvelope(server.send("POST", "/api/v1/auth/login", std::string(300 * 1024, ' ')), 413,
                 "PAYLOAD_TOO_LARGE");
  expectEnvelope(server.send("GET", "/api/v1/auth/me"), 401, "UNAUTHORIZED");
}

TEST_F(ServerTest, ValidationFailuresCarryFieldDetails) {
  auto r = server.call("POST", "/api/v1/auth/login", {{"phone", "123"}, {"password", "x"}});
  expectEnvelope(r, 422, "VALIDATION_FAILED");
  bool phone = false;
  // The details are searched by path, so their order and any entries for other fields don't
  // matter. If several entries name the phone, the last one decides.
  for (const auto& d : r.body["details"])
    if (d["path"] == "phone") phone = d["message"] == "رقم موبايل غير صحيح";
  EXPECT_TRUE(phone) << r.text;
}

TEST_F(ServerTest, CorsAllowsTheDesktopOriginAndNoOther) {
  auto desktop = server.send("GET", "/api/v1/permissions", {}, {}, {"Origin: tarvo://app"});
  EXPECT_EQ(desktop.header("access-control-allow-origin"), "tarvo://app");
  EXPECT_EQ(desktop.header("cache-control"), "no-store");
  // The foreign origin is refused by leaving the header out, which reads here as an empty string;
  // it is then the browser that withholds the reply from the page.
  auto foreign = server.send("GET", "/api/v1/permissions", {}, {}, {"Origin: http://evil.example"});
  EXPECT_EQ(foreign.header("access-control-allow-origin"), "");

  auto preflight = server.send("OPTIONS", "/api/v1/auth/login", {}, {},
                               {"Origin: tarvo://app", "Access-Control-Request-Method: POST"});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("access-control-allow-origin"), "tarvo://app");
  // The search is case-sensitive, so the header name has to be listed in lower case. Without it a
  // browser would not send the token on a cross-origin call.
  EXPECT_NE(preflight.header("access-control-allow-headers").find("authorization"), std::string::npos);

  // A page served by this server has the server's own address as its origin, which must be allowed
  // beside the desktop one.
  const std::string own = "Origin: " + server.baseUrl();
  EXPECT_EQ(server.send("GET", "/api/v1/permissions", {}, {}, {own}).header("access-control-allow-origin"),
            server.baseUrl());
}

TEST(BrowserMode, ServesTheInterfaceAndItsConfig) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("tarvo-ui-" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets");
  std::ofstream(dir / "index.html") << "<html>app</html>";
  std::ofstream(dir / "assets" / "app.js") << "console.log(1)";
  // Lies one level above uiDir, exactly where "/../secret.txt" would lead if the path were
  // followed.
  std::ofstream(dir.parent_path() / "secret.txt") << "secret";

  auto db = store::openDatabase(freshDatabaseUrl(), 2);
  app::AppOptions options;
  options.uiDir = dir.string();
  options.logRequests = false;
  app::App app{*db, app::generateSecrets(), options};
  // Calling the handler directly keeps the path as written; an HTTP client might resolve the ".."
  // before sending it.
  auto get = [&](const std::string& path) {
    http::Request r;
    r.method = "GET";
    r.path = path;
    r.headers = {{"host", "office.example:8080"}};
    return app.handle(r);
  };
  EXPECT_EQ(get("/assets/app.js").body, "console.log(1)");
  EXPECT_EQ(get("/travelers/123").body, "<html>app</html>");  // client-side route
  // A path that leads outside the directory is answered with the page, like an unknown route. The
  // next case spells the same dots percent-encoded, so it covers decoding as well.
  EXPECT_EQ(get("/../secret.txt").body, "<html>app</html>");
  EXPECT_EQ(get("/%2e%2e/secret.txt").body, "<html>app</html>");
  EXPECT_EQ(get("/config.json").body, R"({"apiBase":"http://office.example:8080/api/v1"})");
  fs::remove_all(dir);
}

// The address is settled in order: a configured one wins, then the forwarded headers if the peer
// is a listed proxy, then the Host header. A host that cannot stand in a URL as it is leaves just
// the relative "/api/v1".
TEST(BrowserMode, ConfigGivesThePublicAddress) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  const Headers direct = {{"host", "office.example:8080"}};
  const Headers forwarded = {{"host", "127.0.0.1:8080"},
                             {"x-forwarded-proto", "https, http"},
                             {"x-forwarded-host", "office.example"}};
  const std::vector<std::string> proxy = {"10.0.0.1"};
  const struct {
    const char* name;
    std::string publicUrl;
    std::vector<std::string> trustedProxies;
    std::string peer;
    Headers headers;
    std::string apiBase;
  } cases[] = {
      {"the request's host", "", {}, "192.0.2.7", direct, "http://office.example:8080/api/v1"},
      {"forwarding believed from no one", "", {}, "10.0.0.1", forwarded, "http://127.0.0.1:8080/api/v1"},
      {"forwarding from an untrusted peer", "", proxy, "192.0.2.7", forwarded,
       "http://127.0.0.1:8080/api/v1"},
      {"forwarding from the trusted proxy", "", proxy, "10.0.0.1", forwarded,
       "https://office.example/api/v1"},
      {"the configured address", "https://tarvo.example/", proxy, "10.0.0.1", forwarded,
       "https://tarvo.example/api/v1"},
      {"a host that would change the URL", "", {}, "192.0.2.7", {{"host", "evil.example/x?"}}, "/api/v1"},
  };
  auto db = store::openDatabase(freshDatabaseUrl(), 2);
  // Each case needs an App of its own, since the options are fixed at construction; the database
  // is shared.
  for (const auto& c : cases) {
    app::AppOptions options;
    options.logRequests = false;
    // The configured address ends in a slash in its case, yet the result must hold just one before
    // "api".
    options.publicUrl = c.publicUrl;
    options.trustedProxies = c.trustedProxies;
    app::App app{*db, app::generateSecrets(), options};
    http::Request request;
    request.method = "GET";
    request.path = "/config.json";
    request.headers = c.headers;
    // The peer is the address the connection came from, and it is what gets compared with the
    // trusted proxies, not anything in the headers.
    request.peer = c.peer;
    EXPECT_EQ(json::parse(app.handle(request).body)["apiBase"], c.apiBase) << c.name;
  }
}

}  // namespace
}  // namespace tarvo::test
