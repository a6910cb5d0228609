// Throughput of the office server on loopback, one figure per line: pushed and pulled changes per second,
// requests per second with p99 latency of GET /auth/me over many keep-alive connections, and that p99 while a
// flood of bad sign-ins runs beside it.
// Usage: tarvo_server_bench LABEL DATABASE_URL
#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/offices.hpp"
#include "http/http_server.hpp"
#include "util/util.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One keep-alive connection for the sequential push and pull loops.
class Client {
 public:
  explicit Client(std::string base) : base_{std::move(base)}, curl_{curl_easy_init()} {}
  ~Client() { curl_easy_cleanup(curl_); }
  json call(const std::string& method, const std::string& path, const std::string& body,
            const std::string& token) {
    std::string out;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");
    if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    const std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, method == "GET" ? 1L : 0L);
    if (method != "GET") {
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &out);
    auto rc = curl_easy_perform(curl_);
    // A reused connection the server already closed: send once more on a fresh one (pushes are idempotent).
    if (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR) {
      out.clear();
      curl_easy_setopt(curl_, CURLOPT_FRESH_CONNECT, 1L);
      rc = curl_easy_perform(curl_);
      curl_easy_setopt(curl_, CURLOPT_FRESH_CONNECT, 0L);
    }
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) throw std::runtime_error(method + " " + path + ": " + curl_easy_strerror(rc));
    return json::parse(out);
  }

 private:
  std::string base_;
  CURL* curl_;
};

struct LoadStats {
  std::vector<double> latenciesMs;
  std::size_t errors = 0;        // answers of another status than `expected`, and failed connections
  std::string expected = "200";  // a status, or the start of one
};

// One connection sending its requests in turn, again and again, until the deadline.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
 public:
  LoadConnection(asio::io_context& io, std::vector<std::string> requests, LoadStats& stats,
                 Clock::time_point deadline)
      : socket_{io}, requests_{std::move(requests)}, stats_{stats}, deadline_{deadline} {}

  // `from`: the local address to connect from (any 127.x.y.z on loopback), so the server sees distinct
  // clients.
  void start(const asio::ip::tcp::endpoint& to, const asio::ip::address& from = {}) {
    if (!from.is_unspecified()) {
      socket_.open(asio::ip::tcp::v4());
      socket_.bind({from, 0});
    }
    socket_.async_connect(to, [self = shared_from_this()](std::error_code ec) {
      if (ec) return self->fail();
      self->send();
    });
  }

 private:
  void fail() { ++stats_.errors; }
  void send() {
    if (Clock::now() >= deadline_) return;
    started_ = Clock::now();
    const std::string& request = requests_[next_++ % requests_.size()];
    asio::async_write(socket_, asio::buffer(request),
                      [self = shared_from_this()](std::error_code ec, std::size_t) {
                        if (ec) return self->fail();
                        self->readHeaders();
                      });
  }
  void readHeaders() {
    asio::async_read_until(socket_, buffer_, "\r\n\r\n",
                           [self = shared_from_this()](std::error_code ec, std::size_t n) {
                             if (ec) return self->fail();
                             std::string head(asio::buffers_begin(self->buffer_.data()),
                                              asio::buffers_begin(self->buffer_.data()) + n);
                             self->buffer_.consume(n);
                             if (head.compare(9, self->stats_.expected.size(), self->stats_.expected) != 0)
                               ++self->stats_.errors;
                             std::size_t length = 0;
                             if (auto at = head.find("Content-Length: "); at != std::string::npos)
                               length = std::stoul(head.substr(at + 16));
                             self->readBody(length);
                           });
  }
  void readBody(std::size_t length) {
    if (buffer_.size() >= length) return finish(length);
    asio::async_read(socket_, buffer_, asio::transfer_exactly(length - buffer_.size()),
                     [self = shared_from_this(), length](std::error_code ec, std::size_t) {
                       if (ec) return self->fail();
                       self->finish(length);
                     });
  }
  void finish(std::size_t length) {
    buffer_.consume(length);
    stats_.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started_).count());
    send();
  }

  asio::ip::tcp::socket socket_;
  std::vector<std::string> requests_;
  std::size_t next_ = 0;
  LoadStats& stats_;
  Clock::time_point deadline_;
  Clock::time_point started_;
  asio::streambuf buffer_;
};

std::string meRequest(const std::string& token) {
  return "GET /api/v1/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
         "\r\nConnection: keep-alive\r\n\r\n";
}

