// The office server on loopback, one figure per line: memory through a flood of large bodies, push and pull
// rates, the travellers, suppliers and bookings searches, the finance balances and voucher recording, the
// receivables exported as PDF and Excel, GET /auth/me over many connections and beside a flood of bad
// sign-ins. Usage: tarvo_server_bench LABEL DATABASE_URL
#include <curl/curl.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/offices.hpp"
#include "entities/kinds.hpp"
#include "http/http_server.hpp"
#include "util/util.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// libcurl calls this for each piece of a body as it arrives, so the pieces are appended. The
// returned count must equal the bytes handed in, since libcurl aborts the transfer on any other
// value.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A prefix followed by a number; appended, since GCC 12 at -O3 warns falsely about `"text" +
// std::to_string(n)`.
std::string numbered(std::string prefix, long long number) { return prefix.append(std::to_string(number)); }

// One keep-alive connection for the sequential push and pull loops.
class Client {
 public:
  // The handle is owned here and released in the destructor. Pass a Client by reference, as the
  // code below does, because a copy would release the same handle twice.
  explicit Client(std::string base) : base_{std::move(base)}, curl_{curl_easy_init()} {}
  ~Client() { curl_easy_cleanup(curl_); }
  // The HTTP status is not looked at: an error answer comes back as its JSON, and callers judge it
  // by its members, as signIn does with accessToken. A body that is not JSON throws.
  json call(const std::string& method, const std::string& path, const std::string& body,
            const std::string& token) {
    return json::parse(send(method, path, body, token));
  }

  // The answer's body as it came.
  std::string send(const std::string& method, const std::string& path, const std::string& body,
                   const std::string& token) {
    std::string out;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // An empty Expect header stops libcurl from asking for "100 Continue" and pausing before it
    // sends a larger body, which would distort the push figures.
    headers = curl_slist_append(headers, "Expect:");
    // curl_slist_append copies the text, so the temporary string may go at once. An empty token
    // sends no Authorization header, as the sign-in needs.
    if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    const std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // This replaces just the verb on the request line. Whether a body goes out is decided by the
    // two options below, so both must agree with the method.
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    // The handle keeps its options between calls, so after a POST this is what turns it back into
    // a request without a body.
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, method == "GET" ? 1L : 0L);
    if (method != "GET") {
      // libcurl keeps the pointer without copying the bytes, so body has to stay alive and
      // unchanged until the last perform below, including the second attempt.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &out);
    auto rc = curl_easy_perform(curl_);
    // A reused connection the server already closed: send once more on a fresh one (pushes are idempotent).
    if (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR) {
      // The failed attempt may already have delivered part of an answer; without clearing, the
      // second answer would be appended to it.
      out.clear();
      curl_easy_setopt(curl_, CURLOPT_FRESH_CONNECT, 1L);
      rc = curl_easy_perform(curl_);
      // The option stays set on the handle. Left at 1, it would open a new connection for each
      // later call and add the connection setup to their times.
      curl_easy_setopt(curl_, CURLOPT_FRESH_CONNECT, 0L);
    }
    // libcurl uses the header list without copying it, so it is freed after the last attempt, and
    // before the throw so that a failure does not leak it.
    curl_slist_free_all(headers);
    // Failures of the transfer itself throw. An answer with an error status is a completed
    // transfer and is returned like any other.
    if (rc != CURLE_OK) throw std::runtime_error(method + " " + path + ": " + curl_easy_strerror(rc));
    return out;
  }

 private:
  std::string base_;
  CURL* curl_;
};

// The whole body of one GET, for files.
std::string download(const std::string& url, const std::string& token) {
  // A handle of its own for each call means a new connection each time, so a caller that times
  // this function also times the connect.
  std::unique_ptr<CURL, void (*)(CURL*)> curl{curl_easy_init(), curl_easy_cleanup};
  std::string out;
  curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + token).c_str());
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &out);
  const auto rc = curl_easy_perform(curl.get());
  // Freed before the check below, so the list is released on the failing path too. As in
  // Client::send, an error status does not throw and its body is returned.
  curl_slist_free_all(headers);
  if (rc != CURLE_OK) throw std::runtime_error(url + ": " + curl_easy_strerror(rc));
  return out;
}

// Shared by the connections of one load, which run on a single io_context in one thread, so no
// lock guards it. An answer with an unexpected status is counted twice over, as a latency and as
// an error, while a failed connection adds just an error.
struct LoadStats {
  std::vector<double> latenciesMs;
  std::size_t errors = 0;        // answers of another status than `expected`, and failed connections
  std::string expected = "200";  // a status, or the start of one
};

