#pragma once

// Generating media proxies in the background: one worker thread
// "quorble-proxy" takes requests from a bounded queue (64), converts one
// source at a time into "proxy.mov.partial-<job>" in the source's cache
// folder, then publishes it atomically (a rename to "proxy.mov", then the
// "complete" marker). A change of the proxy configuration or shutdown
// cancels queued jobs and keeps a running one from publishing.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "core/jobs/jobs.h"
#include "core/media/media_error.h"
#include "core/video/proxy/proxy_config.h"

namespace quorble::core {

enum class ProxyRequestStatus : std::uint8_t {
  Ready,
  Queued,
  AlreadyPending,
  QueueFull,
  WorkerUnavailable,
  AlphaNotSupported,
  Disabled,
};

struct ProxyRequestResult {
  // Present only for Queued.
  std::optional<JobId> job_id;
  ProxyRequestStatus status = ProxyRequestStatus::Ready;
};

struct ProxyGenerationStatus {
  std::optional<JobId> current_job;
  std::string current_source_name;
  std::uint64_t submitted = 0;
  std::uint64_t finished = 0;
  // finished < submitted.
  bool active = false;
  std::optional<JobState> current_state;
};

// Asks for a proxy of `source` at the configured resolution. Blocks for
// one probe, never for the conversion. Errors are a failed probe or
// fingerprint read; nothing is queued then.
tl::expected<ProxyRequestResult, MediaError> request_proxy_generation_typed(
    const std::filesystem::path& source);

// A snapshot of the worker's progress; starts the worker if needed.
ProxyGenerationStatus get_cache_generation_status();

// The state recorded for a job accepted since start.
std::optional<JobState> proxy_job_state(JobId job);

// Stops the worker: true when it stopped and was joined (or never
// existed), false when it did not confirm its exit within `limit`.
// Requests made afterwards answer WorkerUnavailable.
bool shutdown_proxy_worker(std::chrono::milliseconds limit);

// The size of a proxy of a width x height source at `config`: within the
// resolution's longest edge, aspect kept, the computed side even.
std::pair<std::uint32_t, std::uint32_t> proxy_target_size(std::uint32_t width,
                                                          std::uint32_t height,
                                                          const ProxyConfig& config);

}  // namespace quorble::core
