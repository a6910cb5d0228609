#pragma once
// An in-process server on a fresh database of either back end, and a small HTTP client to call it.
// The back end comes from TARVO_TEST_DB ("sqlite", the default, or "postgres" with TARVO_TEST_PG_URL).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "http/http_server.hpp"
#include "store/db.hpp"

namespace tarvo::test {

using nlohmann::json;

struct Reply {
  long status = 0;
  json body;         // parsed JSON, or null
  std::string text;  // raw body
  std::string header(const std::string& lowerName) const;
  std::string headers;  // raw header block
};

// One request to a full address, sent as "Content-Type: application/json" plus `headers`; throws when no
// answer comes within a minute.
Reply httpRequest(const std::string& method, const std::string& url, const std::string& body = {},
                  const std::vector<std::string>& headers = {});

// A fresh database URL for one test: a temporary SQLite file, or a new schema of the test cluster.
std::string freshDatabaseUrl();
bool onPostgres();

class TestServer {
 public:
  TestServer();
  ~TestServer();

  // Raw request: body sent as given.
  Reply send(const std::string& method, const std::string& path, const std::string& body = {},
             const std::string& token = {}, const std::vector<std::string>& headers = {});
  Reply call(const std::string& method, const std::string& path, const json& body = nullptr,
             const std::string& token = {});

  store::Database& db() { return *db_; }
  app::App& app() { return *app_; }
  // Where the server keeps document files.
  const std::string& filesFolder() const { return files_; }
  std::string baseUrl() const;
  std::uint16_t port() const { return http_->port(); }

  struct Office {
    std::string tenantId;
    std::string managerId;
    std::string managerPhone;
    std::string managerPassword;
  };
  // A new office with a manager whose phone is unique in this database.
  Office createOffice(const std::string& name = "مكتب الاختبار");
  // A staff member of the office with the given built-in role key or role id.
  std::string addUser(const std::string& tenantId, const std::string& roleKeyOrId, const std::string& phone,
                      const std::string& password, bool mustChange = false);
  std::string nextPhone();

  struct Session {
    std::string accessToken;
    std::string refreshToken;
    json user;
  };
  Session login(const std::string& phone, const std::string& password,
                const std::string& deviceId = "11111111-2222-4333-8444-555555555555");
  Session manager(const Office& office) { return login(office.managerPhone, office.managerPassword); }

 private:
  std::string files_;
  std::unique_ptr<store::Database> db_;
  std::unique_ptr<app::App> app_;
  std::unique_ptr<http::HttpServer> http_;
  int phones_ = 0;
};

// Fixture: every test gets its own server and database.
class ServerTest : public ::testing::Test {
 protected:
  TestServer server;
};

}  // namespace tarvo::test
