#include "ui/export_state.h"

#include <algorithm>
#include <chrono>

#include "core/base/text.h"
#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/export_dialog.h"
#include "ui/system/repaint.h"

namespace quorble::ui::export_state {

namespace {

using export_::ExportStage;

std::string export_state_text(editor_state::UiLanguage language, std::string_view key) {
  return i18n::tf(language, key, {});
}

std::string worker_gone_text(editor_state::UiLanguage language) {
  const std::string reason = export_state_text(language, "export.frame_worker_disconnected");
  return i18n::tf(language, "export.progress.error", {{"error", reason}});
}

void end_export_job(editor_state::GlobalExportState& state) {
  state.progress.reset();
  state.cancel.reset();
  state.job_id.reset();
}

}  // namespace

std::string export_status_text(editor_state::UiLanguage language, const export_::ExportProgress& message) {
  const std::uint64_t total = message.total ? std::max<std::uint64_t>(*message.total, 1) : 1;
  switch (static_cast<ExportStage>(message.stage)) {
    case ExportStage::Validating: return export_state_text(language, "export.progress.validating");
    case ExportStage::InitializingGpu: return export_state_text(language, "export.progress.initializing_gpu");
    case ExportStage::PreparingScene: return export_state_text(language, "export.progress.preparing_scene");
    case ExportStage::RenderingFrames: {
      const std::uint64_t frames = std::max<std::uint64_t>(total > 4 ? total - 4 : 0, 1);
      const std::uint64_t shown = std::min(message.completed, frames);
      const std::string current = std::to_string(shown);
      const std::string all = std::to_string(frames);
      return i18n::tf(language, "export.progress.rendering_frame", {{"current", current}, {"total", all}});
    }
    case ExportStage::RenderingAudio: return export_state_text(language, "export.progress.rendering_audio");
    case ExportStage::Encoding: return export_state_text(language, "export.progress.encoding");
    case ExportStage::Verifying: return export_state_text(language, "export.progress.verifying");
    case ExportStage::Publishing: return export_state_text(language, "export.progress.publishing");
    case ExportStage::Finished: return export_state_text(language, "export.progress.finished");
    case ExportStage::Cancelled: return export_state_text(language, "export.cancelled");
    case ExportStage::Failed:
    case ExportStage::Abandoned:
      // The error's own key (a time-out has "export.timeout"): its text is
      // complete, never a template waiting for an "{error}".
      if (message.error) return export_state_text(language, message.error->message_key);
      return worker_gone_text(language);
  }
  return {};
}

bool apply_export_message(editor_state::UiLanguage language, editor_state::GlobalExportState& state, bool& exporting,
                          const export_::ExportProgress& message) {
  state.job_id = message.job_id;
  const std::uint64_t total = message.total ? std::max<std::uint64_t>(*message.total, 1) : 1;
  state.progress_fraction = float(double(std::min(message.completed, total)) / double(total));
  state.status_text = export_status_text(language, message);
  if (message.stage < static_cast<std::uint8_t>(ExportStage::Finished)) return false;
  exporting = false;
  end_export_job(state);
  return true;
}

bool poll_export_channel(editor_state::EditorState& state) {
  auto& s = state.export_state;
  if (!s.progress) return false;
  const auto language = state.ui_language;
  enum class End { None, Finished, Failed, Cancelled } end = End::None;
  while (true) {
    auto received = s.progress.try_receive();
    if (received.status == core::ReceiveStatus::Empty) break;
    if (received.status == core::ReceiveStatus::Disconnected) {
      end_export_job(s);
      if (state.frame.export_running) {
        s.status_text = worker_gone_text(language);
        state.frame.export_running = false;
        end = End::Failed;
      }
      break;
    }
    const auto stage = static_cast<ExportStage>(received.value->stage);
    if (apply_export_message(language, s, state.frame.export_running, *received.value)) {
      end = stage == ExportStage::Finished ? End::Finished : stage == ExportStage::Cancelled ? End::Cancelled : End::Failed;
      break;
    }
  }
  switch (end) {
    case End::Finished: {
      const std::string path = core::utf8_lossy(panels::export_dialog::selected_output_path(s).string());
      state.push_toast(editor_state::ToastSeverity::Success,
                       i18n::tf(language, "toast.export_finished", {{"path", path}}), 7.0f);
      break;
    }
    case End::Failed:
      state.push_toast(editor_state::ToastSeverity::Error,
                       i18n::tf(language, "toast.export_failed", {{"error", s.status_text}}), 7.0f);
      break;
    case End::Cancelled:
    case End::None: break;
  }
  return static_cast<bool>(s.progress);
}

void poll_export_progress(toolkit::Context& ui, editor_state::EditorState& state) {
  if (poll_export_channel(state)) system::request_repaint_after(ui, std::chrono::milliseconds(100));
}

}  // namespace quorble::ui::export_state