// Wrong passwords for made-up phones, so that every one would cost a password hash.
std::vector<std::string> badLogins(int count) {
  std::vector<std::string> requests;
  for (int i = 0; i < count; ++i) {
    const std::string body = json{
        {"phone", "09" + std::to_string(10000000 + randombytes_uniform(89999999))},
        {"password", "wrong-password"},
        {"deviceId", tarvo::util::newUuid()},
        {"deviceName", "flood"}}.dump();
    requests.push_back(
        "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body);
  }
  return requests;
}

double p99(std::vector<double> latencies) {
  std::sort(latencies.begin(), latencies.end());
  return latencies.empty()
             ? 0
             : latencies[static_cast<std::size_t>(static_cast<double>(latencies.size() - 1) * 0.99)];
}

// GET /auth/me on `connections` keep-alive connections for `seconds`, with `flood` connections beside them
// posting bad sign-ins, each from an address of its own (no throttle per address comes to the server's help).
struct MeLoad {
  LoadStats me;
  LoadStats flood;
};

MeLoad meLoad(std::uint16_t port, const std::string& token, int connections, double seconds, int flood = 0) {
  asio::io_context io;
  MeLoad load;
  load.flood.expected = "4";  // 401 or 429
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const asio::ip::tcp::endpoint to{asio::ip::make_address("127.0.0.1"), port};
  for (int i = 0; i < flood; ++i)
    std::make_shared<LoadConnection>(io, badLogins(200), load.flood, deadline)
        ->start(to, asio::ip::make_address_v4(0x7f000100u + static_cast<unsigned>(i) + 1));
  for (int i = 0; i < connections; ++i)
    std::make_shared<LoadConnection>(io, std::vector{meRequest(token)}, load.me, deadline)->start(to);
  io.run();
  return load;
}

// Returns the p99, the figure the flood below is held against.
double printMeLoad(const std::string& label, std::uint16_t port, const std::string& token, int connections,
                   double seconds) {
  const auto stats = meLoad(port, token, connections, seconds).me;
  const double latency = p99(stats.latenciesMs);
  std::printf("%s auth/me requests/s, %d connections: %.0f\n", label.c_str(), connections,
              static_cast<double>(stats.latenciesMs.size()) / seconds);
  std::printf("%s auth/me p99 ms, %d connections: %.2f\n", label.c_str(), connections, latency);
  std::printf("%s auth/me errors, %d connections: %zu\n", label.c_str(), connections, stats.errors);
  return latency;
}

// The same load with 64 bad sign-ins in flight beside it; the target is three times the p99 without them.
void printMeUnderFlood(const std::string& label, std::uint16_t port, const std::string& token,
                       int connections, double seconds, double quietP99) {
  constexpr int kFlood = 64;
  const auto load = meLoad(port, token, connections, seconds, kFlood);
  const double latency = p99(load.me.latenciesMs);
  std::printf("%s auth/me p99 ms, %d connections, %d bad sign-ins in flight: %.2f (%.1fx, target 3x)\n",
              label.c_str(), connections, kFlood, latency, quietP99 > 0 ? latency / quietP99 : 0);
  std::printf("%s bad sign-ins answered/s beside them: %.0f\n", label.c_str(),
              static_cast<double>(load.flood.latenciesMs.size()) / seconds);
  std::printf("%s errors under the flood: %zu\n", label.c_str(), load.me.errors + load.flood.errors);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || sodium_init() < 0) {
    std::fprintf(stderr, "usage: tarvo_server_bench LABEL DATABASE_URL\n");
    return 2;
  }
  const std::string label = argv[1];
  using namespace tarvo;
  auto db = store::openDatabase(argv[2], 8);
  app::AppOptions options;
  options.logRequests = false;
  app::App app{*db, app::generateSecrets(), options};
  http::ServerOptions httpOptions;
  httpOptions.threads = 4;
  http::HttpServer server{httpOptions, [&app](const http::Request& r) { return app.handle(r); }};

  const std::string phone = "09" + std::to_string(10000000 + randombytes_uniform(89999999));
  const auto office = store::transaction(*db, [&](store::Connection& c) {
    return app::createOffice(c,
                             {"مكتب القياس", "مدير", phone, app.services().passwords.hash("bench-password")});
  });
  Client client{"http://127.0.0.1:" + std::to_string(server.port())};
  const json login = client.call("POST", "/api/v1/auth/login",
                                 json{{"phone", phone},
                                      {"password", "bench-password"},
                                      {"deviceId", tarvo::util::newUuid()},
                                      {"deviceName", "bench"}}
                                     .dump(),
                                 "");
  const std::string token = login["accessToken"];

  // Push: 40 requests of 1000 suppliers each.
  constexpr int kPushes = 40, kPerPush = 1000;
  std::vector<std::string> bodies;
  for (int p = 0; p < kPushes; ++p) {
    json changes = json::array();
    for (int i = 0; i < kPerPush; ++i) {
      const std::string id = util::newUuid();
      changes.push_back({{"entity", "suppliers"},
                         {"id", id},
                         {"op", "upsert"},
                         {"data",
                          {{"id", id},
                           {"name", "مورد رقم " + std::to_string(p * kPerPush + i)},
                           {"phone", "0112233445"},
                           {"notes", "ملاحظة قصيرة عن المورد"},
                           {"updatedAt", "2026-05-01T10:00:00.000Z"}}},
                         {"clientTs", "2026-05-01T10:00:00.000Z"}});
    }
    bodies.push_back(json{{"deviceId", tarvo::util::newUuid()}, {"changes", changes}}.dump());
  }
  auto begin = Clock::now();
  std::size_t accepted = 0;
  for (const auto& body : bodies)
    accepted += client.call("POST", "/api/v1/sync/push", body, token)["accepted"].size();
  double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf("%s pushed changes/s (1000 a request): %.0f\n", label.c_str(),
              static_cast<double>(accepted) / elapsed);

  begin = Clock::now();
  std::size_t pulled = 0;
  std::int64_t since = 0;
  for (bool more = true; more;) {
    const json page = client.call("GET", "/api/v1/sync/pull?since=" + std::to_string(since), "", token);
    pulled += page["changes"].size();
    since = page["version"];
    more = page["hasMore"];
  }
  elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf("%s pulled changes/s (pages of 500): %.0f\n", label.c_str(),
              static_cast<double>(pulled) / elapsed);

  const double quiet = printMeLoad(label, server.port(), token, 50, 5);
  printMeUnderFlood(label, server.port(), token, 50, 5, quiet);
  printMeLoad(label, server.port(), token, 1000, 5);
  server.stop();
  return 0;
}
