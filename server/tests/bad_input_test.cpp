// Hostile and broken input on every writing route: each answered with the envelope, nothing stored half way.
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Sends malformed, mistyped, oversized and SQL-laden requests to a test server, then checks the
// replies and what the database holds. SetUp runs before each test and leaves an office, its
// manager's token and a second user, so requests go out signed in and are judged on their content.
// The first test compares snapshot() from before and after a batch of refusals. The second reads
// its odd texts back through the routes, and the third needs nothing but the status.
struct BadInput : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    token = server.manager(office).accessToken;
    userId = server.addUser(office.tenantId, "reception", server.nextPhone(), "staff-pass-1");
  }
  // Everything a write could have left behind.
  std::string snapshot() {
    // Row counts give away a stray insert or delete; the user and tenant texts give away an
    // update, which leaves the counts alone.
    return store::read(server.db(), [&](store::Connection& c) {
      std::string out;
      for (const char* table :
           {"users", "roles", "tenants", "travelers", "suppliers", "audit_log", "devices"})
        out += std::to_string(c.query(std::string{"SELECT COUNT(*) FROM "} + table).one().integer(0)) + ",";
      // Without ORDER BY the row order is not guaranteed, and two snapshots of the same users
      // could differ.
      for (const auto& row : c.query("SELECT name, phone, role_id, is_active FROM users ORDER BY id").rows)
        out += row.text(0) + row.text(1) + row.text(2) + row.text(3);
      for (const auto& row : c.query("SELECT name, COALESCE(address, '') FROM tenants").rows)
        out += row.text(0) + row.text(1);
      return out;
    });
  }
  TestServer::Office office;
  std::string token, userId;
};

TEST_F(BadInput, BrokenBodiesAreRefusedOnEveryWritingRoute) {
  // The two paths under /users/ name a real user, so a refusal there cannot be put down to an
  // unknown id.
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"POST", "/auth/login"},
      {"POST", "/auth/refresh"},
      {"POST", "/auth/logout"},
      {"POST", "/auth/password"},
      {"POST", "/users"},
      {"PATCH", "/users/" + userId},
      {"POST", "/users/" + userId + "/reset-password"},
      {"POST", "/roles"},
      {"PATCH", "/settings/office"},
      {"POST", "/sync/push"}};
  const std::vector<std::string> bodies = {
      "{",                                // malformed
      R"({"phone":"0912345678","passw)",  // truncated
      "[1,2,3]",                          // not an object
      R"({"name":42,"phone":true,"password":[],"roleId":{},"officeName":7,"changes":"x","refreshToken":5,)"
      R"("currentPassword":1,"newPassword":2,"isActive":"yes","permissions":"all","deviceId":3})",  // wrong
                                                                                                    // types
      "{\"name\":\"\xff\xfe\"}",     // invalid UTF-8
      std::string(300 * 1024, 'x'),  // over the body limit
      [] {                           // very long texts
        // Three such texts make about 60 KB of well-formed JSON, so here it is the length of the
        // values that is wrong.
        const std::string long_ = '"' + std::string(20000, 'a') + '"';
        return R"({"name":)" + long_ + R"(,"officeName":)" + long_ + R"(,"password":)" + long_ + "}";
      }(),
  };
  const std::string before = snapshot();
  for (const auto& [method, path] : routes) {
    for (const auto& body : bodies) {
      // Forty bytes are enough to tell the bodies apart without printing the 307,200 bytes of the
      // largest.
      SCOPED_TRACE(method + " " + path + " " + body.substr(0, 40));
      auto r = server.send(method, "/api/v1" + path, body, token);
      EXPECT_GE(r.status, 400);
      // A 5xx would mean that the server failed on the input instead of refusing it.
      EXPECT_LT(r.status, 500) << r.text;
      EXPECT_EQ(r.body["statusCode"], r.status);
      EXPECT_TRUE(r.body["message"].is_string());
    }
  }
  // One comparison covers 10 routes times 7 bodies, 70 requests: it shows that something was
  // written, not which request wrote it.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BadInput, SqlMetacharactersAreStoredAsPlainText) {
  const std::string name = "Robert'); DROP TABLE users; --";
  auto r = server.call("POST", "/api/v1/roles", {{"name", name}, {"permissions", {"' OR 1=1 --"}}}, token);
  ASSERT_EQ(r.status, 201) << r.text;
  EXPECT_EQ(r.body["name"], name);
  // The filter decodes to roles' OR '1'='1. Taken as a value it matches no entity and the total is
  // 0; spliced into the SQL it would hold for every row.
  auto audit = server.send("GET", "/api/v1/audit?entity=roles%27%20OR%20%271%27%3D%271", {}, token);
  EXPECT_EQ(audit.body["total"], 0);
  const std::string id = util::newUuid();
  auto push = server.call("POST", "/api/v1/sync/push",
                          {{"deviceId", id},
                           {"changes",
                            {{{"entity", "suppliers"},
                              {"id", id},
                              {"op", "upsert"},
                              {"data", {{"name", name}, {"type", "agent"}, {"phone", "0944000000"}}},
                              {"clientTs", "2026-01-01T00:00:00.000Z"}}}}},
                          token);
  EXPECT_EQ(push.body["accepted"].size(), 1u);
  // The manager and the user from SetUp: the table named in the DROP still answers with both.
  EXPECT_EQ(server.call("GET", "/api/v1/users", nullptr, token).body.size(), 2u);
  bool found = false;
  const auto pulled = server.call("GET", "/api/v1/sync/pull", nullptr, token);
  for (const auto& c : pulled.body["changes"]) found = found || (c["id"] == id && c["data"]["name"] == name);
  EXPECT_TRUE(found);
}

TEST_F(BadInput, MalformedIdsInPathsAreNotFound) {
  for (const std::string path :
       {"/users/x'--", "/users/..%2F..%2Fetc", "/roles/%00", "/devices/123/revoke"}) {
    // Both /users paths get PATCH, the revoke path gets POST, and what remains, /roles/%00, gets
    // DELETE.
    auto method = path.starts_with("/users") ? "PATCH" : path.ends_with("revoke") ? "POST" : "DELETE";
    auto r = server.send(method, "/api/v1" + path, "{\"name\":\"abc\"}", token);
    EXPECT_EQ(r.status, 404) << path << " " << r.text;
  }
}

}  // namespace
}  // namespace tarvo::test
