#pragma once

// One export job's request: what to export, its identity, its stage
// budgets and its cancel flag. Created once by the front end and shared
// read-only with the worker; only the cancel flag changes afterwards.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "export/job.h"

namespace quorble::export_::coordinator {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct ExportRequest {
  ExportJobConfig job_config;
  // Measured from the end of validation.
  std::chrono::nanoseconds job_timeout = std::chrono::seconds(43200);
  std::chrono::nanoseconds encode_timeout = std::chrono::seconds(14400);
  std::chrono::nanoseconds verify_timeout = std::chrono::seconds(120);
  std::chrono::nanoseconds publish_timeout = std::chrono::seconds(30);
  CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t job_id = 0;
  // The project content revision the export was requested for.
  std::uint64_t expected_revision = 0;
  std::uint32_t composition_id = 0;
  std::uint32_t start_frame = 0;
  std::uint32_t attempt = 1;
  // Refuse to replace existing destination files.
  bool fail_if_exists = false;
  // Forwarded into every frame request of the job.
  bool render_option = true;

  // Takes the next job id, a fresh cancel flag and the defaults above.
  static ExportRequest make(std::uint64_t expected_revision, std::uint32_t composition_id,
                            ExportJobConfig job_config);

  bool cancelled() const { return cancel && cancel->load(std::memory_order_acquire); }
};

// The process-wide counter of background job ids: starts at 1; every job
// of the application draws from it, so ids are unique but not consecutive.
std::uint64_t next_job_id();

}  // namespace quorble::export_::coordinator
