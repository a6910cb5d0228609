/*
 * Turns the command line into one of three jobs: running the server, creating an office or seeding
 * the demo. The first argument picks the job, and the rest is read as pairs of --name and value
 * into one map, from which the job takes what it needs. Misuse is thrown as UsageError and ends in
 * the usage text with exit code 2, other exceptions end in a plain message with code 1, and
 * success gives 0. Serving holds the calling thread until SIGTERM or SIGINT arrives; the other two
 * jobs do their work and return.
 */
#include "app/commands.hpp"

#include <signal.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "app/app.hpp"
#include "app/demo.hpp"
#include "app/offices.hpp"
#include "files/database_store.hpp"
#include "http/http_server.hpp"
#include "store/db.hpp"

namespace tarvo::app {
namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  tarvo-server serve --db URL --listen HOST:PORT [--files DIR|db] [--config FILE] [--ui DIR]\n"
    "                     [--threads N] [--log-level info|warn|error] [--public-url URL]\n"
    "                     [--trusted-proxies ADDRESS,...]\n"
    "  tarvo-server create-office --db URL --office NAME --manager-name NAME --manager-phone PHONE\n"
    "                     --manager-password PASSWORD\n"
    "  tarvo-server seed-demo --db URL [--files DIR|db] [--config FILE]\n"
    "URL is sqlite:PATH or postgresql://...; the config file (default ./tarvo-server.json) holds the "
    "signing\n"
    "keys and is created with fresh keys when missing; document files go to --files (default: the folder\n"
    "tarvo-files beside the config file; \"db\": the database itself, for several servers on one "
    "PostgreSQL,\n"
    "whose config files must then hold the same keys).\n"
    "--public-url: where browsers reach the server (e.g. https://office.example); without it, each\n"
    "request's own address, with X-Forwarded-Proto/Host believed from the --trusted-proxies only.\n";

// A mistake in the command line itself. It has its own type so that runCommand can answer it with
// the usage text, which would not help with, say, a database failure.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Flags = std::map<std::string, std::string>;

// Starts at 1 because args[0] is the command. The word after a flag is its value whatever it looks
// like: in "--ui --threads 4" the ui becomes "--threads" and the 4 is refused. A flag given twice
// keeps its last value.
Flags parseFlags(const std::vector<std::string>& args) {
  Flags flags;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!args[i].starts_with("--") || i + 1 >= args.size())
      throw UsageError("unexpected argument: " + args[i]);
    flags[args[i].substr(2)] = args[i + 1];
    ++i;
  }
  return flags;
}

// An empty value counts as missing, so --db "" is refused just like no --db at all.
std::string required(const Flags& flags, const std::string& name) {
  auto it = flags.find(name);
  if (it == flags.end() || it->second.empty()) throw UsageError("missing --" + name);
  return it->second;
}

// The fallback stands in for an absent flag alone; a flag given with an empty value stays empty.
std::string optional(const Flags& flags, const std::string& name, std::string fallback = {}) {
  auto it = flags.find(name);
  return it == flags.end() ? fallback : it->second;
}

std::string publicUrl(const Flags& flags) {
  const std::string url = optional(flags, "public-url");
  if (!url.empty() && !url.starts_with("http://") && !url.starts_with("https://"))
    throw UsageError("--public-url expects http://HOST[:PORT] or https://HOST[:PORT]");
  return url;
}

// With --config /srv/t/a.json the default is /srv/t/tarvo-files; the default config has no parent
// folder, which gives tarvo-files in the working directory. Serving and seeding both ask here, so
// they need the same --config and --files to meet at the same documents.
std::string filesPlace(const Flags& flags) {
  const std::filesystem::path config = optional(flags, "config", "tarvo-server.json");
  return optional(flags, "files", (config.parent_path() / "tarvo-files").string());
}

