#pragma once
// A bare TCP client for requests that an HTTP library would not send: partial bodies, lying lengths, floods
// of idle connections. Every read ends at its deadline.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::test {

struct RawReply {
  int status = 0;  // 0: no answer
  std::string head;
  std::string body;
};

class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the server has closed or reset the connection.
  bool send(std::string_view bytes);
  // What arrives until `marker` has been seen, the server closes, or the deadline passes.
  std::string readUntil(std::string_view marker);
  std::string readAll() { return readUntil({}); }
  // One whole answer (head and Content-Length bytes of body), leaving the connection open.
  RawReply readReply();

 private:
  int fd_ = -1;
};

// Splits the first answer out of the bytes read.
RawReply parseReply(const std::string& bytes);

// One GET with "Connection: close"; status 0 when no answer came within the timeout.
RawReply rawGet(std::uint16_t port, const std::string& path,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace tarvo::test
