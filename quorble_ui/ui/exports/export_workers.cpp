#include "ui/exports/export_workers.h"

#include <fmt/format.h>
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "export/artifact/guard.h"
#include "export/coordinator/validation.h"
#include "export/headless.h"
#include "core/base/detached_work.h"

namespace quorble::ui::exports {

namespace {

using export_::FrameExportResult;

FrameExportResult failure(std::string text) { return FrameExportResult{std::move(text)}; }

}  // namespace

tl::expected<void, std::string> spawn_worker(std::string_view name, std::function<void()> body) {
  std::string thread_name(name.substr(0, 15));
  try {
    std::thread thread([thread_name, body = std::move(body)]() mutable {
      const core::DetachedWorkScope detached_work;
      pthread_setname_np(pthread_self(), thread_name.c_str());
      // Background work yields to the UI thread.
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
      try {
        body();
      } catch (const std::exception& e) {
        spdlog::error("worker {} ended by an exception: {}", thread_name, e.what());
      } catch (...) {
        spdlog::error("worker {} ended by an unknown exception", thread_name);
      }
    });
    thread.detach();
  } catch (const std::system_error& e) {
    return tl::unexpected(std::string(e.what()));
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
  return {};
}

std::uint32_t frame_index_at(double time_secs, std::uint32_t frame_rate) {
  const double rate = frame_rate == 0 ? 1.0 : double(frame_rate);
  const double time = std::isfinite(time_secs) && time_secs > 0.0 ? time_secs : 0.0;
  return core::saturating_cast<std::uint32_t>(std::round(time * rate));
}

FrameExportResult export_single_frame(core::Project& project, const std::filesystem::path& destination,
                                      double time_secs, std::uint32_t composition_id,
                                      const render::GpuContextOptions& gpu) {
  const auto found = project.compositions.find(composition_id);
  if (found == project.compositions.end()) return failure(fmt::format("composition {} not found", composition_id));
  const std::uint32_t width = found->second.config.width;
  const std::uint32_t height = found->second.config.height;
  const std::uint32_t rate = found->second.config.frame_rate == 0 ? 1 : found->second.config.frame_rate;
  const double time = std::isfinite(time_secs) && time_secs > 0.0 ? time_secs : 0.0;

  // The destination is checked before any GPU work: a file name alone
  // would land in whatever folder the editor was started from, so it is
  // refused as a blank output folder is.
  const std::filesystem::path folder = destination.parent_path();
  if (folder.empty() || export_::coordinator::is_blank(folder.string())) {
    return failure("export.validation.output_required");
  }
  const std::string file_name = destination.filename().string();
  if (!core::is_valid_utf8(file_name) || !export_::coordinator::is_plain_name_component(file_name)) {
    return failure("PNG export path must end with a UTF-8 filename");
  }

  auto context = export_::initialize_headless_renderer(project, composition_id, width, height, gpu);
  if (!context) return failure(context.error().text());
  const std::uint32_t index = frame_index_at(time, rate);
  const std::uint32_t frame_number = index == UINT32_MAX ? index : index + 1;
  auto image = export_::render_headless_frame(project, composition_id, *context, frame_number, true,
                                              export_::kTransparent, true, time, 1.0 / double(rate));
  if (!image) return failure(image.error().text());

  auto guard = export_::artifact::ExportArtifactGuard::create(export_::coordinator::next_job_id(), folder);
  if (!guard) return failure("create single-frame export staging");
  auto staged = guard->stage_path(file_name);
  if (!staged) return failure("create single-frame export staging");
  if (!export_::coordinator::write_png_frame(*staged, image->pixels.data(), image->width, image->height)) {
    return failure(fmt::format("Failed to stage PNG for {}", destination.string()));
  }
  image->pixels = {};
  if (!export_::coordinator::verify_png(*staged, width, height)) return failure("verify staged single-frame PNG");
  auto published = export_::artifact::ExportArtifactGuard::publish(std::move(*guard), {{*staged, destination}});
  if (!published) return failure("publish single-frame PNG");
  spdlog::info("[quorble_export] Frame exported successfully: {}", destination.string());
  return FrameExportResult{destination};
}

void run_single_frame_worker(SingleFrameWorkerInput input) {
  FrameExportResult result;
  try {
    result = export_single_frame(input.project, input.destination, input.time_secs, input.composition_id, input.gpu);
  } catch (const std::exception& e) {
    result = failure(e.what());
  } catch (...) {
    result = failure("unknown failure");
  }
  input.project = core::Project{};
  // A receiver that is gone (the editor closed) drops the result silently.
  (void)input.sender.try_send(std::move(result));
  input.sender.reset();
}

void run_export_worker(std::shared_ptr<const export_::coordinator::ExportRequest> request, core::Project project,
                       export_::coordinator::ProgressSender sender) {
  const std::uint64_t job_id = request ? request->job_id : 0;
  try {
    (void)export_::coordinator::ExportCoordinator::run(std::move(project), std::move(request), sender);
  } catch (const std::exception& e) {
    export_::coordinator::ProgressReporter(sender, job_id, 0)
        .finish({export_::coordinator::ExportOutcome::Abandoned{e.what()}});
  } catch (...) {
    export_::coordinator::ProgressReporter(sender, job_id, 0)
        .finish({export_::coordinator::ExportOutcome::Abandoned{"unknown failure"}});
  }
}

}  // namespace quorble::ui::exports
