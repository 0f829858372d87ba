#include "core/base/detached_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace quorble::core {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(DetachedWork, TheWaitEndsWhenTheLastScopeClosesAndNotBefore) {
  ASSERT_EQ(running_detached_work(), 0u);
  std::atomic<bool> release{false};
  std::optional<DetachedWorkScope> held;
  held.emplace();
  std::thread worker([&release] {
    const DetachedWorkScope scope;
    while (!release.load()) std::this_thread::sleep_for(milliseconds(1));
  });
  while (running_detached_work() < 2) std::this_thread::sleep_for(milliseconds(1));
  // Both scopes are open: a short wait runs out.
  EXPECT_FALSE(wait_for_detached_work(steady_clock::now() + milliseconds(20)));
  held.reset();
  EXPECT_FALSE(wait_for_detached_work(steady_clock::now() + milliseconds(20)));
  EXPECT_EQ(running_detached_work(), 1u);
  release = true;
  EXPECT_TRUE(wait_for_detached_work(steady_clock::now() + std::chrono::seconds(60)));
  worker.join();
  EXPECT_EQ(running_detached_work(), 0u);
}

}  // namespace
}  // namespace quorble::core
