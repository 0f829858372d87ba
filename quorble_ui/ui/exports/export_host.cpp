#include "ui/exports/export_host.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <utility>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/project/project.h"
#include "editor_state/editor_state.h"
#include "export/coordinator/coordinator.h"
#include "export/coordinator/validation.h"
#include "export/project.h"
#include "ui/components/dialog.h"
#include "ui/exports/export_workers.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/export_dialog.h"
#include "ui/system/repaint.h"

namespace quorble::ui::exports {

namespace {

using editor_state::ToastSeverity;
constexpr auto kPollDelay = std::chrono::milliseconds(100);
constexpr std::uint32_t kU32Max = 4294967295u;

// Worker texts that are text keys show translated; others show as sent.
std::string shown_error(editor_state::UiLanguage language, const std::string& text) {
  if (text.starts_with("export.validation.")) return i18n::tf(language, text, {});
  return text;
}

void frame_export_failed(editor_state::EditorState& state, std::string_view error) {
  state.push_toast(ToastSeverity::Error, i18n::tf(state.ui_language, "toast.frame_export_failed", {{"error", error}}),
                   7.0f);
}

void worker_not_started(editor_state::EditorState& state, const std::string& reason) {
  spdlog::error("[quorble_ui::ui] export worker could not start: {}", reason);
  state.push_toast(ToastSeverity::Error, i18n::tf(state.ui_language, "toast.frame_export_failed", {{"error", reason}}),
                   7.0f);
}

core::Project take_project(std::shared_ptr<const core::Project>& snapshot, const core::Composition& composition) {
  if (snapshot) {
    core::Project project = *snapshot;
    snapshot.reset();
    return project;
  }
  return core::Project::from_composition(composition);
}

}  // namespace

void handle_single_frame_export_results(toolkit::Context& ui, editor_state::EditorState& state) {
  if (!state.single_frame_results) return;
  auto received = state.single_frame_results.try_receive();
  switch (received.status) {
    case core::ReceiveStatus::Empty:
      system::request_repaint_after(ui, kPollDelay);
      return;
    case core::ReceiveStatus::Disconnected:
      state.single_frame_results.reset();
      frame_export_failed(state, i18n::tr(state.ui_language, "export.frame_worker_disconnected"));
      return;
    case core::ReceiveStatus::Value:
      break;
  }
  state.single_frame_results.reset();
  if (const auto* path = std::get_if<std::filesystem::path>(&received.value->value)) {
    const std::string shown = core::utf8_lossy(path->string());
    state.push_toast(ToastSeverity::Success, i18n::tf(state.ui_language, "toast.frame_exported", {{"path", shown}}),
                     5.0f);
  } else {
    frame_export_failed(state, shown_error(state.ui_language, std::get<std::string>(received.value->value)));
  }
}

void apply_export_dialog_defaults(const core::Composition& composition, editor_state::EditorState& state) {
  auto& settings = state.export_state;
  const double raw = composition.config.duration;
  const double d = std::isfinite(raw) ? std::fmax(raw, 0.0) : 0.0;
  double start = 0.0;
  double end = d;
  if (const auto& range = state.timeline.in_out_range) {
    const double in = std::fmin(std::fmax(range->first, 0.0), d);
    const double out = std::fmin(std::fmax(range->second, 0.0), d);
    if (std::isfinite(in) && std::isfinite(out) && out > in) {
      start = in;
      end = out;
    }
  }
  settings.range_start = start;
  settings.range_end = end;

  const double rate = settings.fps < 2 ? 1.0 : double(settings.fps);
  const double from = std::fmax(start, 0.0);
  const std::uint32_t first = from == 0.0 ? 0 : core::saturating_cast<std::uint32_t>(std::floor(from * rate));
  settings.first_frame = first;
  const double end_prime = std::fmax(end, from);
  if (end_prime == 0.0 || std::isinf(end_prime)) {
    settings.frame_count = 1;
  } else {
    const std::uint32_t last = core::saturating_cast<std::uint32_t>(std::ceil(end_prime * rate));
    settings.frame_count = std::max<std::uint64_t>(last > first ? last - first : 0, 1);
  }

  if (export_::coordinator::is_blank(settings.output_folder) && state.frame.project_file_path) {
    const auto parent = state.frame.project_file_path->parent_path();
    if (!parent.empty()) settings.output_folder = core::utf8_lossy(parent.string());
  }
}

void draw_export_dialog(toolkit::Context& ui, core::Composition& composition,
                        std::shared_ptr<const core::Project>& snapshot, editor_state::EditorState& state) {
  apply_export_dialog_defaults(composition, state);
  panels::export_dialog::show_export_dialog(
      ui, state, [&](editor_state::EditorState& s, export_::ExportJobConfig job) {
        start_export(ui, composition, snapshot, s, std::move(job));
      });
  // A job handed over in the state (by a caller other than the form) starts
  // the same way, unless one already runs.
  if (auto job = std::exchange(state.export_state.requested_job, std::nullopt)) {
    if (!state.frame.export_running) start_export(ui, composition, snapshot, state, std::move(*job));
  }
}

void start_export(toolkit::Context&, const core::Composition& composition,
                  std::shared_ptr<const core::Project>& snapshot, editor_state::EditorState& state,
                  export_::ExportJobConfig config) {
  auto& settings = state.export_state;
  spdlog::info("[quorble_ui::ui] Starting async export");
  core::Project project = take_project(snapshot, composition);
  const std::uint32_t composition_id =
      state.document.active_composition ? *state.document.active_composition : std::max<std::uint32_t>(composition.id, 1);
  const auto revision = export_::project_content_revision(project);
  if (!revision) {
    spdlog::error("[quorble_ui::ui] export snapshot revision failed: {}", revision.error().text());
    settings.status_text = std::string(i18n::tr(state.ui_language, "export.validation.revision"));
    state.frame.export_running = false;
    return;
  }
  auto ends = core::bounded_channel<export_::ExportProgress>(export_::coordinator::kProgressCapacity);
  auto request = export_::coordinator::ExportRequest::make(*revision, composition_id, std::move(config));
  request.start_frame = settings.first_frame;
  auto cancel = request.cancel;
  const std::uint64_t job_id = request.job_id;
  auto shared_request = std::make_shared<const export_::coordinator::ExportRequest>(std::move(request));
  auto started = spawn_worker("quorble-export",
                              [shared_request, project = std::move(project), sender = std::move(ends.sender)]() mutable {
                                run_export_worker(shared_request, std::move(project), std::move(sender));
                              });
  if (!started) {
    worker_not_started(state, started.error());
    state.frame.export_running = false;
    return;
  }
  // Only a started worker replaces the previous export's handles.
  settings.progress = std::move(ends.receiver);
  settings.cancel = std::move(cancel);
  settings.job_id = job_id;
  settings.progress_value = 0;
  settings.progress_fraction = 0.0f;
  state.frame.export_running = true;
}

void start_single_frame_export(toolkit::Context& ui, std::shared_ptr<const core::Project>& snapshot,
                               editor_state::EditorState& state) {
  if (state.single_frame_results || !state.single_frame_export_request || !snapshot) return;
  editor_state::SingleFrameExportRequest request = std::move(*state.single_frame_export_request);
  state.single_frame_export_request.reset();
  core::Project project = *snapshot;
  snapshot.reset();
  auto ends = core::result_channel<export_::FrameExportResult>();
  SingleFrameWorkerInput input{std::move(ends.sender), std::move(request.output_path), std::move(project),
                               request.time_secs, request.composition_id, {}};
  auto started = spawn_worker("quorble-frame", [input = std::move(input)]() mutable {
    run_single_frame_worker(std::move(input));
  });
  if (!started) {
    worker_not_started(state, started.error());
    return;
  }
  state.single_frame_results = std::move(ends.receiver);
  system::request_repaint_after(ui, kPollDelay);
}

}  // namespace quorble::ui::exports
