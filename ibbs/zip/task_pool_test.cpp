#include "task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace zep {
namespace {

// Every task runs, once, on no more threads than the pool's size, with
// what it alone holds; what is queued still runs before the pool ends.
TEST(TaskPool, RunsEveryTaskOnceOnAtMostItsThreads) {
  std::vector<std::future<std::string>> results;
  std::atomic<int> running{0}, most{0};
  {
    TaskPool pool(3);
    for (int i = 0; i < 50; ++i) {
      auto held = std::make_unique<int>(i);  // moves only
      results.push_back(pool.Run([&running, &most, held = std::move(held)] {
        const int now = ++running;
        for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
        }
        std::this_thread::yield();
        --running;
        return std::to_string(*held * *held);
      }));
    }
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(results[static_cast<size_t>(i)].get(), std::to_string(i * i));
  EXPECT_GE(most.load(), 1);
  EXPECT_LE(most.load(), 3);
}

}  // namespace
}  // namespace zep
