#pragma once
// A few threads of their own for slow CPU-bound jobs (password hashing), so that a flood of such jobs can
// never occupy every request worker. At most `capacity` jobs are admitted at once, running or waiting; a
// caller that finds no room is refused at once instead of queueing.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tarvo::app {

class WorkPool {
 public:
  WorkPool(std::size_t threads, std::size_t capacity);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // One admitted place; given back when the ticket ends.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept : pool_{std::exchange(other.pool_, nullptr)} {}
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();
    // Runs the job on a pool thread and returns when it has finished; its exception is thrown here.
    void run(std::function<void()> job);

   private:
    friend class WorkPool;
    explicit Ticket(WorkPool& pool) : pool_{&pool} {}
    WorkPool* pool_;
  };

  std::optional<Ticket> tryEnter();
  bool full() const;

 private:
  void work();

  std::size_t capacity_;
  std::size_t admitted_ = 0;
  bool stopping_ = false;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::jthread> threads_;
};

}  // namespace tarvo::app
