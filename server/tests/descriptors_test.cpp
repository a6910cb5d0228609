// Running out of descriptors: the server keeps answering while a flood of connections holds them, recovers
// once they are closed, and says so once.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/descriptors.hpp"
#include "http/http_server.hpp"
#include "raw_client.hpp"

namespace tarvo::test {
namespace {

constexpr rlim_t kChildLimit = 256;

void setSoftLimit(rlim_t soft) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(soft, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// A plain HTTP server in a child process, so that its descriptor limit is its own; its log is kept.
class ChildServer {
 public:
  enum class Limit { beforeStart, afterStart };

  explicit ChildServer(Limit when) {
    int portPipe[2], logPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(logPipe) != 0) throw std::runtime_error("pipe");
    std::fflush(nullptr);  // nothing of ours in the child's copy of the buffers
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(logPipe[1], STDOUT_FILENO);
      ::dup2(logPipe[1], STDERR_FILENO);
      ::close(logPipe[0]);
      ::close(portPipe[0]);
      spdlog::flush_on(spdlog::level::warn);  // the child ends by SIGKILL
      setSoftLimit(when == Limit::beforeStart ? kChildLimit : 4096);
      http::ServerOptions options;
      options.threads = 2;
      http::HttpServer server{options, [](const http::Request&) { return http::Response{200, {}, "ok"}; }};
      if (when == Limit::afterStart) setSoftLimit(kChildLimit);
      const std::uint16_t port = server.port();
      if (::write(portPipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(portPipe[1]);
    ::close(logPipe[1]);
    log_ = logPipe[0];
    if (::read(portPipe[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(portPipe[0]);
  }

  ~ChildServer() {
    stop();
    ::close(log_);
  }

  std::uint16_t port() const { return port_; }

  // Ends the child; returns what it logged.
  std::string stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(log_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  pid_t pid_ = -1;
  int log_ = -1;
  std::uint16_t port_ = 0;
};

// Connections that connect and then say nothing; closed with the vector's owner.
class Flood {
 public:
  Flood(std::uint16_t port, int count) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      fds_.push_back({fd, POLLOUT, 0});
    }
    // Wait for the handshakes, so that the server has them all queued.
    for (std::size_t waiting = fds_.size(); waiting > 0;) {
      if (::poll(fds_.data(), fds_.size(), 2000) <= 0) break;
      waiting = std::ranges::count_if(fds_, [](const pollfd& p) { return p.revents == 0; });
      for (auto& p : fds_)
        if (p.revents) p.events = 0;
    }
  }
  ~Flood() {
    for (const auto& p : fds_) ::close(p.fd);
  }
  std::size_t size() const { return fds_.size(); }

 private:
  std::vector<pollfd> fds_;
};

TEST(Descriptors, ServerKeepsAnsweringWhenTheyRunOut) {
  setSoftLimit(4096);  // this process holds the flood's ends
  for (const auto when : {ChildServer::Limit::beforeStart, ChildServer::Limit::afterStart}) {
    SCOPED_TRACE(when == ChildServer::Limit::beforeStart ? "limit set before start" : "limit lowered later");
    ChildServer child{when};
    ASSERT_NE(child.port(), 0);
    {
      Flood flood{child.port(), 300};
      ASSERT_EQ(flood.size(), 300u);
      EXPECT_EQ(rawGet(child.port(), "/").body, "ok") << "while the flood holds its connections";
    }
    EXPECT_EQ(rawGet(child.port(), "/").body, "ok") << "after the flood";
    const std::string log = child.stop();
    std::size_t reports = 0;
    for (auto at = log.find("new connections wait"); at != std::string::npos;
         at = log.find("new connections wait", at + 1))
      ++reports;
    EXPECT_EQ(reports, 1u) << log;
  }
}

TEST(Descriptors, StartUpRaisesTheSoftLimitToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  setSoftLimit(kChildLimit);
  http::raiseDescriptorLimit();
  rlimit after{};
  ::getrlimit(RLIMIT_NOFILE, &after);
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
}

}  // namespace
}  // namespace tarvo::test
