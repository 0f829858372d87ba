#pragma once

// Waits for an encoder or verifier child without blocking: its exit is
// polled every 10 ms so that the job's cancel flag and the stage time-out
// take effect promptly; on either the child is killed and reaped.

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "core/media/child_process.h"

namespace quorble::export_::encoder {

enum class WatchEnd : std::uint8_t { Exited, Cancelled, TimedOut };

// The error is the errno of a failed poll. After Exited the child has not
// been reaped yet: its wait() returns at once.
tl::expected<WatchEnd, int> watch_child(core::ChildProcess& child, const std::shared_ptr<std::atomic<bool>>& cancel,
                                        std::chrono::nanoseconds timeout);

// "exit status: N" or "signal: N".
std::string exit_text(const core::ProcessExit& exit);

}  // namespace quorble::export_::encoder
