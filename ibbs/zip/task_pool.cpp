#include "task_pool.h"

#include <algorithm>

namespace zep {

TaskPool::TaskPool(size_t most_threads) : most_(std::max<size_t>(most_threads, 1)) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TaskPool::Post(std::function<void()> job) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    jobs_.push_back(std::move(job));
    start = idle_ < jobs_.size() && threads_.size() < most_;
    // Started under the lock, so the destructor never misses one.
    if (start) threads_.emplace_back([this] { Work(); });
  }
  if (!start) ready_.notify_one();
}

void TaskPool::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace zep
