/*
 * Drives one client connection as a chain of callbacks on its strand: wait for a request, feed the
 * parser, call the handler, write the answer, then start over or close. Pending socket operations
 * hold a shared_ptr, which keeps the connection alive between steps. While it waits it stands in
 * the hub's idle list, from which the accepting side picks connections to close. One timer serves
 * the request, write and linger deadlines in turn, and timeouts and socket errors alike end in
 * close.
 */
#include "http/connection.hpp"

#include <spdlog/spdlog.h>

#include <iterator>

namespace tarvo::http {
namespace {

using namespace std::chrono_literals;
constexpr auto kRequestTime = 60s;  // waiting for a request and reading it
constexpr auto kWriteTime = 60s;
constexpr auto kLingerTime = 2s;  // after an answer to a request that was not read to its end
constexpr std::size_t kReadBuffer = 16 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string peerAddress(const asio::ip::tcp::socket& socket) {
  std::error_code ec;
  asio::ip::address address = socket.remote_endpoint(ec).address();
  if (ec) return {};
  // A dual-stack socket reports an IPv4 client as a mapped IPv6 address; unwrapped, one client has
  // one spelling.
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

bool mayHaveBody(int status) { return status >= 200 && status != 204 && status != 304; }

std::string responseHead(const Response& response, std::size_t bodySize, bool keepAlive) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     http_status_str(static_cast<http_status>(response.status)) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  if (mayHaveBody(response.status)) head += "Content-Length: " + std::to_string(bodySize) + "\r\n";
  head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

}  // namespace

// The list keeps a raw pointer to the mark, so the mark must stay in place until removed;
// ~Connection sees to that.
void IdleConnections::add(const std::shared_ptr<Connection>& connection, Mark& mark) {
  std::lock_guard lock{mutex_};
  if (mark.listed) return;
  mark.at = list_.insert(list_.end(), Entry{connection, &mark});
  mark.listed = true;
}

void IdleConnections::remove(Mark& mark) {
  std::lock_guard lock{mutex_};
  if (!mark.listed) return;
  list_.erase(mark.at);
  mark.listed = false;
}

// Clears each mark under the lock, so a later remove does nothing instead of erasing a dead
// iterator. The caller gets the connections to close outside the lock: dropping a last reference
// runs ~Connection, which takes the same mutex.
std::vector<std::shared_ptr<Connection>> IdleConnections::takeOldest(std::size_t count) {
  std::vector<std::shared_ptr<Connection>> taken;
  std::lock_guard lock{mutex_};
  while (taken.size() < count && !list_.empty()) {
    auto [weak, mark] = std::move(list_.front());
    mark->listed = false;
    list_.pop_front();
    if (auto connection = weak.lock()) taken.push_back(std::move(connection));
  }
  return taken;
}

Connection::Connection(asio::ip::tcp::socket socket, ConnectionHub& hub)
    : socket_{std::move(socket)},
      timer_{socket_.get_executor()},
      hub_{hub},
      reader_{hub.bodyLimit, hub.bodySinks, hub.budget},
      peer_{peerAddress(socket_)},
      buffer_(kReadBuffer) {}

Connection::~Connection() {
  hub_.idle.remove(idle_);
  hub_.closed();
}

void Connection::start() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->waitForRequest(); });
}

void Connection::closeIfIdle() {
  // waiting_ is checked on the strand, so a connection whose next request has begun meanwhile
  // stays open.
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (self->waiting_) self->close();
  });
}

void Connection::waitForRequest() {
  waiting_ = true;
  continueSent_ = false;
  // Listed before process, which takes it off again if buffered bytes already start a request.
  hub_.idle.add(shared_from_this(), idle_);
  // Set once per request and not renewed by reads, so a client sending slowly gets no extra time.
  deadline(kRequestTime);
  process();  // a pipelined request may already be in the buffer
}

void Connection::read() {
  begin_ = end_ = 0;  // while a request is being read the parser takes every byte it is given
  socket_.async_read_some(asio::buffer(buffer_),
                          [self = shared_from_this()](std::error_code ec, std::size_t n) {
                            if (ec) return self->close();
                            self->end_ = n;
                            self->process();
                          });
}

void Connection::process() {
  if (begin_ < end_) {
    if (waiting_) {
      waiting_ = false;
      hub_.idle.remove(idle_);
    }
    // Bytes not taken stay for the next request: if feed takes 300 of 500, begin_ becomes 300 and
    // the process call in waitForRequest feeds the other 200.
    begin_ += reader_.feed(buffer_.data() + begin_, end_ - begin_);
  }
  switch (reader_.status()) {
    case RequestReader::Status::reading:
      if (!reader_.awaitsContinue() || continueSent_) return read();
      continueSent_ = true;
      asio::async_write(socket_, asio::buffer(kContinue),
                        [self = shared_from_this()](std::error_code ec, std::size_t) {
                          if (ec) return self->close();
                          self->read();
                        });
      return;
    case RequestReader::Status::malformed:
      return write({reader_.errorStatus(), {}, {}}, false, After::drainThenClose);
    case RequestReader::Status::complete:
    case RequestReader::Status::refused:
      return answer();
  }
}

