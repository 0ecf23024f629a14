// pkzip's deflate, spread over the machine's cores: a file is cut into
// pieces and each piece deflated on a thread of its own with libdeflate.
// A piece is a raw deflate stream that starts afresh (it refers to nothing
// before it); all but the last end with an empty stored block where their
// final block ended, so the pieces laid end to end are one deflate stream
// that any inflate (a DOS board's PKUNZIP too) reads as a whole.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zep {

// The pieces a file is cut into while they stay between 256 KiB and 1 MiB
// (pkzip's threads are as many, so such a file takes one round of them).
constexpr size_t kDeflatePiecesPerFile = 5;

// The piece size for a file of `size` bytes: a fifth of it, from 256 KiB
// to 1 MiB. It depends on the file alone, so an archive's bytes do not
// depend on the machine that packed it.
size_t DeflatePieceSize(uint64_t size);

// `n` bytes deflated as one piece at libdeflate's `level` (1 to 12); `last`
// ends the stream. Empty when it cannot be made (out of memory).
std::string DeflatePiece(const char* data, size_t n, int level, bool last);

// A few threads that run what they are given, in the order given.
class TaskPool {
 public:
  explicit TaskPool(size_t threads);
  // Runs what is queued still, then ends the threads.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  size_t Threads() const { return threads_.size(); }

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

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zep
