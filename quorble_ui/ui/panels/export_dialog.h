#pragma once

// The export dialog: its settings form in three collapsible sections
// (Settings, Video, Output), the per-frame validation that enables Export,
// the progress view while a job runs, and the pure rules behind them (the
// frame range, the output path, the job, the field bounds, the format
// correction and the file panels' answers). UI thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "editor_state/ui_settings.h"
#include "export/job.h"

namespace quorble::editor_state {
struct EditorState;
struct GlobalExportState;
}  // namespace quorble::editor_state
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::export_dialog {

using editor_state::GlobalExportState;
using editor_state::UiLanguage;

// `first_frame` and `frame_count` from the stored range and frame rate: a
// negative or NaN start counts as 0, an end before the start as the start,
// a frame rate of 0 as 1; at least one frame.
void apply_frame_range(GlobalExportState& state);

// Every bounded number into its field's range (a codec-managed video
// bitrate is left as typed, since its field is hidden).
void clamp_export_numbers(GlobalExportState& state);

// A format with no usable encoder becomes the first usable one (unchanged
// when none is); alpha is cleared for a format without alpha.
void apply_video_format_rules(GlobalExportState& state);

// The output path the settings describe (trimmed folder and name; a video
// gets the format's extension, a PNG sequence the "_%05d.png" pattern).
std::filesystem::path selected_output_path(const GlobalExportState& state);

export_::ExportJobConfig export_job_from_state(const GlobalExportState& state);

// The translated reason the settings cannot be exported, or none. Touches
// no file: the destination-exists check is off.
std::optional<std::string> validation_error(UiLanguage language, const GlobalExportState& state);

// The answers of the save panel (video) and of the folder picker (PNG).
void apply_output_file_answer(GlobalExportState& state, std::filesystem::path chosen, std::string_view extension);
void apply_output_dir_answer(GlobalExportState& state, const std::filesystem::path& chosen);

// The progress view's subtitle: "Job 7: 43%", or "43%" without a job id.
std::string progress_subtitle(UiLanguage language, const GlobalExportState& state);

// The dialog, once per frame while open. `start_export` receives the job
// built by the Export button after the modal is drawn.
using StartExport = std::function<void(editor_state::EditorState&, export_::ExportJobConfig)>;
void show_export_dialog(toolkit::Context& ui, editor_state::EditorState& state, const StartExport& start_export);

// The body while a job runs.
void show_export_progress(toolkit::Context& ui, UiLanguage language, editor_state::EditorState& state);

}  // namespace quorble::ui::panels::export_dialog