void Connection::answer() {
  timer_.expires_at(std::chrono::steady_clock::time_point::max());  // a handler may take its time
  Request& request = reader_.request();
  request.peer = peer_;
  const bool head = request.method == "HEAD";
  // Stands for a refused request, whose remaining bytes may still be arriving.
  After after = After::drainThenClose;
  if (reader_.status() == RequestReader::Status::complete)
    after = reader_.keepAlive() && !hub_.stopping ? After::nextRequest : After::close;
  Response response;
  try {
    response = hub_.handler(request);
  } catch (const std::exception& e) {
    spdlog::error("{} {}: {}", request.method, request.path, e.what());
    response = {500, {}, {}};
  }
  // `request` refers into the reader, so everything needed from it is taken before this reset. The
  // reset also readies the reader for the next request.
  reader_.reset();  // the body's memory is given back before the answer goes out
  write(std::move(response), head, after);
}

// The answer is kept in members because async_write only refers to its buffers; they must not
// change until it completes.
void Connection::write(Response response, bool head, After after) {
  // Sized before the body is moved out, and for HEAD too, which announces a length but sends no
  // body.
  head_ = responseHead(response, response.bodySize(), after == After::nextRequest);
  body_.clear();
  later_ = nullptr;
  laterLeft_ = 0;
  if (!head) {
    body_.push_back(std::move(response.body));
    std::move(response.pieces.begin(), response.pieces.end(), std::back_inserter(body_));
    later_ = std::move(response.later);
    laterLeft_ = response.laterBytes;
  }
  deadline(kWriteTime);
  std::vector<asio::const_buffer> buffers{asio::buffer(head_)};
  for (const auto& piece : body_) buffers.push_back(asio::buffer(piece));
  asio::async_write(socket_, buffers, [self = shared_from_this(), after](std::error_code ec, std::size_t) {
    if (ec) return self->close();
    self->head_.clear();
    self->writeLater(after);
  });
}

// The pieces of a body still being read, one at a time as they come.
void Connection::writeLater(After after) {
  std::optional<std::string> piece;
  if (later_) {
    try {
      piece = later_();
    } catch (const std::exception& e) {
      spdlog::error("the rest of an answer: {}", e.what());
      // The head has already gone out, so the failure can't become a 500; closing short of the
      // announced length tells the client.
      return close();
    }
  }
  if (!piece) {
    // With 100 bytes due and pieces of 60 and 30, 10 are left: the connection must close, or the
    // client would read the next answer as the rest of this body.
    const bool whole = laterLeft_ == 0;
    later_ = nullptr;
    body_.clear();
    if (!whole) return close();
    return answered(after);
  }
  if (piece->size() > laterLeft_) return close();
  laterLeft_ -= piece->size();
  body_.assign(1, std::move(*piece));
  // Renewed for each piece, so a long body may take longer than kWriteTime in total.
  deadline(kWriteTime);
  asio::async_write(socket_, asio::buffer(body_.front()),
                    [self = shared_from_this(), after](std::error_code ec, std::size_t) {
                      if (ec) return self->close();
                      self->writeLater(after);
                    });
}

void Connection::answered(After after) {
  switch (after) {
    case After::nextRequest:
      return waitForRequest();
    case After::close:
      return close();
    case After::drainThenClose:
      return drainThenClose();
  }
}

// Closing with unread bytes from the client resets the connection, which can destroy the answer before the
// client reads it; so the rest of an unfinished request is read and dropped for a short while first.
void Connection::drainThenClose() {
  std::error_code ec;
  socket_.shutdown(asio::socket_base::shutdown_send, ec);
  // Covers the whole drain, however much the client goes on sending.
  deadline(kLingerTime);
  discardUntilClosed();
}

void Connection::discardUntilClosed() {
  socket_.async_read_some(asio::buffer(buffer_),
                          [self = shared_from_this()](std::error_code ec, std::size_t) {
                            if (ec) return self->close();
                            self->discardUntilClosed();
                          });
}

// Closing the socket ends pending operations with an error, and their handlers call this again;
// closed_ makes that harmless.
void Connection::close() {
  if (closed_) return;
  closed_ = true;
  waiting_ = false;
  later_ = nullptr;
  hub_.idle.remove(idle_);
  std::error_code ec;
  socket_.shutdown(asio::socket_base::shutdown_both, ec);
  socket_.close(ec);
  timer_.cancel();
}

void Connection::deadline(std::chrono::steady_clock::duration within) {
  timer_.expires_after(within);
  // Held weakly, so a running timer alone does not keep the connection alive.
  timer_.async_wait([weak = weak_from_this()](std::error_code ec) {
    auto self = weak.lock();
    // A deadline moved after this wait had already ended is not a timeout.
    if (ec || !self || self->timer_.expiry() > std::chrono::steady_clock::now()) return;
    self->close();
  });
}

}  // namespace tarvo::http
