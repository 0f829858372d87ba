#include "core/jobs/jobs.h"

#include <atomic>

namespace quorble::core {

JobId next_job_id() noexcept {
  static std::atomic<JobId> next{1};
  return next.fetch_add(1);
}

}  // namespace quorble::core
