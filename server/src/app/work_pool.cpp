/*
 * Runs admitted jobs on a fixed set of low-priority threads. tryEnter() counts a place,
 * Ticket::run() queues a job and blocks until a worker has finished it, and the ticket's
 * destructor gives the place back; one mutex guards the count, the queue and the stop flag.
 */
#include "app/work_pool.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <future>

namespace tarvo::app {

// Capacity is raised to at least the thread count: 4 threads with capacity 2 admit 4 jobs.
WorkPool::WorkPool(std::size_t threads, std::size_t capacity) : capacity_{std::max(capacity, threads)} {
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
    threads_.emplace_back([this] { work(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock{mutex_};
    stopping_ = true;
  }
  wake_.notify_all();
  threads_.clear();  // joins
}

std::optional<WorkPool::Ticket> WorkPool::tryEnter() {
  std::lock_guard lock{mutex_};
  if (admitted_ >= capacity_) return std::nullopt;
  ++admitted_;
  return Ticket{*this};
}

bool WorkPool::full() const {
  std::lock_guard lock{mutex_};
  return admitted_ >= capacity_;
}

WorkPool::Ticket::~Ticket() {
  // A moved-from ticket has no pool, so each place is given back once.
  if (!pool_) return;
  std::lock_guard lock{pool_->mutex_};
  --pool_->admitted_;
}

void WorkPool::Ticket::run(std::function<void()> job) {
  std::packaged_task<void()> task{std::move(job)};
  auto done = task.get_future();
  {
    std::lock_guard lock{pool_->mutex_};
    // The queued lambda refers to the task on this stack, so run() must not return before
    // done.get().
    pool_->queue_.emplace_back([&task] { task(); });
  }
  pool_->wake_.notify_one();
  done.get();
}

void WorkPool::work() {
  // Below the request workers: under load the office's ordinary requests get the processors first.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock{mutex_};
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end a worker; it drains the queue first.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace tarvo::app
