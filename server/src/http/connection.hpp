#pragma once
// One client connection: reads requests one at a time, calls the handler, writes the answers.
#include <asio.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/message.hpp"
#include "http/request_reader.hpp"

namespace tarvo::http {

class Connection;

// Connections waiting for their next request, the longest-waiting first: the ones to close when the server
// needs room for a newcomer.
class IdleConnections {
 public:
  struct Mark;
  using Entry = std::pair<std::weak_ptr<Connection>, Mark*>;
  // A connection's place in the list; read and written under the list's lock only.
  struct Mark {
    std::list<Entry>::iterator at;
    bool listed = false;
  };

  void add(const std::shared_ptr<Connection>& connection, Mark& mark);
  void remove(Mark& mark);
  std::vector<std::shared_ptr<Connection>> takeOldest(std::size_t count);

 private:
  std::mutex mutex_;
  std::list<Entry> list_;
};

// What the connections of one server share.
struct ConnectionHub {
  Handler handler;
  BodyLimit bodyLimit;
  BodySinks bodySinks;
  BodyBudget budget;
  IdleConnections idle;
  std::atomic<bool> stopping{false};
  std::function<void()> closed;  // each connection calls it as it ends
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // The socket's executor is the connection's strand: every member below runs on it.
  Connection(asio::ip::tcp::socket socket, ConnectionHub& hub);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start();
  // From any thread: closes the connection if it is still waiting for a request.
  void closeIfIdle();

 private:
  void waitForRequest();
  void read();
  void process();
  enum class After { nextRequest, close, drainThenClose };  // what follows an answer
  void answer();
  void write(Response response, bool head, After after);
  void writeLater(After after);
  void answered(After after);
  void drainThenClose();
  void discardUntilClosed();
  void close();
  void deadline(std::chrono::steady_clock::duration within);

  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  ConnectionHub& hub_;
  RequestReader reader_;
  std::string peer_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // bytes read and not yet parsed
  std::string head_;                 // the answer being written
  std::vector<std::string> body_;
  std::function<std::optional<std::string>()> later_;  // the rest of the answer's body, still being read
  std::size_t laterLeft_ = 0;
  IdleConnections::Mark idle_;
  bool waiting_ = false;  // for the first byte of a request
  bool continueSent_ = false;
  bool closed_ = false;
};

}  // namespace tarvo::http
