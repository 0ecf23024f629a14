// A few threads that run what they are given, in the order given: the
// archivers' workers (pkzip's deflate of pieces, pkunzip's inflate of
// entries ahead of the one written). A thread is started only when a task
// finds every one busy, up to the pool's size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zep {

class TaskPool {
 public:
  explicit TaskPool(size_t most_threads);
  // Runs what is queued still, then ends the threads.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  size_t MostThreads() const { return most_; }

  // f (which may hold what only moves) runs on one of the threads.
  template <typename F>
  auto Run(F f) -> std::future<decltype(f())> {
    auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
    auto result = task->get_future();
    Post([task] { (*task)(); });
    return result;
  }

 private:
  void Post(std::function<void()> job);
  void Work();

  size_t most_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  size_t idle_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zep
