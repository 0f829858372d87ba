#pragma once

// Runs one export job on its worker thread from a request to a published
// file set: validation, staging, the frame source, frames, then either PNG
// checks (sequence) or audio, encoding and verification (video), and an
// atomic publish. Every stage reports progress, honours the cancel flag
// and the job time-out, and turns failures into coded AppErrors; the caller
// always receives exactly one terminal message.

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/diagnostics/app_error.h"
#include "export/artifact/guard.h"
#include "export/coordinator/request.h"
#include "export/coordinator/validation.h"
#include "export/job.h"
#include "export/project.h"
#include "core/base/channel.h"

namespace quorble::export_ {
struct FfmpegCapabilities;
}

namespace quorble::export_::coordinator {

// Bounded; sends never block. Closing it means the receiver is gone; the
// last dropped sender handle tells the receiver the worker is gone.
using ProgressChannel = core::BoundedQueue<ExportProgress>;
using ProgressSender = core::Sender<ExportProgress>;
using ProgressReceiver = core::Receiver<ExportProgress>;
inline constexpr std::size_t kProgressCapacity = 64;

struct ExportOutcome {
  struct Completed {
    artifact::ExportArtifact artifact;
  };
  struct Cancelled {};
  struct Abandoned {
    std::string reason;
  };
  struct Failed {
    api::diagnostics::AppError error;
  };
  std::variant<Completed, Cancelled, Abandoned, Failed> value;
};

class ProgressReporter {
 public:
  ProgressReporter(ProgressSender sender, std::uint64_t job_id, std::uint64_t total)
      : sender_(std::move(sender)), job_id_(job_id), total_(total) {}

  // Dropped silently when the channel is full or closed.
  void running(std::uint8_t stage, std::uint64_t completed, std::string_view message_key);
  // The one terminal message, retried for at most 250 ms on a full channel.
  void finish(const ExportOutcome& outcome);

  std::uint64_t total() const { return total_; }
  std::uint64_t current() const { return current_; }
  bool finished() const { return finished_; }

 private:
  ProgressSender sender_;
  std::uint64_t job_id_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t current_ = 0;
  bool finished_ = false;
};

// "export.timeout" (also its message key, with the stage as message
// argument) once the job time-out has passed since `job_start`.
tl::expected<void, api::diagnostics::AppError> check_deadline(const ExportRequest& request,
                                                              std::chrono::steady_clock::time_point job_start,
                                                              std::string_view stage);

// A cancellation (nothing) or the coded, retryable error.
std::optional<api::diagnostics::AppError> stage_failure(std::string_view code, const ExportRequest& request,
                                                        std::string_view stage, const ExportError& error);
std::optional<api::diagnostics::AppError> stage_failure_for_plan(std::string_view code, const ExportRequest& request,
                                                                 const ExportPlan& plan, std::string_view stage,
                                                                 std::optional<std::uint32_t> frame,
                                                                 const ExportError& error);

class ExportCoordinator {
 public:
  static ExportOutcome run(core::Project project, std::shared_ptr<const ExportRequest> request,
                           ProgressSender sender);
  // With explicit FFmpeg capabilities instead of the process-wide probe.
  static ExportOutcome run(core::Project project, std::shared_ptr<const ExportRequest> request,
                           ProgressSender sender, const FfmpegCapabilities& capabilities);
};

// Writes 8-bit RGBA rows (premultiplied, as the renderer gives them) as a
// straight-alpha PNG with fast compression and adaptive filtering.
tl::expected<void, ExportError> write_png_frame(const std::filesystem::path& path, const std::uint8_t* rgba,
                                                std::uint32_t width, std::uint32_t height);

}  // namespace quorble::export_::coordinator