// Empty items are dropped, so "a,,b" gives a and b, and an empty text gives an empty list.
std::vector<std::string> listOf(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in{text};
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

int serve(const Flags& flags) {
  const std::string listen = required(flags, "listen");
  // The last colon splits the address, so a host with colons of its own survives: "[::1]:8080"
  // gives the host "[::1]" and port 8080.
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos) throw UsageError("--listen expects HOST:PORT");
  http::ServerOptions httpOptions;
  httpOptions.host = listen.substr(0, colon);
  httpOptions.port = static_cast<std::uint16_t>(std::stoul(listen.substr(colon + 1)));
  // hardware_concurrency may answer 0 when the count is unknown; the floor of 1 keeps the sums
  // below usable.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Two workers per core and at least four: 1 core gives 4, 8 cores give 16.
  httpOptions.threads = std::stoul(optional(flags, "threads", std::to_string(std::max(4u, 2 * cores))));
  spdlog::set_level(spdlog::level::from_str(optional(flags, "log-level", "info")));

  auto db = store::openDatabase(required(flags, "db"), httpOptions.threads + 2);
  const Secrets secrets = loadOrCreateSecrets(optional(flags, "config", "tarvo-server.json"));
  AppOptions appOptions;
  appOptions.uiDir = optional(flags, "ui");
  appOptions.files = filesPlace(flags);
  // Depends on the level set above, so set_level has to run first. At warn or error the requests
  // are not logged.
  appOptions.logRequests = spdlog::should_log(spdlog::level::info);
  appOptions.publicUrl = publicUrl(flags);
  appOptions.trustedProxies = listOf(optional(flags, "trusted-proxies"));
  // Password hashing may hold at most half of the request workers; the others keep answering.
  appOptions.hashPool = {std::max(1u, cores / 2), std::max<std::size_t>(1, httpOptions.threads / 2)};
  // The callbacks below hold a reference to app. It is declared before the server and so outlives
  // it, since locals are destroyed in reverse order.
  App app{*db, secrets, appOptions};
  httpOptions.bodyLimit = [&app](const http::Request& head) { return app.bodyLimit(head); };
  httpOptions.bodySinks = [&app](http::Request& head) { return app.bodySink(head); };

  // Signals go to sigwait below, never to the worker threads the server starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Threads inherit the mask of the thread that creates them, so this has to come before the
  // server is constructed. sigwait also needs its signals blocked beforehand.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  http::HttpServer server{httpOptions, [&app](const http::Request& r) { return app.handle(r); }};
  // Logged as a warning so that it still shows when --log-level is warn.
  spdlog::warn("tarvo-server listening on http://{}:{}", httpOptions.host, server.port());
  int signal = 0;
  sigwait(&stopSignals, &signal);
  spdlog::warn("stopping ({})", signal == SIGTERM ? "SIGTERM" : "SIGINT");
  server.stop();
  return 0;
}

int createOfficeCommand(const Flags& flags) {
  auto db = store::openDatabase(required(flags, "db"), 1);
  const std::string password = required(flags, "manager-password");
  if (password.size() < 8) throw UsageError("--manager-password needs at least 8 characters");
  // The password is hashed before the transaction opens, so the slow hashing does not keep a
  // transaction waiting.
  PasswordHasher hasher;
  NewOffice office{required(flags, "office"), required(flags, "manager-name"),
                   required(flags, "manager-phone"), hasher.hash(password)};
  auto created = store::transaction(*db, [&](store::Connection& c) { return createOffice(c, office); });
  // The new office's id is all that goes to standard output, so a script can capture it.
  std::cout << created.tenantId << "\n";
  return 0;
}

int seedDemoCommand(const Flags& flags) {
  auto db = store::openDatabase(required(flags, "db"), 1);
  PasswordHasher hasher;
  const auto files = files::openObjectStore(filesPlace(flags), *db);
  const DemoCredentials creds = seedDemo(*db, hasher, *files);
  // The one place where the password appears in clear: the database keeps its hash, and the next
  // run replaces it.
  std::cout << "Demo office manager\n  mobile:   " << creds.phone << "\n  password: " << creds.password
            << "\n";
  return 0;
}

}  // namespace

int runCommand(const std::vector<std::string>& args) {
  // libsodium has to be initialised before its other functions are used. A negative result is
  // failure; 1 merely means it was already initialised.
  if (sodium_init() < 0) {
    std::fputs("tarvo-server: libsodium cannot start\n", stderr);
    return 1;
  }
  // UsageError is caught first because it is a std::exception too. With the handlers swapped, a
  // mistyped flag would end with code 1 and no usage text.
  try {
    if (args.empty()) throw UsageError("missing command");
    const Flags flags = parseFlags(args);
    if (args[0] == "serve") return serve(flags);
    if (args[0] == "create-office") return createOfficeCommand(flags);
    if (args[0] == "seed-demo") return seedDemoCommand(flags);
    throw UsageError("unknown command: " + args[0]);
  } catch (const UsageError& e) {
    std::cerr << "tarvo-server: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tarvo-server: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tarvo::app