// One connection sending its requests in turn, again and again, until the deadline.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
 public:
  // stats is held by reference and must outlive the run of io. The requests must not be empty,
  // because send takes the index modulo their number. The object has to be made with make_shared,
  // since its handlers keep it alive through shared_from_this.
  LoadConnection(asio::io_context& io, std::vector<std::string> requests, LoadStats& stats,
                 Clock::time_point deadline)
      : socket_{io}, requests_{std::move(requests)}, stats_{stats}, deadline_{deadline} {}

  // `from`: the local address to connect from (any 127.x.y.z on loopback), so the server sees distinct
  // clients.
  void start(const asio::ip::tcp::endpoint& to, const asio::ip::address& from = {}) {
    // Without a `from`, async_connect opens the socket itself and the system picks the local
    // address. With one, the socket has to be opened and bound before the connect; port 0 lets the
    // system pick a free port.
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
  // No further operation is started after a failure, so the last shared_ptr goes and the socket
  // closes with it. The connection is not replaced, and the rest of the load runs with one fewer.
  void fail() { ++stats_.errors; }
  void send() {
    // The deadline is checked between requests, so one already sent is still read to its end and
    // counted. Returning without a new operation is what ends this connection.
    if (Clock::now() >= deadline_) return;
    started_ = Clock::now();
    // Requests are taken in turn and start over: with 200 of them, the 201st send uses the first
    // again. The reference stays valid during the write because requests_ does not change after
    // construction.
    const std::string& request = requests_[next_++ % requests_.size()];
    asio::async_write(socket_, asio::buffer(request),
                      [self = shared_from_this()](std::error_code ec, std::size_t) {
                        if (ec) return self->fail();
                        self->readHeaders();
                      });
  }
  void readHeaders() {
    // The read may take in more than the headers. n counts the bytes up to and including the blank
    // line, so just those are consumed below and the start of the body stays in buffer_.
    asio::async_read_until(socket_, buffer_, "\r\n\r\n",
                           [self = shared_from_this()](std::error_code ec, std::size_t n) {
                             if (ec) return self->fail();
                             std::string head(asio::buffers_begin(self->buffer_.data()),
                                              asio::buffers_begin(self->buffer_.data()) + n);
                             self->buffer_.consume(n);
                             // The status starts at index 9, after the eight characters of
                             // "HTTP/1.1" and a space. The comparison covers as many characters as
                             // `expected` has, so "201" wants that exact status and "4" accepts
                             // any 4xx.
                             if (head.compare(9, self->stats_.expected.size(), self->stats_.expected) != 0)
                               ++self->stats_.errors;
                             std::size_t length = 0;
                             // The name is matched in exactly this spelling and is 16 characters
                             // long with its colon and space; stoul stops at the line end. An
                             // answer without it is taken to have no body.
                             if (auto at = head.find("Content-Length: "); at != std::string::npos)
                               length = std::stoul(head.substr(at + 16));
                             self->readBody(length);
                           });
  }
  void readBody(std::size_t length) {
    // The whole body may have come in with the headers. Going on would then wait for bytes that
    // are not due, and the unsigned subtraction below would wrap if the buffer held more than
    // length.
    if (buffer_.size() >= length) return finish(length);
    asio::async_read(socket_, buffer_, asio::transfer_exactly(length - buffer_.size()),
                     [self = shared_from_this(), length](std::error_code ec, std::size_t) {
                       if (ec) return self->fail();
                       self->finish(length);
                     });
  }
  void finish(std::size_t length) {
    // Exactly the body is dropped, so the next answer's headers begin at the front of the buffer.
    // The time recorded runs from just before the write to the last byte of the body.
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

// One post of a large body, sent as fast as the server takes it and without waiting for "100 Continue"; it
// ends when the server answers.
class LargePost : public std::enable_shared_from_this<LargePost> {
 public:
  // The head is shared by the posts and held by reference, as is the counter; both must outlive
  // the run of io. Like LoadConnection, the object lives on through the shared_ptr in its
  // handlers.
  LargePost(asio::io_context& io, const std::string& head, std::size_t bodySize, int& refused)
      : socket_{io}, head_{head}, left_{bodySize}, refused_{refused} {}

  void start(const asio::ip::tcp::endpoint& to) {
    socket_.async_connect(to, [self = shared_from_this()](std::error_code ec) {
      // A post that cannot connect just ends, and shows up as a lower count of refusals.
      if (ec) return;
      // The read is started before the write, so that a refusal sent early is noticed while the
      // body is still going out. One read and one write may be pending on a socket together.
      self->readAnswer();
      asio::async_write(self->socket_, asio::buffer(self->head_), [self](std::error_code ec, std::size_t) {
        if (!ec) self->sendBody();
      });
    });
  }

 private:
  void sendBody() {
    // One 64 KiB block serves all the posts. The server runs in this same process, so thirty
    // bodies of 60 MiB held here would add 1800 MiB to the very memory being measured.
    static const std::string filler(64 * 1024, ' ');
    if (left_ == 0) return;
    // The last chunk is cut to what is left. A body of 60 MiB goes out in 960 chunks of 64 KiB,
    // each written after the one before it has finished.
    asio::async_write(socket_, asio::buffer(filler, std::min(filler.size(), left_)),
                      [self = shared_from_this()](std::error_code ec, std::size_t n) {
                        if (ec) return;
                        self->left_ -= n;
                        self->sendBody();
                      });
  }
  void readAnswer() {
    // The status line is enough to tell the outcome. The string below takes whatever the buffer
    // holds, which may be more than that line, but the test looks just at its beginning.
    asio::async_read_until(socket_, answer_, "\r\n",
                           [self = shared_from_this()](std::error_code ec, std::size_t) {
                             const std::string line(asio::buffers_begin(self->answer_.data()),
                                                    asio::buffers_end(self->answer_.data()));
                             if (!ec && line.starts_with("HTTP/1.1 413")) ++self->refused_;
                             std::error_code ignored;
                             // Closing the socket cancels a body write still pending; its handler
                             // then gets an error and returns, which stops sendBody and lets the
                             // object go.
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
  // Linux lists these figures in kB. stod skips the blanks after the label and stops before the
  // unit, so 51200 kB becomes 50 here. If the file cannot be read, both values stay 0.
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
  // The posts run on this thread while the server answers on its own threads. As both share one
  // process, the memory figures below include the client side too.
  asio::io_context io;
  int refused = 0;
  const asio::ip::tcp::endpoint to{asio::ip::make_address("127.0.0.1"), port};
  for (int i = 0; i < kPosts; ++i) std::make_shared<LargePost>(io, head, kBody, refused)->start(to);
  // Returns as soon as no post has work left, or after 60 seconds if the server leaves some
  // unanswered, so the bench cannot hang here.
  io.run_for(std::chrono::seconds(60));
  const auto [rss, peak] = residentMb();
  std::printf("%s resident MB after %d parallel 60 MiB posts to auth/login (target < 100): %.0f\n",
              label.c_str(), kPosts, rss);
  std::printf("%s peak resident MB through them (target < 100): %.0f\n", label.c_str(), peak);
  std::printf("%s of them refused with 413: %d\n", label.c_str(), refused);
}

// Written out by hand because LoadConnection sends raw bytes. The blank line at the end closes the
// headers, and a GET without Content-Length has no body.
std::string meRequest(const std::string& token) {
  return "GET /api/v1/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
         "\r\nConnection: keep-alive\r\n\r\n";
}

// Wrong passwords for made-up phones, so that every one would cost a password hash.
std::vector<std::string> badLogins(int count) {
  std::vector<std::string> requests;
  for (int i = 0; i < count; ++i) {
    // The random part runs from 10000000 to 99999998, always eight digits, so each phone has ten.
    // The new device id keeps the requests from sharing a device.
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

// Takes a copy because it sorts, leaving the caller's order alone. The index is rounded down: for
// 1000 values, 999 * 0.99 = 989.01 picks index 989. With no values, as when no request was
// answered, it returns 0.
double p99(std::vector<double> latencies) {
  std::sort(latencies.begin(), latencies.end());
  return latencies.empty()
             ? 0
             : latencies[static_cast<std::size_t>(static_cast<double>(latencies.size() - 1) * 0.99)];
}

// GET /auth/me on `connections` keep-alive connections for `seconds`, with `flood` connections beside them
// posting bad sign-ins, each from an address of its own (no throttle per address comes to the server's help).
struct MeLoad {
  // The two loads are kept apart so that the slow, refused sign-ins do not enter the times of GET
  // /auth/me.
  LoadStats me;
  LoadStats flood;
};

MeLoad meLoad(std::uint16_t port, const std::string& token, int connections, double seconds, int flood = 0) {
  asio::io_context io;
  MeLoad load;
  load.flood.expected = "4";  // 401 or 429
  // The seconds come as a double and are cast to the clock's own whole ticks, which the time point
  // needs.
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const asio::ip::tcp::endpoint to{asio::ip::make_address("127.0.0.1"), port};
  for (int i = 0; i < flood; ++i)
    std::make_shared<LoadConnection>(io, badLogins(200), load.flood, deadline)
        ->start(to, asio::ip::make_address_v4(0x7f000100u + static_cast<unsigned>(i) + 1));
  for (int i = 0; i < connections; ++i)
    std::make_shared<LoadConnection>(io, std::vector{meRequest(token)}, load.me, deadline)->start(to);
  // Blocks until every connection has passed the deadline or failed. The connections hold
  // references into `load`, so it may be returned just after this.
  io.run();
  return load;
}

// Returns the p99, the figure the flood below is held against.
double printMeLoad(const std::string& label, std::uint16_t port, const std::string& token, int connections,
                   double seconds) {
  const auto stats = meLoad(port, token, connections, seconds).me;
  const double latency = p99(stats.latenciesMs);
  // The rate counts every answer read, also those with a wrong status, so it has to be read
  // together with the error count printed below.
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
  // The connections and seconds should be the ones quietP99 was measured with, otherwise the ratio
  // printed below compares two different loads.
  const auto load = meLoad(port, token, connections, seconds, kFlood);
  const double latency = p99(load.me.latenciesMs);
  // A quiet p99 of 0 means that no request was answered in the first run; the ratio is then
  // printed as 0 instead of dividing by it.
  std::printf("%s auth/me p99 ms, %d connections, %d bad sign-ins in flight: %.2f (%.1fx, target 3x)\n",
              label.c_str(), connections, kFlood, latency, quietP99 > 0 ? latency / quietP99 : 0);
  std::printf("%s bad sign-ins answered/s beside them: %.0f\n", label.c_str(),
              static_cast<double>(load.flood.latenciesMs.size()) / seconds);
  // For the sign-ins an error is any answer outside 4xx, a success included, or a broken
  // connection.
  std::printf("%s errors under the flood: %zu\n", label.c_str(), load.me.errors + load.flood.errors);
}

// GET /travelers over one office of 20,000 travellers among five such offices: the list's first page and a
// Sorted ms of `count` sequential GETs of one API path; an answer that is neither a list nor holds `member`
// is reported as a failure.
std::vector<double> timedGets(Client& client, const std::string& token, const std::string& path, int count,
                              const char* member) {
  // count must be above 0, since the callers index the result for its median. A failed answer is
  // named on stderr but its time stays in the result, so stdout keeps to the figures.
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const auto begin = Clock::now();
    const std::string body = client.send("GET", "/api/v1" + path, "", token);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    // Read after the clock stops: the figure is the server's, not this client's parser's.
    const json answer = json::parse(body);
    if (!answer.is_array() && !answer.contains(member)) std::fprintf(stderr, "GET %s failed\n", path.c_str());
  }
  // The callers rely on this order: with 200 values the median is read at index 100 and the p99 at
  // index 198.
  std::sort(ms.begin(), ms.end());
  return ms;
}

// search for one name word, median and p99 latency of sequential requests.
// A running PostgreSQL server's autovacuum refreshes the planner's statistics within a minute of a bulk load;
// the bench does it at once, so that reads are timed as a running server serves them.
void refreshStatistics(tarvo::store::Database& db) {
  // Under any other dialect this does nothing. Call it after the seeding and before the first
  // timed read, as the parts below do.
  if (db.dialect() == tarvo::store::Dialect::postgres)
    tarvo::store::transaction(db, [](tarvo::store::Connection& c) { c.query("ANALYZE"); });
}

void travelerSearch(const std::string& label, tarvo::store::Database& db, Client& client,
                    const std::string& tenantId, const std::string& token) {
  using namespace tarvo;
  static const char* kFirst[] = {"محمد", "أحمد", "سامر", "خالد", "مريم",
                                 "سارة", "ليلى", "عمر",  "يوسف", "هدى"};
  static const char* kFamily[] = {"الحسن", "الخطيب", "العلي", "النجار", "الشامي", "حداد", "السيد", "الأحمد"};
  constexpr int kOffices = 5, kPerOffice = 20000;
  // The first office is the one the caller is signed in to, and its travellers are the ones
  // searched. The other four hold the same data as ballast, so that the search has to pick one
  // office out of a shared table.
  for (int o = 0; o < kOffices; ++o) {
    // Nobody signs in to the added offices, so "x" stands where the password hash goes. Their
    // phones begin with 08 and so cannot equal the 09 phones given to the offices that sign in.
    const std::string tenant = o == 0 ? tenantId : store::transaction(db, [&](store::Connection& c) {
      return app::createOffice(c, {numbered("مكتب ", o), "مدير", numbered("08", 10000000 + o), "x"}).tenantId;
    });
    // Rows go in by 2000 per transaction, ten transactions an office, which bounds the size of one
    // JSON batch and of one commit.
    for (int start = 0; start < kPerOffice; start += 2000) {
      json batch = json::array();
      // The three indexes repeat together every 200 rows, so an office has 200 different full
      // names, each held by 100 of its 20,000 travellers. A search by name therefore has many hits
      // to count and to page.
      for (int i = start; i < start + 2000; ++i)
        batch.push_back(
            {{"fullName", std::string{kFirst[i % 10]} + " " + kFirst[(i / 10) % 10] + " " + kFamily[i % 8]},
             {"fatherName", kFirst[(i / 10) % 10]},
             {"motherName", "فاطمة"},
             {"mobile", numbered("09", 40000000 + i)},
             {"address", "دمشق"},
             {"birthDate", "1990-05-01"},
             {"passportNo", numbered("N", 10000000 + i)},
             {"passportExpiry", "2099-01-01"},
             {"nationality", "SYR"}});
      store::transaction(db, [&](store::Connection& c) {
        app::entities::seed(c, app::entities::travelers(), tenant, batch);
      });
    }
  }
  refreshStatistics(db);
  // The search text is already percent-encoded, because the client puts the path into the URL
  // unchanged.
  for (const char* query : {"", "%D8%B3%D8%A7%D9%85%D8%B1%20%D8%A7%D9%84%D8%B9%D9%84%D9%8A"}) {
    const auto ms = timedGets(client, token, std::string{"/travelers?q="} + query, 200, "total");
    const char* what = *query ? "GET /travelers?q=<name words>" : "GET /travelers?q=";
    std::printf("%s %s median ms, 20000 of 100000 travellers: %.2f\n", label.c_str(), what,
                ms[ms.size() / 2]);
    std::printf("%s %s p99 ms, 20000 of 100000 travellers: %.2f\n", label.c_str(), what,
                ms[ms.size() * 99 / 100]);
  }
}

// The phone must belong to an office created with the hash of this same password. The token is
// left empty, as there is none yet.
std::string signIn(Client& client, const std::string& phone) {
  const json login = client.call("POST", "/api/v1/auth/login",
                                 json{{"phone", phone},
                                      {"password", "bench-password"},
                                      {"deviceId", tarvo::util::newUuid()},
                                      {"deviceName", "bench"}}
                                     .dump(),
                                 "");
  // Client::call does not check the status, so a refused sign-in is caught here and reported with
  // the server's own answer.
  if (!login.contains("accessToken")) throw std::runtime_error("sign-in " + phone + ": " + login.dump());
  return login["accessToken"];
}

// GET /suppliers?q= in an office of 5,000 suppliers: the whole list's first page and a search by a name word.
void supplierSearch(const std::string& label, tarvo::store::Database& db, Client& client,
                    const std::string& passwordHash) {
  using namespace tarvo;
  constexpr int kSuppliers = 5000;
  // Nothing in the bench removes its offices again; a random phone makes a clash with those of an
  // earlier run on the same database unlikely.
  const std::string phone = numbered("09", 10000000 + static_cast<int>(randombytes_uniform(89999999)));
  // An office of its own keeps the count at 5000: syncRates pushes its 40,000 suppliers into the
  // main office.
  const auto office = store::transaction(db, [&](store::Connection& c) {
    return app::createOffice(c, {"مكتب الموردين", "مدير", phone, passwordHash});
  });
  static const char* kKinds[] = {"شركة طيران", "فندق", "وكالة سفر", "شركة نقل", "مكتب تأشيرات"};
  json made = json::array();
  for (int i = 0; i < kSuppliers; ++i)
    made.push_back({{"name", numbered(std::string{kKinds[i % 5]} + " رقم ", i)},
                    {"type", "agent"},
                    {"phone", numbered("011", 2000000 + i)}});
  store::transaction(db, [&](store::Connection& c) {
    app::entities::seed(c, app::entities::suppliers(), office.tenantId, made);
  });
  refreshStatistics(db);
  // The requests below must carry this office's token; the one main holds belongs to another
  // office.
  const std::string token = signIn(client, phone);
  for (const char* query : {"", "%D9%81%D9%86%D8%AF%D9%82%20%D8%B1%D9%82%D9%85%20123"}) {
    const auto ms = timedGets(client, token, std::string{"/suppliers?q="} + query, 200, "total");
    const char* what = *query ? "GET /suppliers?q=<name words>" : "GET /suppliers?q=";
    std::printf("%s %s median ms, 5000 suppliers (target <= 5): %.2f\n", label.c_str(), what,
                ms[ms.size() / 2]);
  }
}

// Median and p99 ms of `count` sequential GETs of one path.
void printLatency(const std::string& label, Client& client, const std::string& token, const std::string& path,
                  const std::string& what, int count) {
  // The balance and statement answers are objects checked for "currencies", where the searches are
  // checked for "total".
  const auto ms = timedGets(client, token, path, count, "currencies");
  std::printf("%s %s median ms: %.1f\n", label.c_str(), what.c_str(), ms[ms.size() / 2]);
  std::printf("%s %s p99 ms: %.1f\n", label.c_str(), what.c_str(), ms[ms.size() * 99 / 100]);
}

// POST /vouchers from 4 clients at once into one office for a few seconds.
void voucherRate(const std::string& label, std::uint16_t port, const std::string& token,
                 const std::string& cashboxId) {
  constexpr int kClients = 4;
  constexpr double kSeconds = 5;
  // The same body is posted again and again and carries no id, so each 201 stands for a voucher of
  // its own. The cashbox passed in should be a USD one, to agree with the currency here.
  const std::string body = json{{"type", "expense"},      {"amount", 12.5},         {"currency", "USD"},
                                {"rateToBase", 1},        {"cashboxId", cashboxId}, {"partyType", "expense"},
                                {"partyName", "قرطاسية"}, {"date", "2026-06-01"}}
                               .dump();
  // Content-Length has to count bytes, which body.size() does: the Arabic letters of the name take
  // two bytes each in UTF-8.
  const std::string request =
      "POST /api/v1/vouchers HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Authorization: Bearer " +
      token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" +
      body;
  asio::io_context io;
  LoadStats stats;
  stats.expected = "201";
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSeconds));
  const asio::ip::tcp::endpoint to{asio::ip::make_address("127.0.0.1"), port};
  // A connection waits for its answer before it sends again, so at most four vouchers are being
  // recorded at any moment.
  for (int i = 0; i < kClients; ++i)
    std::make_shared<LoadConnection>(io, std::vector{request}, stats, deadline)->start(to);
  io.run();
  std::printf("%s vouchers recorded/s, %d clients in one office (target >= 1000 on sqlite): %.0f\n",
              label.c_str(), kClients, static_cast<double>(stats.latenciesMs.size()) / kSeconds);
  std::printf("%s voucher errors: %zu\n", label.c_str(), stats.errors);
}

// One office of 50,000 bookings and 200,000 vouchers: the customer and supplier balances and one supplier's
// statement, read by the routes.
void financeBalances(const std::string& label, tarvo::store::Database& db, Client& client, std::uint16_t port,
                     const std::string& tenantId, const std::string& token) {
  using namespace tarvo;
  // Needs an office that already has travellers, as travelerSearch leaves it: their number is used
  // as a divisor below, so it must not be 0.
  constexpr int kBookings = 50000, kVouchers = 200000, kSuppliers = 200, kBatch = 5000;
  const char* currencies[] = {"USD", "SYP", "EUR"};
  // The ids are made here rather than left to the seeding, so that the vouchers can name their
  // cashbox. Index i stands for the same currency in both arrays.
  const std::string cashboxes[] = {util::newUuid(), util::newUuid(), util::newUuid()};
  std::vector<std::string> travelers, suppliers, bookings;
  store::transaction(db, [&](store::Connection& c) {
    // travelerSearch seeds its travellers without keeping any ids, so they are read back here for
    // the bookings and vouchers to point at.
    for (const auto& row : c.query("SELECT id FROM travelers WHERE tenant_id = ?1", {tenantId}).rows)
      travelers.push_back(row.text(0));
    app::entities::seed(
        c, app::entities::currencies(), tenantId,
        json::array(
            {{{"code", "SYP"},
              {"name", "ليرة سورية"},
              {"symbol", "ل.س"},
              {"decimals", 0},
              {"isActive", true}},
             {{"code", "EUR"}, {"name", "يورو"}, {"symbol", "€"}, {"decimals", 2}, {"isActive", true}}}));
    json rates = json::array();
    // One rate a month gives amounts of different dates different rates: SYP goes from 12950 in
    // January down to 12400 in December, EUR from 0.901 up to 0.912.
    for (int month = 1; month <= 12; ++month) {
      char date[11];
      std::snprintf(date, sizeof date, "2026-%02d-01", month);
      rates.push_back({{"currency", "SYP"}, {"rateToBase", 13000 - 50 * month}, {"date", date}});
      rates.push_back({{"currency", "EUR"}, {"rateToBase", 0.9 + 0.001 * month}, {"date", date}});
    }
    app::entities::seed(c, app::entities::exchangeRates(), tenantId, rates);
    json boxes = json::array();
    for (int i = 0; i < 3; ++i)
      boxes.push_back({{"id", cashboxes[i]},
                       {"name", std::string{"صندوق "} + currencies[i]},
                       {"currency", currencies[i]},
                       {"type", "cash"},
                       {"isActive", true}});
    app::entities::seed(c, app::entities::cashboxes(), tenantId, boxes);
    json made = json::array();
    for (int i = 0; i < kSuppliers; ++i) {
      suppliers.push_back(util::newUuid());
      made.push_back({{"id", suppliers.back()},
                      {"name", numbered("مورد الذمم ", i)},
                      {"type", "agent"},
                      {"phone", "0112233445"}});
    }
    app::entities::seed(c, app::entities::suppliers(), tenantId, made);
  });
  // Month and day both follow from i, and the day stops at 28 so that it exists in every month.
  // For i = 30 the result is 2026-07-03. The buffer holds ten characters and the closing zero.
  auto date = [](int i) {
    char text[11];
    std::snprintf(text, sizeof text, "2026-%02d-%02d", 1 + i % 12, 1 + i % 28);
    return std::string{text};
  };
  for (int start = 0; start < kBookings; start += kBatch) {
    json batch = json::array();
    for (int i = start; i < start + kBatch; ++i) {
      // The ids are kept in the order of i, because the vouchers below find their booking by
      // position.
      bookings.push_back(util::newUuid());
      // Currency and amount go together: every third booking is in SYP at 1,300,000, the others
      // are in USD or EUR between 500 and 599. The cost stays in USD, so the suppliers' side has
      // one currency.
      const char* currency = currencies[i % 3];
      batch.push_back({{"id", bookings.back()},
                       {"serviceTypeId", util::newUuid()},
                       {"supplierId", suppliers[static_cast<std::size_t>(i % kSuppliers)]},
                       {"travelerIds", {travelers[static_cast<std::size_t>(i) % travelers.size()]}},
                       {"travelDate", date(i)},
                       {"details", json::object()},
                       {"saleAmount", i % 3 == 1 ? 1300000.0 : 500.0 + i % 100},
                       {"saleCurrency", currency},
                       {"costAmount", 400.0 + i % 50},
                       {"costCurrency", "USD"},
                       {"status", i % 20 == 0 ? "cancelled" : "confirmed"}});
    }
    store::transaction(db, [&](store::Connection& c) {
      app::entities::seed(c, app::entities::bookings(), tenantId, batch);
    });
  }
  // Per booking: two customer receipts and a supplier payment, then one expense in four.
  const std::string now = util::nowIso();
  for (int start = 0; start < kVouchers; start += kBatch) {
    json batch = json::array();
    for (int i = start; i < start + kBatch; ++i) {
      // Four vouchers in a row belong to one booking, and 200,000 / 4 covers the 50,000 bookings
      // once. Booking 1 gets vouchers 4 to 7: receipts in SYP and EUR, a supplier payment in USD
      // and an expense in SYP. The voucher currency turns independently of the booking's, so the
      // balances have to convert.
      const int b = (i / 4) % kBookings, box = i % 3, kind = i % 4;
      const bool supplier = kind == 2, expense = kind == 3;
      json v{{"id", util::newUuid()},
             {"type", expense    ? "expense"
                      : supplier ? "out"
                                 : "in"},
             {"direction", expense || supplier ? "out" : "in"},
             {"amount", box == 1 ? 650000.0 : 120.0 + i % 7},
             {"currency", currencies[box]},
             {"rateToBase", box == 1   ? 12500.0
                            : box == 2 ? 0.92
                                       : 1.0},
             {"cashboxId", cashboxes[box]},
             {"partyType", expense    ? "expense"
                           : supplier ? "supplier"
                                      : "traveler"},
             {"partyName", expense ? "إيجار" : "طرف"},
             {"date", date(i)},
             {"number", numbered("2026-", 100000 + i)},
             {"createdAt", now}};
      // Expenses belong to no booking and name no party by id.
      if (!expense) {
        v["bookingId"] = bookings[static_cast<std::size_t>(b)];
        // These are the same divisions the bookings were made with, so the party is the booking's
        // own supplier or traveller. Change one place and the payments no longer match the
        // bookings.
        v["partyId"] = supplier ? suppliers[static_cast<std::size_t>(b % kSuppliers)]
                                : travelers[static_cast<std::size_t>(b) % travelers.size()];
      }
      batch.push_back(std::move(v));
    }
    store::transaction(db, [&](store::Connection& c) {
      app::entities::seed(c, app::entities::vouchers(), tenantId, batch);
    });
  }
  refreshStatistics(db);
  const std::string office = "50000 bookings, 200000 vouchers";
  printLatency(label, client, token, "/balances/customers",
               "GET /balances/customers, " + office + " (target <= 150)", 20);
  printLatency(label, client, token, "/balances/suppliers", "GET /balances/suppliers, " + office, 20);
  printLatency(label, client, token, "/balances/suppliers/" + suppliers[0] + "/statement",
               "GET /balances/suppliers/{id}/statement, 250 of its bookings, " + office, 50);
  // Runs last because it adds vouchers to this office, which would shift the balances timed above.
  // The first cashbox is the USD one, matching the voucher's currency.
  voucherRate(label, port, token, cashboxes[0]);
}

// A second office whose 5,000 customers each owe on a booking: their receivables as PDF and Excel files.
void receivablesExports(const std::string& label, tarvo::store::Database& db, Client& client,
                        std::uint16_t port, const std::string& passwordHash) {
  using namespace tarvo;
  constexpr int kCustomers = 5000;
  const std::string phone = numbered("09", 10000000 + randombytes_uniform(89999999));
  const std::string tenantId = store::transaction(db, [&](store::Connection& c) {
    return app::createOffice(c, {"مكتب التقارير", "مدير", phone, passwordHash}).tenantId;
  });
  const char* currencies[] = {"USD", "SYP", "EUR"};
  json travelers = json::array(), bookings = json::array();
  // Each customer gets an id made here so that its one booking can name it. No vouchers are seeded
  // for this office, so nothing is paid off and the whole sale amounts stay due.
  for (int i = 0; i < kCustomers; ++i) {
    const std::string traveler = util::newUuid();
    travelers.push_back({{"id", traveler},
                         {"fullName", numbered("عميل الذمم رقم ", i)},
                         {"fatherName", "أحمد"},
                         {"motherName", "فاطمة"},
                         {"mobile", numbered("09", 30000000 + i)},
                         {"address", "دمشق"},
                         {"birthDate", "1990-05-01"},
                         {"passportNo", numbered("R", 10000000 + i)},
                         {"passportExpiry", "2099-01-01"}});
    // The creation times are spread over the year, with days up to 28 so that every date is valid.
    char created[32];
    std::snprintf(created, sizeof created, "2026-%02d-%02dT10:00:00.000Z", 1 + i % 12, 1 + i % 28);
    bookings.push_back({{"serviceTypeId", util::newUuid()},
                        {"travelerIds", {traveler}},
                        {"travelDate", "2026-12-01"},
                        {"details", json::object()},
                        {"saleAmount", i % 3 == 1 ? 1300000.0 : 500.0 + i % 100},
                        {"saleCurrency", currencies[i % 3]},
                        {"costAmount", 400.0},
                        {"costCurrency", "USD"},
                        {"status", "confirmed"},
                        {"createdAt", created}});
  }
  // Travellers go in before the bookings that name them, and in the same transaction, so no state
  // with half of them can be left behind.
  store::transaction(db, [&](store::Connection& c) {
    app::entities::seed(c, app::entities::travelers(), tenantId, travelers);
    app::entities::seed(c, app::entities::bookings(), tenantId, bookings);
  });
  refreshStatistics(db);
  const std::string token = signIn(client, phone);
  for (const std::string format : {"pdf", "xlsx"}) {
    std::vector<double> ms;
    std::string file;
    // Three downloads give a median at index 1 once sorted. Each one opens its own connection, and
    // `file` keeps the last, whose size is printed.
    for (int i = 0; i < 3; ++i) {
      const auto begin = Clock::now();
      file = download(
          "http://127.0.0.1:" + std::to_string(port) + "/api/v1/reports/receivables?format=" + format, token);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s GET /reports/receivables?format=%s, %d customers, median ms (target <= 2000): %.0f\n",
                label.c_str(), format.c_str(), kCustomers, ms[1]);
    // download does not check the status, so this size is the hint that a real file came back and
    // not a short error answer.
    std::printf("%s GET /reports/receivables?format=%s, %d customers, bytes: %zu\n", label.c_str(),
                format.c_str(), kCustomers, file.size());
  }
}
// GET /bookings?q= over one office of 50,000 bookings of its own: a destination word that one booking in ten
// holds and one booking's number, median and p99 latency of sequential requests.
void bookingSearch(const std::string& label, tarvo::store::Database& db, Client& client,
                   const std::string& passwordHash) {
  using namespace tarvo;
  constexpr int kBookings = 50000, kBatch = 5000;
  static const char* kPlaces[] = {"Istanbul", "Dubai",  "Cairo",  "Beirut", "Amman",
                                  "Doha",     "Riyadh", "Jeddah", "Muscat", "Baku"};
  const std::string phone = "09" + std::to_string(10000000 + randombytes_uniform(89999999));
  const auto office = store::transaction(db, [&](store::Connection& c) {
    return app::createOffice(c, {"مكتب الحجوزات", "مدير", phone, passwordHash});
  });
  const std::string token = signIn(client, phone);
  // The bookings share one service type id, and nothing here creates such a type; the same holds
  // for the traveller ids below.
  const std::string serviceType = util::newUuid();
  for (int start = 0; start < kBookings; start += kBatch) {
    json batch = json::array();
    for (int i = start; i < start + kBatch; ++i) {
      char number[24];
      // Numbers start at 1 and are padded to five digits, so i = 31414 gives B2026-31415, the one
      // the second search looks for.
      std::snprintf(number, sizeof number, "B2026-%05d", i + 1);
      batch.push_back(
          {{"number", number},
           {"serviceTypeId", serviceType},
           {"travelerIds", {util::newUuid()}},
           {"travelDate", "2026-08-01"},
           {"details",
            {{"origin", "Damascus"}, {"destination", kPlaces[i % 10]}, {"reference", numbered("PNR", i)}}},
           {"saleAmount", 500},
           {"saleCurrency", "USD"},
           {"costAmount", 400},
           {"costCurrency", "USD"},
           {"status", i % 5 == 0 ? "done" : "processing"}});
    }
    store::transaction(db, [&](store::Connection& c) {
      app::entities::seed(c, app::entities::bookings(), office.tenantId, batch);
    });
  }
  refreshStatistics(db);
  // Both searches are in lower case while the stored texts are "Istanbul" and "B2026-31415", so a
  // hit needs a comparison that ignores case. The first matches 5000 bookings, the second one.
  for (const char* query : {"ist", "b2026-31415"}) {
    const auto ms = timedGets(client, token, std::string{"/bookings?q="} + query, 200, "total");
    std::printf("%s GET /bookings?q=%s median ms, 50000 bookings (target <= 10): %.2f\n", label.c_str(),
                query, ms[ms.size() / 2]);
    std::printf("%s GET /bookings?q=%s p99 ms, 50000 bookings: %.2f\n", label.c_str(), query,
                ms[ms.size() * 99 / 100]);
  }
}

// Push: 40 requests of 1000 suppliers each, then the whole feed pulled page by page.
void syncRates(const std::string& label, tarvo::store::Database& db, Client& client,
               const std::string& token) {
  using namespace tarvo;
  constexpr int kPushes = 40, kPerPush = 1000;
  // The bodies are built before the clock starts, so making 40,000 changes with their ids is not
  // counted in the push rate.
  std::vector<std::string> bodies;
  for (int p = 0; p < kPushes; ++p) {
    json changes = json::array();
    for (int i = 0; i < kPerPush; ++i) {
      // The id stands both on the change and inside its data, and the two have to be the same.
      const std::string id = util::newUuid();
      changes.push_back({{"entity", "suppliers"},
                         {"id", id},
                         {"op", "upsert"},
                         {"data",
                          {{"id", id},
                           {"name", "مورد رقم " + std::to_string(p * kPerPush + i)},
                           {"type", "agent"},
                           {"currency", "USD"},
                           {"isActive", 1},
                           {"phone", "0112233445"},
                           {"notes", "ملاحظة قصيرة عن المورد"},
                           {"updatedAt", "2026-05-01T10:00:00.000Z"}}},
                         {"clientTs", "2026-05-01T10:00:00.000Z"}});
    }
    bodies.push_back(json{{"deviceId", tarvo::util::newUuid()}, {"changes", changes}}.dump());
  }
  auto begin = Clock::now();
  // Counted from the server's answers and not from what was sent, so rejected changes lower the
  // rate. An error object without "accepted" adds 0.
  std::size_t accepted = 0;
  for (const auto& body : bodies)
    accepted += client.call("POST", "/api/v1/sync/push", body, token)["accepted"].size();
  double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf("%s pushed changes/s (1000 a request): %.0f\n", label.c_str(),
              static_cast<double>(accepted) / elapsed);

  // Only the server's part is timed: this client's parsing of each page is left out.
  refreshStatistics(db);
  elapsed = 0;
  std::size_t pulled = 0;
  // The pull starts from version 0, the beginning of the feed.
  std::int64_t since = 0;
  for (bool more = true; more;) {
    begin = Clock::now();
    const std::string body =
        client.send("GET", "/api/v1/sync/pull?since=" + std::to_string(since), "", token);
    elapsed += std::chrono::duration<double>(Clock::now() - begin).count();
    const json page = json::parse(body);
    pulled += page["changes"].size();
    // The page's version is where the next request goes on; without this step the loop would ask
    // for the same page again. An answer without "version" or "hasMore" throws at the conversion
    // and ends the bench rather than looping.
    since = page["version"];
    more = page["hasMore"];
  }
  std::printf("%s pulled changes/s (pages of 500): %.0f\n", label.c_str(),
              static_cast<double>(pulled) / elapsed);
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init has to come before the random phones and the password hash below; a negative
  // result means the library cannot be used.
  if (argc != 3 || sodium_init() < 0) {
    std::fprintf(stderr, "usage: tarvo_server_bench LABEL DATABASE_URL\n");
    return 2;
  }
  const std::string label = argv[1];
  tarvo::util::keepFreedMemory();          // as the server's own main does
  spdlog::set_level(spdlog::level::warn);  // one figure per line: no line per recorded voucher
  using namespace tarvo;
  auto db = store::openDatabase(argv[2], 8);
  app::AppOptions options;
  options.logRequests = false;
  app::App app{*db, app::generateSecrets(), options};
  http::ServerOptions httpOptions;
  httpOptions.threads = 4;
  // The handler refers to app, and app to the database. Declared in this order, the server is
  // destroyed first, so no request can reach an app that is gone.
  http::HttpServer server{httpOptions, [&app](const http::Request& r) { return app.handle(r); }};

  const std::string phone = "09" + std::to_string(10000000 + randombytes_uniform(89999999));
  // Hashed once and reused for each office that signs in, since a hash is made slow and heavy on
  // purpose. It must be of the same word that signIn sends.
  const std::string passwordHash = app.services().passwords.hash("bench-password");
  const auto office = store::transaction(*db, [&](store::Connection& c) {
    return app::createOffice(c, {"مكتب القياس", "مدير", phone, passwordHash});
  });
  // The options above set no port, so the server is asked which one it has.
  Client client{"http://127.0.0.1:" + std::to_string(server.port())};
  const std::string token = signIn(client, phone);
  // TARVO_BENCH_ONLY="finance suppliers" runs only the named parts.
  const char* only = std::getenv("TARVO_BENCH_ONLY");
  // Unset, the variable runs every part; set but empty, it runs none. The names are looked for as
  // plain substrings, so the separator between them does not matter.
  const auto wanted = [only](std::string_view part) {
    return !only || std::string_view{only}.find(part) != std::string_view::npos;
  };
  // Goes before the other parts, whose data is built in this same process and would raise the
  // resident memory it reports.
  if (wanted("flood")) largeBodyFlood(label, server.port());
  if (wanted("sync")) syncRates(label, *db, client, token);
  // The finance office's bookings name its travellers.
  if (wanted("travelers") || wanted("finance")) travelerSearch(label, *db, client, office.tenantId, token);
  // This part, the bookings and the exports each create and sign in to an office of their own, so
  // they can run alone or in any order.
  if (wanted("suppliers")) supplierSearch(label, *db, client, passwordHash);
  if (wanted("bookings")) bookingSearch(label, *db, client, passwordHash);
  if (wanted("finance")) financeBalances(label, *db, client, server.port(), office.tenantId, token);
  if (wanted("exports")) receivablesExports(label, *db, client, server.port(), passwordHash);
  if (wanted("me")) {
    // The quiet run has to come first, as its p99 is the base for the flood run. Both use 50
    // connections for 5 seconds to be comparable.
    const double quiet = printMeLoad(label, server.port(), token, 50, 5);
    printMeUnderFlood(label, server.port(), token, 50, 5, quiet);
    printMeLoad(label, server.port(), token, 1000, 5);
  }
  // Stops the server while app and the database, which its handler uses, still exist.
  server.stop();
  return 0;
}
