#include "export/coordinator/coordinator.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <exception>
#include <thread>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "export/capabilities.h"
#include "export/coordinator/frame_writer.h"
#include "export/encoder/encoder.h"
#include "export/encoder/verify.h"
#include "export/headless.h"

namespace quorble::export_::coordinator {

namespace {

using api::diagnostics::AppError;
using api::diagnostics::Retryability;
using Clock = std::chrono::steady_clock;

constexpr const char* kCoordinatorLog = "[quorble_export::coordinator]";

AppError coded(std::string_view code) { return AppError::make(code, code); }

std::filesystem::path coordinator_parent_or_dot(const std::filesystem::path& p) {
  const auto parent = p.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

bool exists_as_anything(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

// Why a stage stopped: a cancellation or a coded error.
struct Stop {
  std::optional<AppError> error;
};

ExportOutcome outcome_of(Stop stop) {
  if (stop.error) return ExportOutcome{ExportOutcome::Failed{std::move(*stop.error)}};
  return ExportOutcome{ExportOutcome::Cancelled{}};
}

class Job {
 public:
  Job(core::Project project, const ExportRequest& request, ProgressReporter& reporter,
      const FfmpegCapabilities* capabilities)
      : project_(std::move(project)), request_(request), reporter_(reporter), capabilities_(capabilities) {}

  ExportOutcome run();

 private:
  Stop stage(std::string_view code, std::string_view label, const ExportError& error) {
    return Stop{stage_failure(code, request_, label, error)};
  }
  Stop plan_stage(std::string_view code, std::string_view label, std::optional<std::uint32_t> frame,
                  const ExportError& error) {
    return Stop{stage_failure_for_plan(code, request_, *plan_, label, frame, error)};
  }
  bool cancelled() const { return request_.cancelled(); }

  core::Project project_;
  const ExportRequest& request_;
  ProgressReporter& reporter_;
  const FfmpegCapabilities* capabilities_;
  std::optional<ExportPlan> plan_;
};

ExportOutcome Job::run() {
  reporter_.running(0, 0, "export.progress.validating");
  if (cancelled()) return ExportOutcome{ExportOutcome::Cancelled{}};

  auto revision = project_content_revision(project_);
  if (!revision) return outcome_of(stage("export.validation.revision", "validation", revision.error()));
  if (*revision != request_.expected_revision) {
    AppError error = coded("export.document_changed")
                         .with_context("expected_revision", std::to_string(request_.expected_revision))
                         .with_context("actual_revision", std::to_string(*revision));
    error.retryability = Retryability::RetryAfterUserAction;
    return ExportOutcome{ExportOutcome::Failed{std::move(error)}};
  }

  const auto registry = capabilities_ ? ExportCapabilityRegistry::detect(*capabilities_)
                                      : ExportCapabilityRegistry::detect();
  auto plan = ExportValidator::plan(request_, registry);
  if (!plan) return ExportOutcome{ExportOutcome::Failed{std::move(plan.error())}};
  plan_ = std::move(*plan);
  const ExportPlan& plan_ref = *plan_;

  const auto job_start = Clock::now();
  if (auto ok = check_deadline(request_, job_start, "staging"); !ok)
    return ExportOutcome{ExportOutcome::Failed{std::move(ok.error())}};

  const auto* video = plan_ref.video();
  const std::filesystem::path destination =
      video ? coordinator_parent_or_dot(video->output_path) : plan_ref.png_sequence()->directory;
  auto guard = artifact::ExportArtifactGuard::create(plan_ref.job_id, destination);
  if (!guard) return outcome_of(stage("export.staging_failed", "staging", guard.error()));
  const std::filesystem::path staging_root = guard->staging_root();

  reporter_.running(1, 0, "export.progress.initializing_gpu");
  auto source = HeadlessExportFrameSource::create(std::move(project_), plan_ref);
  if (!source) return outcome_of(stage("export.frame_source_failed", "frame_source", source.error()));
  source->set_cancel_flag(request_.cancel);
  // A frame waiting for its video pictures waits no longer than the job.
  if (request_.job_timeout < std::chrono::hours(24 * 365 * 100))
    source->context().deadline = job_start + request_.job_timeout;
  reporter_.running(2, 0, "export.progress.preparing_scene");

  std::string prefix;
  if (video) {
    const auto stem = video->output_path.stem().string();
    if (stem.empty() || !core::is_valid_utf8(stem))
      return ExportOutcome{ExportOutcome::Failed{coded("export.validation.filename")}};
    prefix = stem;
  } else {
    prefix = plan_ref.png_sequence()->file_prefix;
  }

  const std::uint32_t frame_count = plan_ref.frame_count();
  std::vector<std::pair<std::string, std::filesystem::path>> frames;
  frames.reserve(frame_count);
  std::vector<artifact::ArtifactPublishEntry> entries;
  const double fps = double(plan_ref.frames_per_second);
  // Frames are written (and, for a PNG sequence, checked) by workers while
  // the next ones render. Their outcomes are taken in frame order, so the
  // earliest failing frame stops the job, as if each frame had been written
  // before the next was rendered.
  FrameWriterPool writers(plan_ref.width, plan_ref.height, plan_ref.png_sequence() != nullptr);
  std::vector<std::optional<ExportError>> checks;
  checks.reserve(frame_count);
  std::uint32_t written = 0;
  const auto collect = [&](bool wait) -> std::optional<Stop> {
    while (written < frames.size()) {
      auto outcome = writers.next(wait);
      if (!outcome) return std::nullopt;
      if (outcome->write_failure)
        return plan_stage("export.frame_write_failed", "render_frames", plan_ref.start_frame + written,
                          *outcome->write_failure);
      checks.push_back(std::move(outcome->check_failure));
      ++written;
      reporter_.running(3, written, "export.progress.rendering_frame");
    }
    return std::nullopt;
  };
  // A failure of this frame stands unless an earlier frame failed to write.
  const auto earliest = [&](Stop stop) {
    if (auto earlier = collect(true)) return outcome_of(std::move(*earlier));
    return outcome_of(std::move(stop));
  };
  for (std::uint32_t f = plan_ref.start_frame; f < plan_ref.end_frame; ++f) {
    const std::uint32_t i = f - plan_ref.start_frame;
    if (auto stop = collect(false)) return outcome_of(std::move(*stop));
    if (cancelled()) return ExportOutcome{ExportOutcome::Cancelled{}};
    if (auto ok = check_deadline(request_, job_start, "render_frames"); !ok)
      return ExportOutcome{ExportOutcome::Failed{std::move(ok.error())}};
    if (f < source->start_frame() || f >= source->end_frame())
      return outcome_of(plan_stage("export.render_failed", "render_frames", f,
                                   ExportError(fmt::format("export frame {} is outside the planned interval", f))));
    const Background background = video && !plan_ref.keep_alpha ? kOpaqueBlack : kTransparent;
    auto image = render_headless_frame(source->project(), plan_ref.composition_id, source->context(), f + 1, true,
                                       background, plan_ref.render_option, double(f) / fps, 1.0 / fps);
    if (!image) return earliest(plan_stage("export.render_failed", "render_frames", f, image.error()));
    if (image->width != plan_ref.width || image->height != plan_ref.height) {
      AppError error = coded("export.frame_size_mismatch").with_context("frame", std::to_string(f));
      error.retryability = Retryability::Retryable;
      return earliest(Stop{std::move(error)});
    }
    const std::string name = frame_file_name(prefix, i);
    auto staged = guard->stage_path(name);
    if (!staged) return earliest(stage("export.staging_failed", "render_frames", staged.error()));
    frames.emplace_back(name, *staged);
    writers.submit(i, std::move(*image), *staged);
  }
  if (auto stop = collect(true)) return outcome_of(std::move(*stop));

  if (const auto* png = plan_ref.png_sequence()) {
    reporter_.running(6, std::uint64_t{frame_count} + 2, "export.progress.verifying");
    for (std::size_t k = 0; k < frames.size(); ++k) {
      if (checks[k]) return outcome_of(stage("export.verify_failed", "verify_artifact", *checks[k]));
      entries.push_back({frames[k].second, png->directory / frames[k].first});
    }
  } else {
    if (cancelled()) return ExportOutcome{ExportOutcome::Cancelled{}};
    reporter_.running(4, std::uint64_t{frame_count} + 1, "export.progress.rendering_audio");
    const std::string audio_name = prefix + "_audio.wav";
    auto audio_path = guard->stage_path(audio_name);
    if (!audio_path) return outcome_of(stage("export.staging_failed", "render_audio", audio_path.error()));
    const auto elapsed = Clock::now() - job_start;
    const auto remaining = elapsed >= request_.job_timeout ? std::chrono::nanoseconds(0)
                                                           : request_.job_timeout - elapsed;
    if (auto ok = source->render_audio(*audio_path, remaining); !ok)
      return outcome_of(stage("export.audio_failed", "render_audio", ok.error()));

    if (cancelled()) return ExportOutcome{ExportOutcome::Cancelled{}};
    if (auto ok = check_deadline(request_, job_start, "encode"); !ok)
      return ExportOutcome{ExportOutcome::Failed{std::move(ok.error())}};
    reporter_.running(5, std::uint64_t{frame_count} + 2, "export.progress.encoding");
    const std::string output_name = video->output_path.filename().string();
    if (!core::is_valid_utf8(output_name))
      return ExportOutcome{ExportOutcome::Failed{coded("export.validation.filename")}};
    auto output = guard->stage_path(output_name);
    if (!output) return outcome_of(stage("export.staging_failed", "encode", output.error()));
    const encoder::EncodeRequest encode_request{staging_root, prefix, *audio_path, *output, plan_ref, request_.cancel};
    const encoder::SelectedEncoderBackend backend(video->backend);
    auto encoded = capabilities_ ? backend.encode(encode_request, *capabilities_) : backend.encode(encode_request);
    if (!encoded) return outcome_of(plan_stage("export.encoder_failed", "encode", std::nullopt, encoded.error()));

    if (cancelled()) return ExportOutcome{ExportOutcome::Cancelled{}};
    reporter_.running(6, std::uint64_t{frame_count} + 3, "export.progress.verifying");
    if (auto ok = encoder::verify_encoded_artifact(*output, plan_ref, request_.cancel); !ok)
      return outcome_of(plan_stage("export.verify_failed", "verify_artifact", std::nullopt, ok.error()));
    entries.push_back({*output, video->output_path});
    if (video->keep_intermediates) {
      const auto parent = coordinator_parent_or_dot(video->output_path);
      for (const auto& [name, path] : frames) entries.push_back({path, parent / name});
      entries.push_back({*audio_path, parent / audio_name});
    }
  }

  if (cancelled()) return ExportOutcome{ExportOutcome::Cancelled{}};
  if (auto ok = check_deadline(request_, job_start, "publish"); !ok)
    return ExportOutcome{ExportOutcome::Failed{std::move(ok.error())}};
  if (plan_ref.fail_if_exists)
    for (const auto& entry : entries)
      if (exists_as_anything(entry.destination))
        return ExportOutcome{ExportOutcome::Failed{coded("export.validation.destination_exists")}};
  reporter_.running(7, reporter_.total() - 1, "export.progress.publishing");
  auto published = artifact::ExportArtifactGuard::publish_with_control(std::move(*guard), std::move(entries),
                                                                       request_.cancel, plan_ref.publish_timeout);
  if (!published) return outcome_of(stage("export.publish_failed", "publish", published.error()));
  return ExportOutcome{ExportOutcome::Completed{std::move(*published)}};
}

ExportOutcome run_job(core::Project project, std::shared_ptr<const ExportRequest> request, ProgressSender sender,
                      const FfmpegCapabilities* capabilities) {
  ProgressReporter reporter(std::move(sender), request->job_id, std::uint64_t{request->job_config.frame_count} + 4);
  ExportOutcome outcome;
  try {
    Job job(std::move(project), *request, reporter, capabilities);
    outcome = job.run();
  } catch (const std::exception& e) {
    outcome = ExportOutcome{ExportOutcome::Abandoned{e.what()}};
  } catch (...) {
    outcome = ExportOutcome{ExportOutcome::Abandoned{"unknown export worker panic"}};
  }
  reporter.finish(outcome);
  return outcome;
}

}  // namespace

void ProgressReporter::running(std::uint8_t stage, std::uint64_t completed, std::string_view message_key) {
  if (finished_) return;
  current_ = std::max(current_, std::min(total_, completed));
  if (!sender_) return;
  ExportProgress progress;
  progress.job_id = job_id_;
  progress.status = 1;
  progress.stage = stage;
  progress.completed = current_;
  progress.total = total_;
  progress.message_key = std::string(message_key);
  (void)sender_.try_push(progress);
}

void ProgressReporter::finish(const ExportOutcome& outcome) {
  if (finished_) return;
  finished_ = true;
  ExportProgress progress;
  progress.job_id = job_id_;
  progress.total = total_;
  if (std::holds_alternative<ExportOutcome::Completed>(outcome.value)) {
    current_ = total_;
    progress.status = 2;
    progress.stage = 8;
    progress.message_key = "export.progress.finished";
  } else if (const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value)) {
    progress.status = 3;
    progress.stage = 10;
    progress.message_key = "export.progress.error";
    progress.error = failed->error;
  } else if (std::holds_alternative<ExportOutcome::Cancelled>(outcome.value)) {
    progress.status = 4;
    progress.stage = 9;
    progress.message_key = "export.cancelled";
  } else {
    const auto& abandoned = std::get<ExportOutcome::Abandoned>(outcome.value);
    progress.status = 5;
    progress.stage = 11;
    progress.message_key = "export.progress.error";
    AppError error = coded("export.worker_abandoned").with_context("reason", abandoned.reason);
    error.retryability = Retryability::Retryable;
    progress.error = std::move(error);
  }
  progress.completed = current_;
  if (!sender_) return;
  const auto deadline = Clock::now() + std::chrono::milliseconds(250);
  while (true) {
    const auto result = sender_.try_push(progress);
    if (result != core::PushResult::Full) return;
    if (Clock::now() >= deadline) {
      spdlog::error("{} export terminal progress delivery timed out for job {}", kCoordinatorLog, job_id_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

tl::expected<void, AppError> check_deadline(const ExportRequest& request, Clock::time_point job_start,
                                            std::string_view stage) {
  const auto now = Clock::now();
  const auto elapsed = now < job_start ? Clock::duration(0) : now - job_start;
  if (elapsed < request.job_timeout) return {};
  // Its own message key: the generic error text is a template expecting
  // an underlying error, which a time-out does not have.
  AppError error = AppError::make("export.timeout", "export.timeout")
                       .with_context("job_id", std::to_string(request.job_id))
                       .with_context("stage", stage);
  error.message_args->insert_or_assign("stage", std::string(stage));
  error.retryability = Retryability::Retryable;
  return tl::unexpected(std::move(error));
}

std::optional<AppError> stage_failure(std::string_view code, const ExportRequest& request, std::string_view stage,
                                      const ExportError& error) {
  if (request.cancelled() || is_cancelled(error) || is_render_cancelled(error)) return std::nullopt;
  AppError out = AppError::from_error(code, code, error)
                     .with_recovery_action(api::diagnostics::kActionRetryExport)
                     .with_context("job_id", std::to_string(request.job_id))
                     .with_context("stage", stage)
                     .with_context("attempt", std::to_string(request.attempt));
  out.retryability = Retryability::Retryable;
  return out;
}

std::optional<AppError> stage_failure_for_plan(std::string_view code, const ExportRequest& request,
                                               const ExportPlan& plan, std::string_view stage,
                                               std::optional<std::uint32_t> frame, const ExportError& error) {
  auto out = stage_failure(code, request, stage, error);
  if (!out) return out;
  const auto* video = plan.video();
  AppError e = std::move(*out)
                   .with_context("composition_id", std::to_string(plan.composition_id))
                   .with_context("backend", video ? debug_name(video->backend) : std::string_view("png"));
  if (frame) {
    const double fps = plan.frames_per_second == 0 ? 1.0 : double(plan.frames_per_second);
    e = std::move(e)
            .with_context("frame", std::to_string(*frame))
            .with_context("time", core::shortest_text(double(*frame) / fps));
  }
  return e;
}

ExportOutcome ExportCoordinator::run(core::Project project, std::shared_ptr<const ExportRequest> request,
                                     ProgressSender sender) {
  return run_job(std::move(project), std::move(request), std::move(sender), nullptr);
}

ExportOutcome ExportCoordinator::run(core::Project project, std::shared_ptr<const ExportRequest> request,
                                     ProgressSender sender, const FfmpegCapabilities& capabilities) {
  return run_job(std::move(project), std::move(request), std::move(sender), &capabilities);
}

}  // namespace quorble::export_::coordinator
