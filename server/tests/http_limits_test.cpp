// Request bodies: refused by their declared length or at their route's limit before more is read, and held in
// a memory that all connections share. Response bodies made of several pieces.
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "raw_client.hpp"
#include "support.hpp"

namespace tarvo::test {
namespace {

// Drives the server over raw sockets, so that a test decides exactly which bytes are sent and
// when, including requests that stop halfway; one test instead hands a request straight to the
// application. The ServerTest cases run the whole application and check its JSON envelope, while
// the HttpLayer cases start an HttpServer of their own around a small handler. Reading with
// readAll ends when the server closes, so such a request either asks for Connection: close or is
// one that must make the server close. readReply takes a single reply and leaves the connection
// usable for the next.
std::string chunk(const std::string& data) {
  char size[32];
  // The size is written in bare hexadecimal, so 65536 bytes are announced as "10000". Empty data
  // would give "0\r\n\r\n", which ends a chunked body, so callers pass data that is not empty.
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

constexpr std::size_t kSixtyMiB = 60 * 1024 * 1024;

// The test server's API limit is 256 KiB; none of these bodies is ever sent in full.
TEST_F(ServerTest, OversizedBodiesAreRefusedBeforeTheyAreRead) {
  const std::string login =
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n";
  std::string chunked = login + "Transfer-Encoding: chunked\r\n\r\n";
  // Four chunks make 262144 bytes, exactly the limit, and the fifth goes over it. Without a last
  // chunk the server cannot wait for the end of the body before it answers.
  for (int i = 0; i < 5; ++i) chunked += chunk(std::string(64 * 1024, ' '));  // 320 KiB, no last chunk
  const struct {
    const char* name;
    std::string request;
  } cases[] = {
      {"declared length", login + "Content-Length: " + std::to_string(kSixtyMiB) + "\r\n\r\n"},
      {"declared length, waiting for 100-continue",
       login + "Content-Length: " + std::to_string(kSixtyMiB) + "\r\nExpect: 100-continue\r\n\r\n"},
      {"chunked", chunked},
      {"a page route, which takes no body", "GET / HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection{server.port()};
    connection.send(c.request);
    // None of these requests asks for the connection to be closed, so the read ends only if the
    // server closes it after refusing.
    const RawReply reply = parseReply(connection.readAll());
    EXPECT_EQ(reply.status, 413) << reply.head;
    EXPECT_NE(reply.head.find("Connection: close"), std::string::npos) << reply.head;
    // With exceptions off, a body that is not JSON parses to a discarded value. Swapping it for an
    // empty object lets the value() calls below fall back to their defaults and fail as
    // expectations, where a non-object would make them throw.
    json envelope = json::parse(reply.body, nullptr, false);
    if (!envelope.is_object()) envelope = json::object();
    EXPECT_EQ(envelope.value("statusCode", 0), 413) << reply.body;
    EXPECT_EQ(envelope.value("code", ""), "PAYLOAD_TOO_LARGE") << reply.body;
    EXPECT_FALSE(envelope.value("message", "").empty()) << reply.body;
  }
}

// The expected 422 shows that the body arrived whole: the JSON parsed and only then failed
// validation on its short phone number. A body cut short would not parse as JSON and could not get
// that far.
TEST_F(ServerTest, BodiesWithinTheLimitArriveChunkedOrAfterContinue) {
  const std::string body = R"({"phone":"123","password":"x"})";
  const std::string head =
      "POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n";
  {
    SCOPED_TRACE("chunked, then a second request on the same connection");
    RawConnection connection{server.port()};
    // The cut after 10 bytes falls just inside the opening quote of the phone value, so neither
    // chunk is JSON by itself. The chunks are 10 and 20 bytes long, announced as "a" and "14".
    connection.send(head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(body.substr(0, 10)) +
                    chunk(body.substr(10)) + "0\r\n\r\n");
    EXPECT_EQ(connection.readReply().status, 422);
    // A byte of the chunked body left unread would be taken for the start of this request. It asks
    // for the connection to close so that readAll can end.
    connection.send(head + "Content-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
    EXPECT_EQ(parseReply(connection.readAll()).status, 422);
  }
  {
    SCOPED_TRACE("100-continue");
    RawConnection connection{server.port()};
    connection.send(head + "Content-Length: " + std::to_string(body.size()) +
                    "\r\nExpect: 100-continue\r\n\r\n");
    // The body is held back until the interim reply has come. The exact comparison also shows that
    // nothing was sent ahead of it.
    EXPECT_EQ(connection.readUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    connection.send(body);
    EXPECT_EQ(connection.readReply().status, 422);
  }
}

// Sets the refusal by hand and calls the application without a socket, so both codes can be
// checked without filling any limit. The page path "/" must answer with the same JSON envelope as
// the API path.
TEST_F(ServerTest, RefusedBodiesAnswerTheEnvelopeOnEveryPath) {
  for (const std::string path : {"/api/v1/auth/login", "/"}) {
    for (const auto& [refusal, code] : {std::pair{413, "PAYLOAD_TOO_LARGE"}, std::pair{503, "SERVER_BUSY"}}) {
      http::Request request;
      request.method = "POST";
      request.path = path;
      request.refusal = refusal;
      const json envelope = json::parse(server.app().handle(request).body);
      EXPECT_EQ(envelope["statusCode"], refusal) << path;
      EXPECT_EQ(envelope["code"], code) << path;
    }
  }
}

// The HTTP layer alone: each request answers its refusal, or 200 with the size of the body it got.
http::Response echo(const http::Request& request) {
  // A refusal of 0 means the body was accepted. The handler is called for refused requests too,
  // and its answer is what the client gets.
  return {request.refusal ? request.refusal : 200, {}, std::to_string(request.body.size())};
}

// Builds the head only; the caller sends the body, or leaves it out. An extra header must bring
// its own "\r\n", because the blank line that ends the head follows it directly.
std::string post(const std::string& path, std::size_t length, const std::string& extraHeader = {}) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: t\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n" +
         extraHeader + "\r\n";
}

// The limits are inclusive: 10 bytes pass on "/json" and 11 are refused, and likewise 1000 and
// 1001 on "/files".
TEST(HttpLayer, EachRouteHasItsOwnBodyLimit) {
  http::ServerOptions options;
  // The limit is chosen from the request's head, so the path has to be enough to decide it before
  // the body is read.
  options.bodyLimit = [](const http::Request& head) -> std::size_t {
    return head.path == "/files" ? 1000 : 10;
  };
  http::HttpServer server{options, echo};
  const struct {
    const char* path;
    std::size_t size;
    int status;
  } cases[] = {{"/json", 10, 200}, {"/json", 11, 413}, {"/files", 1000, 200}, {"/files", 1001, 413}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string{c.path} + " " + std::to_string(c.size));
    RawConnection connection{server.port()};
    connection.send(post(c.path, c.size) + std::string(c.size, 'x'));
    const RawReply reply = parseReply(connection.readAll());
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(reply.body, std::to_string(c.size));
    }
  }
}

// One body of 800 bytes fits in the 1000 shared by all connections, but two need 1600. The second
// is therefore refused with 503, as a lack of room, and not with the 413 of a body too big for its
// route.
TEST(HttpLayer, BodiesShareABoundedMemory) {
  http::ServerOptions options;
  options.bodyMemory = 1000;
  http::HttpServer server{options, echo};
  RawConnection first{server.port()};
  first.send(post("/a", 800, "Expect: 100-continue\r\n"));
  // The continue shows that the first body's 800 bytes are set aside.
  ASSERT_EQ(first.readUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  {
    RawConnection second{server.port()};
    // Only the head is sent, so the refusal has to come from the declared length while the first
    // connection still holds its share.
    second.send(post("/b", 800));
    EXPECT_EQ(parseReply(second.readAll()).status, 503);
  }
  first.send(std::string(800, 'x'));
  EXPECT_EQ(parseReply(first.readAll()).body, "800");
  // Opened only after the first reply has been read to its end, because 800 more bytes fit only
  // once the first 800 have been given back.
  RawConnection third{server.port()};
  third.send(post("/c", 800) + std::string(800, 'x'));
  EXPECT_EQ(parseReply(third.readAll()).body, "800");  // the first body's share came back
}

// The body is the response's own "a" followed by its pieces in order, 370002 bytes in all. The
// empty first piece adds nothing and must not be taken for the end.
TEST(HttpLayer, ABodyInPiecesGoesOutWholeAndKeepsTheConnection) {
  const std::vector<std::string> pieces{"", std::string(300'000, 'b'), "c", std::string(70'000, 'd')};
  const std::string whole = "a" + pieces[1] + pieces[2] + pieces[3];
  // The handler holds the pieces by reference, so they are declared before the server and outlive
  // it.
  http::HttpServer server{{}, [&](const http::Request&) {
                            http::Response response{200, {}, "a"};
                            response.pieces = pieces;
                            return response;
                          }};
  RawConnection connection{server.port()};
  const std::string get = "GET /f HTTP/1.1\r\nHost: t\r\n\r\n";
  connection.send(get + get);  // the second waits behind the first on the kept connection
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RawReply reply = connection.readReply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.head.find("Content-Length: " + std::to_string(whole.size())), std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of thousands of bytes.
    EXPECT_TRUE(reply.body == whole);
  }
  // HEAD must announce the same length as GET but send none of the pieces, although the handler
  // returns them for both.
  connection.send("HEAD /f HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  const RawReply head = parseReply(connection.readAll());
  EXPECT_NE(head.head.find("Content-Length: " + std::to_string(whole.size())), std::string::npos);
  EXPECT_TRUE(head.body.empty());
}

// The end of a body that is still being read goes out as it comes. A read that fails, or ends short of the
// length announced, closes the connection: the client sees a short body, never a part taken for the whole.
TEST(HttpLayer, TheRestOfABodyGoesOutAsItIsReadOrTheConnectionCloses) {
  // 300001 bytes come later; with the "a" sent first, a whole body is 300002.
  const std::string later = std::string(300'000, 'b') + "c";
  http::HttpServer server{
      {}, [&](const http::Request& request) {
        http::Response response{200, {}, "a"};
        // Each request gets its own list. The shared pointer keeps it alive after the handler
        // returns, and copies of the callback drain the same list. Pieces are taken from the back,
        // so the long run of "b" goes out before "c".
        auto left = std::make_shared<std::vector<std::string>>(
            std::vector<std::string>{"c", later.substr(0, 300'000)});  // the last first
        // For "/short" the announced length is 7 more than the callback will ever supply.
        response.laterBytes = later.size() + (request.path == "/short" ? 7 : 0);
        // Each call gives the next piece, and an empty optional marks the end. For "/fails" the
        // first call still succeeds and the second throws with "c" unsent, so the failure comes
        // when part of the body has already been handed over.
        response.later = [left, fails = request.path == "/fails"]() -> std::optional<std::string> {
          if (left->empty()) return std::nullopt;
          if (left->size() == 1 && fails) throw std::runtime_error("the read failed");
          std::string piece = std::move(left->back());
          left->pop_back();
          return piece;
        };
        return response;
      }};
  {
    RawConnection connection{server.port()};
    const std::string get = "GET /whole HTTP/1.1\r\nHost: t\r\n\r\n";
    connection.send(get + get);  // the second on the kept connection
    for (int i = 0; i < 2; ++i) {
      const RawReply reply = connection.readReply();
      EXPECT_NE(reply.head.find("Content-Length: " + std::to_string(1 + later.size())), std::string::npos);
      EXPECT_TRUE(reply.body == "a" + later) << reply.body.size() << " bytes";
    }
  }
  const std::size_t whole = 1 + later.size();
  // The totals announced are 300009 for "/short" and 300002 for "/fails"; both bodies must stay
  // below their total.
  for (const auto& [path, announced] : {std::pair{"/short", whole + 7}, std::pair{"/fails", whole}}) {
    SCOPED_TRACE(path);
    RawConnection connection{server.port()};
    connection.send("GET " + std::string{path} + " HTTP/1.1\r\nHost: t\r\n\r\n");
    const RawReply reply = parseReply(connection.readAll());  // ends when the server closes
    // The length went out in the head before the shortfall was known, so it still names the full
    // size and lets the client notice that bytes are missing.
    EXPECT_NE(reply.head.find("Content-Length: " + std::to_string(announced)), std::string::npos);
    EXPECT_LT(reply.body.size(), announced);
  }
}

}  // namespace
}  // namespace tarvo::test
