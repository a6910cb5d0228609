// Throughput of the office server on loopback, one figure per line: resident memory through a flood of large
// bodies, pushed and pulled changes per second, and requests per second with p99 latency of GET /auth/me over
// many keep-alive connections.
// Usage: tarvo_server_bench LABEL DATABASE_URL
#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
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
  std::size_t errors = 0;
};

// One connection sending the same request again and again until the deadline.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
 public:
  LoadConnection(asio::io_context& io, const std::string& request, LoadStats& stats,
                 Clock::time_point deadline)
      : socket_{io}, request_{request}, stats_{stats}, deadline_{deadline} {}

  void start(const asio::ip::tcp::endpoint& to) {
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
    asio::async_write(socket_, asio::buffer(request_),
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
                             if (head.compare(9, 3, "200") != 0) ++self->stats_.errors;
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
  const std::string& request_;
  LoadStats& stats_;
  Clock::time_point deadline_;
  Clock::time_point started_;
  asio::streambuf buffer_;
};

// One post of a large body, sent as fast as the server takes it and without waiting for "100 Continue"; it
// ends when the server answers.
class LargePost : public std::enable_shared_from_this<LargePost> {
 public:
  LargePost(asio::io_context& io, const std::string& head, std::size_t bodySize, int& refused)
      : socket_{io}, head_{head}, left_{bodySize}, refused_{refused} {}

  void start(const asio::ip::tcp::endpoint& to) {
    socket_.async_connect(to, [self = shared_from_this()](std::error_code ec) {
      if (ec) return;
      self->readAnswer();
      asio::async_write(self->socket_, asio::buffer(self->head_), [self](std::error_code ec, std::size_t) {
        if (!ec) self->sendBody();
      });
    });
  }

 private:
  void sendBody() {
    static const std::string filler(64 * 1024, ' ');
    if (left_ == 0) return;
    asio::async_write(socket_, asio::buffer(filler, std::min(filler.size(), left_)),
                      [self = shared_from_this()](std::error_code ec, std::size_t n) {
                        if (ec) return;
                        self->left_ -= n;
                        self->sendBody();
                      });
  }
  void readAnswer() {
    asio::async_read_until(socket_, answer_, "\r\n",
                           [self = shared_from_this()](std::error_code ec, std::size_t) {
                             const std::string line(asio::buffers_begin(self->answer_.data()),
                                                    asio::buffers_end(self->answer_.data()));
                             if (!ec && line.starts_with("HTTP/1.1 413")) ++self->refused_;
                             std::error_code ignored;
                             self->socket_.close(ignored);
                           });
  }

  asio::ip::tcp::socket socket_;
  const std::string& head_;
  std::size_t left_;
  int& refused_;
  asio::streambuf answer_;
};

// Resident and peak resident memory of this process, in MB.
std::pair<double, double> residentMb() {
  std::ifstream status{"/proc/self/status"};
  double rss = 0, peak = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) rss = std::stod(line.substr(6)) / 1024;
    if (line.starts_with("VmHWM:")) peak = std::stod(line.substr(6)) / 1024;
  }
  return {rss, peak};
}

void largeBodyFlood(const std::string& label, std::uint16_t port) {
  constexpr int kPosts = 30;
  constexpr std::size_t kBody = 60 * 1024 * 1024;
  const std::string head =
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(kBody) + "\r\n\r\n";
  // The peak counts from here: the password hash of the sign-in before takes 64 MiB for a moment.
  std::ofstream{"/proc/self/clear_refs"} << "5";
  asio::io_context io;
  int refused = 0;
  const asio::ip::tcp::endpoint to{asio::ip::make_address("127.0.0.1"), port};
  for (int i = 0; i < kPosts; ++i) std::make_shared<LargePost>(io, head, kBody, refused)->start(to);
  io.run_for(std::chrono::seconds(60));
  const auto [rss, peak] = residentMb();
  std::printf("%s resident MB after %d parallel 60 MiB posts to auth/login (target < 100): %.0f\n",
              label.c_str(), kPosts, rss);
  std::printf("%s peak resident MB through them (target < 100): %.0f\n", label.c_str(), peak);
  std::printf("%s of them refused with 413: %d\n", label.c_str(), refused);
}

void meLoad(const std::string& label, std::uint16_t port, const std::string& token, int connections,
            double seconds) {
  asio::io_context io;
  const std::string request = "GET /api/v1/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                              token + "\r\nConnection: keep-alive\r\n\r\n";
  LoadStats stats;
  const auto begin = Clock::now();
  const auto deadline =
      begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const asio::ip::tcp::endpoint to{asio::ip::make_address("127.0.0.1"), port};
  for (int i = 0; i < connections; ++i)
    std::make_shared<LoadConnection>(io, request, stats, deadline)->start(to);
  io.run();
  const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  auto& l = stats.latenciesMs;
  std::sort(l.begin(), l.end());
  const double p99 = l.empty() ? 0 : l[static_cast<std::size_t>(static_cast<double>(l.size() - 1) * 0.99)];
  std::printf("%s auth/me requests/s, %d connections: %.0f\n", label.c_str(), connections,
              static_cast<double>(l.size()) / elapsed);
  std::printf("%s auth/me p99 ms, %d connections: %.2f\n", label.c_str(), connections, p99);
  std::printf("%s auth/me errors, %d connections: %zu\n", label.c_str(), connections, stats.errors);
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
  httpOptions.bodyLimit = [&app](const http::Request& head) { return app.bodyLimit(head); };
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
                                      {"deviceId", util::newUuid()},
                                      {"deviceName", "bench"}}
                                     .dump(),
                                 "");
  const std::string token = login["accessToken"];
  largeBodyFlood(label, server.port());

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
    bodies.push_back(json{{"deviceId", util::newUuid()}, {"changes", changes}}.dump());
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

  meLoad(label, server.port(), token, 50, 5);
  meLoad(label, server.port(), token, 1000, 5);
  server.stop();
  return 0;
}
