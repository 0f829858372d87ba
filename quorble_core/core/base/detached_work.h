#pragma once

// Work that can outlive its owner's wait: a worker thread left to finish
// on its own at shutdown. The process must not run its static destructors
// underneath such work; a GPU driver's libraries, torn down at exit, crash
// a thread still rendering with them. Workers hold a `DetachedWorkScope`
// for their whole body, and the end of the program waits for them.

#include <chrono>
#include <cstddef>

namespace quorble::core {

class DetachedWorkScope {
 public:
  DetachedWorkScope();
  ~DetachedWorkScope();
  DetachedWorkScope(const DetachedWorkScope&) = delete;
  DetachedWorkScope& operator=(const DetachedWorkScope&) = delete;
};

// How many scopes are open now.
std::size_t running_detached_work();

// Waits until no scope is open or `deadline` passes; true when none is.
bool wait_for_detached_work(std::chrono::steady_clock::time_point deadline);

}  // namespace quorble::core
