#include "http/http_server.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/connection.hpp"
#include "http/descriptors.hpp"

namespace tarvo::http {
namespace {

using namespace std::chrono_literals;
constexpr auto kRetryPause = 100ms;        // before accepting again when out of descriptors or room
constexpr auto kQuietBetweenBursts = 5s;   // a shortage after this long without one is logged again
constexpr std::size_t kRoomPerRound = 32;  // idle connections closed at once for waiting newcomers

bool outOfDescriptors(const std::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory || ec == std::error_code{ENFILE, std::system_category()};
}

// Descriptors held back for the moment they run out: given up then, they leave room to log the shortage and
// close idle connections.
class SpareDescriptors {
 public:
  SpareDescriptors() { hold(); }
  ~SpareDescriptors() { release(); }
  SpareDescriptors(const SpareDescriptors&) = delete;
  SpareDescriptors& operator=(const SpareDescriptors&) = delete;

  void hold() {
    while (fds_.size() < kCount) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      fds_.push_back(fd);
    }
  }
  void release() {
    for (const int fd : fds_) ::close(fd);
    fds_.clear();
  }

 private:
  static constexpr std::size_t kCount = 4;
  std::vector<int> fds_;
};

}  // namespace

// The accepting side. Its handlers run on one strand; connections run on strands of their own.
struct HttpServer::Impl {
  Impl(const ServerOptions& options, Handler handler)
      : hub{std::move(handler),
            options.bodyLimit,
            options.bodySinks,
            BodyBudget{options.bodyMemory},
            {},
            {},
            {}},
        cap{connectionCap(descriptorLimit())} {
    hub.closed = [this] {
      --open;
      if (!hub.stopping) asio::post(*strand, [this] { connectionClosed(); });
    };
  }

  void listen(const std::string& host, std::uint16_t wantedPort) {
    asio::ip::tcp::resolver resolver{*io};
    const asio::ip::tcp::endpoint endpoint =
        resolver.resolve(host, std::to_string(wantedPort)).begin()->endpoint();
    acceptor.emplace(*strand);
    acceptor->open(endpoint.protocol());
    acceptor->set_option(asio::socket_base::reuse_address(true));
    acceptor->bind(endpoint);
    acceptor->listen(asio::socket_base::max_listen_connections);
    port = acceptor->local_endpoint().port();
    asio::post(*strand, [this] { acceptNext(); });
  }

  void acceptNext() {
    if (open >= cap) {
      full = true;
      return waitForRoom();
    }
    acceptor->async_accept(asio::make_strand(*io), [this](std::error_code ec, asio::ip::tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        ++open;
        std::make_shared<Connection>(std::move(socket), hub)->start();
        return acceptNext();
      }
      if (!outOfDescriptors(ec)) return acceptNext();  // a client that left before it was accepted
      spares.release();
      shortage("out of file descriptors (limit " + std::to_string(descriptorLimit()) + ")");
      makeRoom();
      retryAfterPause([this] {
        spares.hold();
        acceptNext();
      });
    });
  }

  // At the cap: when a newcomer knocks, idle connections make room for it; room arrives through
  // connectionClosed, and the check repeats while it has not.
  void waitForRoom() {
    acceptor->async_wait(asio::ip::tcp::acceptor::wait_read, [this](std::error_code ec) {
      if (ec || !full) return;
      shortage("connection limit of " + std::to_string(cap) + " reached");
      makeRoom();
      retryAfterPause([this] {
        if (full) waitForRoom();
      });
    });
  }

  void connectionClosed() {
    if (!full || open >= cap) return;
    full = false;
    pause->cancel();
    acceptor->cancel();  // ends the wait for a newcomer
    acceptNext();
  }

  void makeRoom() {
    for (const auto& connection : hub.idle.takeOldest(kRoomPerRound)) connection->closeIfIdle();
  }

  template <typename Then>
  void retryAfterPause(Then then) {
    pause->expires_after(kRetryPause);
    pause->async_wait([then = std::move(then)](std::error_code ec) {
      if (!ec) then();
    });
  }

  void shortage(const std::string& cause) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShortage > kQuietBetweenBursts)
      spdlog::warn("{}, {} connections open: new connections wait and idle ones are closed to make room",
                   cause, open.load());
    lastShortage = now;
  }

  // Declared first, so it outlives the io_context: connections reach it until they are destroyed.
  ConnectionHub hub;
  const std::size_t cap;
  std::atomic<std::size_t> open{0};
  std::atomic<std::uint16_t> port{0};
  std::unique_ptr<asio::io_context> io = std::make_unique<asio::io_context>();
  std::optional<asio::strand<asio::io_context::executor_type>> strand{asio::make_strand(*io)};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io->get_executor()};
  std::optional<asio::ip::tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> pause{*strand};
  std::vector<std::thread> threads;
  // Below: on the strand only.
  SpareDescriptors spares;
  bool full = false;
  std::chrono::steady_clock::time_point lastShortage{};
};

HttpServer::HttpServer(const ServerOptions& options, Handler handler)
    : impl_{std::make_unique<Impl>(options, std::move(handler))} {
  try {
    impl_->listen(options.host, options.port);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " +
                             e.what());
  }
  for (std::size_t i = 0; i < std::max<std::size_t>(options.threads, 1); ++i)
    impl_->threads.emplace_back([io = impl_->io.get()] { io->run(); });
}

HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::stop() {
  if (!impl_->io) return;
  impl_->hub.stopping = true;
  impl_->io->stop();
  for (auto& thread : impl_->threads) thread.join();
  impl_->threads.clear();
  // I/O objects go before their io_context; destroying it destroys the connections still open.
  impl_->acceptor.reset();
  impl_->pause.reset();
  impl_->work.reset();
  impl_->strand.reset();
  impl_->io.reset();
}

}  // namespace tarvo::http
