// Two server processes on one database with document files kept in it (`--files db`), as when several
// servers share one PostgreSQL and no folder: a file sent to one is confirmed and served by the other.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "app/offices.hpp"
#include "support.hpp"
#include "util/util.hpp"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the server
// inherits the test's environment.
extern char** environ;

namespace tarvo::test {
namespace {

using namespace std::chrono_literals;

// The real program, started with its own command line; stopped (and waited for) on destruction.
class ServerProcess {
 public:
  // Returns only once the server has announced its port, so baseUrl() is usable as soon as the
  // object exists.
  ServerProcess(const std::string& dbUrl, const std::string& config) {
    int out[2];
    // Close-on-exec keeps the raw pipe ends out of spawned programs. The copies made by dup2 below
    // do not carry the flag, so the server's stdout and stderr stay open.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    // Port 0 lets the system choose a free port, so two servers can run side by side. The first
    // entry must be a path, because posix_spawn does not search PATH.
    const std::vector<std::string> args{TARVO_SERVER_BINARY, "serve",   "--db",        dbUrl,      "--listen",
                                        "127.0.0.1:0",       "--files", "db",          "--config", config,
                                        "--threads",         "2",       "--log-level", "warn"};
    std::vector<char*> argv;
    // These pointers refer into `args`, which must stay unchanged until the spawn. The cast only
    // satisfies the signature; the list must end with a null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // With the parent's write end closed, the server's side holds the pipe open, so a read returns
    // 0 once the server has gone. readPort relies on this to notice an early exit.
    output_ = out[0];
    // posix_spawn returns its error number directly. It is checked only after the file actions and
    // the write end have been released.
    if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
    port_ = readPort();
  }
  // Asks the server to stop, then polls up to 100 times at 100 ms, about 10 seconds, before
  // forcing it. WNOHANG makes waitpid return 0 while the server is still running.
  ~ServerProcess() {
    ::kill(pid_, SIGTERM);
    // A server that does not stop within its deadline is ended.
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(100ms);
    // Once waitpid has collected the child, signal 0 finds no such process and the forced stop is
    // skipped.
    if (::kill(pid_, 0) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(output_);
  }
  // A copy would signal the same process and close the same descriptor a second time.
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  // The program says where it listens once it is ready; a sanitized build on a busy machine may take a while.
  int readPort() {
    // Group 1 captures the port digits.
    static const std::regex listening{R"(listening on http://127\.0\.0\.1:(\d+))"};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Keeps all output so far, so that a failed start can show what the server said.
    std::string seen;
    std::smatch match;
    while (!std::regex_search(seen, match, listening)) {
      // Computed anew on each pass, so the 60 seconds cover the whole start and not each piece of
      // output.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{output_, POLLIN, 0};
      if (left <= 0ms || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
        throw std::runtime_error("the server did not start in time: " + seen);
      char buffer[512];
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      // Zero means the pipe was closed from the other side: the server exited before announcing a
      // port.
      if (n <= 0) throw std::runtime_error("the server ended: " + seen);
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return std::stoi(match[1].str());
  }

  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
};

// Both processes read one config file, so both sign and check with the same keys.
std::string sharedConfig(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const app::Secrets secrets = app::generateSecrets();
  const auto path = dir / "tarvo-server.json";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its permissions change and a server reads it.
  std::ofstream{path} << json{{"jwtKey", secrets.jwtKey}, {"fileUrlKey", secrets.fileUrlKey}}.dump();
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return path.string();
}

// Unwraps a reply whose status must match. A mismatch is recorded with the reply text but does not
// stop the test.
json ok(const Reply& reply, long status = 200) {
  EXPECT_EQ(reply.status, status) << reply.text;
  return reply.body;
}

TEST(TwoServers, AFileSentToOneServerIsConfirmedAndServedByTheOther) {
  const std::string dbUrl = freshDatabaseUrl();
  // The sum lies between 100000 and 999999, so the phone always has ten digits. Process 1234567
  // gives 1234567 % 900000 = 334567, then 434567, so 0933434567.
  const std::string phone = "0933" + std::to_string(100000 + ::getpid() % 900000),
                    password = "manager-pass-1";
  {
    // The office is written directly to the database, and the inner block releases this handle
    // before the servers start.
    auto db = store::openDatabase(dbUrl, 1);
    app::PasswordHasher hasher{app::PasswordHasher::Strength::minimal};
    store::transaction(*db, [&](store::Connection& c) {
      app::createOffice(c, {"مكتب الخادمين", "مدير المكتب", phone, hasher.hash(password)});
    });
  }
  const auto dir = std::filesystem::temp_directory_path() / ("tarvo-two-servers-" + util::randomToken(6));
  const std::string config = sharedConfig(dir);
  // The second server starts only after the first is listening. They are stopped in reverse order
  // when the test ends.
  ServerProcess first{dbUrl, config}, second{dbUrl, config};
  const std::string api1 = first.baseUrl() + "/api/v1", api2 = second.baseUrl() + "/api/v1";

  const std::string token = ok(httpRequest("POST", api1 + "/auth/login",
                                           json{{"phone", phone},
                                                {"password", password},
                                                {"deviceId", util::newUuid()},
                                                {"deviceName", "جهاز اختبار"}}
                                               .dump()))["accessToken"];
  // The first server issued this token, yet it is also sent to the second, which can check it
  // because both use the same jwtKey.
  const std::vector<std::string> auth{"Authorization: Bearer " + token};
  const json traveler = ok(httpRequest("POST", api1 + "/travelers",
                                       json{{"fullName", "سامر خليل"},
                                            {"fatherName", "خليل"},
                                            {"motherName", "هدى"},
                                            {"mobile", "0944123456"},
                                            {"address", "دمشق"},
                                            {"birthDate", "1990-05-01"},
                                            {"passportNo", "N01234567"},
                                            {"passportExpiry", "2099-01-01"}}
                                           .dump(),
                                       auth),
                           201);
  // Starts with JPEG marker bytes to agree with the declared image/jpeg.
  std::string bytes = "\xFF\xD8\xFF\xE0";
  // Fills up to 3 MiB. As 37 is odd, i * 37 % 256 runs through all 256 byte values before
  // repeating (i = 7 gives 259 % 256 = 3), so zero bytes and non-text bytes are covered.
  for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i) bytes += static_cast<char>(i * 37 % 256);
  const std::string id = util::newUuid();
  ok(httpRequest("POST", api1 + "/documents",
                 json{{"id", id},
                      {"travelerId", traveler["id"]},
                      {"typeKey", "passport"},
                      {"mime", "image/jpeg"},
                      {"size", bytes.size()}}
                     .dump(),
                 auth),
     201);

  // Sent through the first server's signed address...
  const json put = ok(httpRequest("POST", api1 + "/documents/" + id + "/upload-url", {}, auth));
  ASSERT_TRUE(put["url"].get<std::string>().starts_with(first.baseUrl())) << put.dump();
  // Sent without the Authorization header: the address itself carries the permission.
  ok(httpRequest("PUT", put["url"], bytes, {"Content-Type: image/jpeg"}), 204);

  // ...confirmed and served by the second, which has no folder of its own.
  const json confirmed = ok(httpRequest("POST", api2 + "/documents/" + id + "/confirm", {}, auth));
  // The second server never received the bytes, so it can confirm them and their size only from
  // the shared database.
  EXPECT_EQ(confirmed["uploadStatus"], "uploaded");
  EXPECT_EQ(confirmed["size"], bytes.size());
  const json get = ok(httpRequest("GET", api2 + "/documents/" + id + "/download-url", {}, auth));
  const std::string url = get["url"];
  ASSERT_TRUE(url.starts_with(second.baseUrl())) << url;
  const Reply file = httpRequest("GET", url);
  EXPECT_EQ(file.status, 200);
  // A plain comparison, because EXPECT_EQ would print both 3 MiB strings on failure.
  EXPECT_TRUE(file.text == bytes) << file.text.size() << " bytes served";
  EXPECT_EQ(file.header("content-type"), "image/jpeg");

  // An address one server signed holds at the other, and an altered one at neither.
  const std::string path = url.substr(second.baseUrl().size());
  EXPECT_TRUE(httpRequest("GET", first.baseUrl() + path).text == bytes);
  // One added character must be enough to make the address invalid.
  EXPECT_EQ(httpRequest("GET", first.baseUrl() + path + "0").status, 403);
  // With `--files db` no file folder may appear next to the config.
  EXPECT_FALSE(std::filesystem::exists(dir / "tarvo-files"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvo::test
