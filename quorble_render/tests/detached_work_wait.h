#pragma once

// Included by one test file of each test program whose tests start
// workers that may be left to finish on their own.

#include <gtest/gtest.h>

#include <chrono>

#include "core/base/detached_work.h"

namespace quorble::render::testing {

// A test program does not end while a worker its tests left to finish on
// its own still runs: the GPU driver's libraries, torn down at exit, would
// crash a worker still rendering with them.
class DetachedWorkWait : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!core::wait_for_detached_work(std::chrono::steady_clock::now() + std::chrono::minutes(2))) {
      ADD_FAILURE() << core::running_detached_work() << " background worker(s) still running two minutes after the tests";
    }
  }
};
inline ::testing::Environment* const kDetachedWorkWait = ::testing::AddGlobalTestEnvironment(new DetachedWorkWait);

}  // namespace quorble::render::testing
