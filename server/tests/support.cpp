/*
 * Runs the whole server inside the test process and talks to it over real HTTP on the loopback
 * address. Building a TestServer opens a new database, gives the app its own document folder and
 * starts an HTTP server whose callbacks lead back into the app. Requests pass from call through
 * send to httpRequest, which gathers status, headers and body into one Reply. Offices and users
 * are written straight to the database, after which login fetches tokens through the normal route.
 * The process id and static counters keep databases, folders and phones of different servers
 * apart.
 */
#include "support.hpp"

#include <curl/curl.h>
#include <libpq-fe.h>
#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "app/offices.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// libcurl may call this several times per response, with data that isn't null-terminated, so it
// appends by length. Returning anything but the full byte count would make curl abort the
// transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// getenv gives null for an unset variable, which a std::string can't be built from; unset and
// empty therefore look the same to callers.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

bool onPostgres() { return env("TARVO_TEST_DB") == "postgres"; }

std::string freshDatabaseUrl() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, the counter separates servers
  // within one: the third call in process 4211 gives "4211_2".
  const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(counter++);
  if (!onPostgres()) {
    auto dir = std::filesystem::temp_directory_path() / ("tarvo-server-test-" + unique);
    // Process ids get reused, so a folder of the same name may remain from an earlier run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return "sqlite:" + (dir / "server.db").string();
  }
  const std::string base = env("TARVO_TEST_PG_URL");
  if (base.empty()) throw std::runtime_error("TARVO_TEST_PG_URL is not set");
  // An unquoted SQL identifier can't begin with a digit, hence the letter in front.
  const std::string schema = "t" + unique;
  PGconn* conn = PQconnectdb(base.c_str());
  PGresult* res = PQexec(conn, ("CREATE SCHEMA " + schema).c_str());
  const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
  PQclear(res);
  PQfinish(conn);
  if (!ok) throw std::runtime_error("cannot create test schema");
  // %3D is an encoded "=", so each connection opened with this URL starts with search_path set to
  // the new schema and unqualified table names resolve there. The option is joined with "&" when
  // the base URL already has a query.
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

// Names are lowered before comparing, so the argument must be lower case already. The search
// starts at the first line break, which skips the status line. Lines without a colon are passed
// over, and the value is read from two characters after the colon, past ": ". The first match
// wins; no match gives an empty string.
std::string Reply::header(const std::string& lowerName) const {
  std::size_t pos = 0;
  while ((pos = headers.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    auto colon = headers.find(':', pos);
    auto end = headers.find("\r\n", pos);
    if (colon == std::string::npos || end == std::string::npos || colon > end) continue;
    std::string name = headers.substr(pos, colon - pos);
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == lowerName) return headers.substr(colon + 2, end - colon - 2);
  }
  return {};
}

TestServer::TestServer() {
  // Returns 1 when the library is already initialised, as happens for the second server in a
  // process, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  db_ = store::openDatabase(freshDatabaseUrl(), 6);
  app::AppOptions options;
  options.hashing = app::PasswordHasher::Strength::minimal;
  options.logRequests = false;
  options.maxJsonBody = 256 * 1024;
  static std::atomic<int> folders{0};
  options.files = (std::filesystem::temp_directory_path() /
                   ("tarvo-server-files-" + std::to_string(::getpid()) + "_" + std::to_string(folders++)))
                      .string();
  std::filesystem::remove_all(options.files);
  files_ = options.files;
  app_ = std::make_unique<app::App>(*db_, app::generateSecrets(), options);
  http::ServerOptions httpOptions;
  httpOptions.threads = 4;
  // These callbacks use app_ through this, so app_ has to exist before the HTTP server does and
  // the object must not change its address while the server runs.
  httpOptions.bodyLimit = [this](const http::Request& head) { return app_->bodyLimit(head); };
  httpOptions.bodySinks = [this](http::Request& head) { return app_->bodySink(head); };
  http_ = std::make_unique<http::HttpServer>(httpOptions,
                                             [this](const http::Request& r) { return app_->handle(r); });
}

// Requests reach into app_ and db_, so serving ends before either goes. The members are then
// destroyed in reverse order of declaration: http_, app_, db_.
TestServer::~TestServer() { http_->stop(); }

std::string TestServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(http_->port()); }

