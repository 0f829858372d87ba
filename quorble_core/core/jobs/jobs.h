#pragma once

// Job numbers and states shared by background work (media proxies,
// exports, UI jobs). Numbers come from one process-wide counter starting
// at 1, so they are unique across kinds but not consecutive within one.

#include <cstdint>

namespace quorble::core {

using JobId = std::uint64_t;

// The next job number (1, 2, 3, ... over the whole process).
JobId next_job_id() noexcept;

enum class JobState : std::uint8_t { Queued, Running, Completed, Failed, Cancelled };

}  // namespace quorble::core
