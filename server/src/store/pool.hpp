/*
 * Callers acquire a lease that carries an idle connection or a newly made one, and release takes
 * the connection back. The mutex guards the idle list and the open count, which covers leased,
 * idle and still connecting connections alike.
 */
#pragma once
// A bounded pool of connections shared by both back ends: at most `size` open, callers wait for a free one.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "store/db.hpp"

namespace tarvo::store {

class PooledDatabase : public Database {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;
  PooledDatabase(Dialect dialect, std::size_t size, Factory factory)
      : dialect_{dialect}, size_{size}, factory_{std::move(factory)} {}

  Dialect dialect() const override { return dialect_; }

  Lease acquire() override {
    std::unique_lock lock{mutex_};
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      return Lease{*this, std::move(conn)};
    }
    // Takes the slot before unlocking, so that a slow connect holds up nobody else and two callers
    // cannot both claim the last one. A failed factory gives it back and wakes a waiter.
    ++open_;
    lock.unlock();
    try {
      return Lease{*this, factory_()};
    } catch (...) {
      lock.lock();
      --open_;
      freed_.notify_one();
      throw;
    }
  }

 protected:
  void release(std::unique_ptr<Connection> conn) override {
    std::lock_guard lock{mutex_};
    if (conn->healthy())
      idle_.push_back(std::move(conn));
    else
      --open_;
    freed_.notify_one();
  }

 private:
  Dialect dialect_;
  std::size_t size_;
  Factory factory_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
};

}  // namespace tarvo::store