Reply httpRequest(const std::string& method, const std::string& url, const std::string& body,
                  const std::vector<std::string>& headers) {
  CURL* curl = curl_easy_init();
  Reply reply;
  curl_slist* list = nullptr;
  list = curl_slist_append(list, "Content-Type: application/json");
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  // POST and PATCH set the body even when it is empty, so that an explicit length of 0 is sent.
  // curl keeps only the pointer, so body must outlive the transfer. The method set above still
  // applies, although setting a body alone would imply POST.
  if (!body.empty() || method == "POST" || method == "PATCH") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.text);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  // Both curl objects are released before the throw below, so a failed request doesn't leak them.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) throw std::runtime_error(std::string{"request failed: "} + curl_easy_strerror(rc));
  // With exceptions off, text that isn't JSON, including an empty body, gives a discarded value,
  // which becomes null; the raw bytes stay in text.
  reply.body = json::parse(reply.text, nullptr, false);
  if (reply.body.is_discarded()) reply.body = nullptr;
  return reply;
}

Reply TestServer::send(const std::string& method, const std::string& path, const std::string& body,
                       const std::string& token, const std::vector<std::string>& headers) {
  std::vector<std::string> sent;
  if (!token.empty()) sent.push_back("Authorization: Bearer " + token);
  sent.insert(sent.end(), headers.begin(), headers.end());
  return httpRequest(method, baseUrl() + path, body, sent);
}

Reply TestServer::call(const std::string& method, const std::string& path, const json& body,
                       const std::string& token) {
  // A null body sends no bytes at all, whereas an empty object is sent as "{}".
  return send(method, path, body.is_null() ? std::string{} : body.dump(), token);
}

std::string TestServer::nextPhone() {
  // Phones are unique across the whole database, so each test server hands out its own range.
  static std::atomic<int> serial{0};
  char buf[16];
  // Always ten digits: process 12345 with serial 7 gives 345 * 100000 + 7, so "0934500007". The
  // largest value, 99999999, still fits the eight digits. Numbers repeat after 100000 calls in one
  // process.
  std::snprintf(buf, sizeof buf, "09%08d", (::getpid() % 1000) * 100000 + serial++ % 100000);
  ++phones_;
  return buf;
}

TestServer::Office TestServer::createOffice(const std::string& name) {
  Office office;
  office.managerPhone = nextPhone();
  // The plain password stays in the returned Office because manager() logs in with it; the
  // database input gets only the hash.
  office.managerPassword = "manager-pass-1";
  app::NewOffice input{name, "مدير " + name, office.managerPhone,
                       app_->services().passwords.hash(office.managerPassword)};
  auto created = store::transaction(*db_, [&](store::Connection& c) { return app::createOffice(c, input); });
  office.tenantId = created.tenantId;
  office.managerId = created.managerId;
  return office;
}

std::string TestServer::addUser(const std::string& tenantId, const std::string& roleKeyOrId,
                                const std::string& phone, const std::string& password, bool mustChange) {
  const std::string id = util::newUuid();
  const std::string hash = app_->services().passwords.hash(password);
  store::transaction(*db_, [&](store::Connection& c) {
    // A UUID is used as the role id unchanged; anything else is looked up as a built-in role key
    // of this office, in the same transaction as the insert.
    const std::string roleId =
        util::isUuid(roleKeyOrId) ? roleKeyOrId : app::builtInRoleId(c, tenantId, roleKeyOrId);
    c.query(
        "INSERT INTO users (id, tenant_id, role_id, name, phone, password_hash, is_active, "
        "must_change_password, "
        "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8)",
        {id, tenantId, roleId, std::string{"موظف اختبار"}, phone, hash, std::int64_t{mustChange},
         util::nowIso()});
  });
  return id;
}

TestServer::Session TestServer::login(const std::string& phone, const std::string& password,
                                      const std::string& deviceId) {
  auto reply =
      call("POST", "/api/v1/auth/login",
           {{"phone", phone}, {"password", password}, {"deviceId", deviceId}, {"deviceName", "جهاز اختبار"}});
  // Throws instead of recording a failure, so a test can't carry on with empty tokens.
  if (reply.status != 200) throw std::runtime_error("login failed: " + reply.text);
  return {reply.body["accessToken"], reply.body["refreshToken"], reply.body["user"]};
}

}  // namespace tarvo::test
