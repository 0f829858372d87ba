#pragma once

// The UI frame's side of exporting: keeps the export dialog's range and
// default folder in step with the editor, shows the dialog, starts the full
// export from the dialog's answer, cancels it when the dialog closes while
// it runs, starts pending single-frame exports and turns their results into
// notifications. Main thread only; workers are reached through channels.

#include <memory>

namespace quorble::core {
class Composition;
class Project;
}  // namespace quorble::core
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::export_ {
struct ExportJobConfig;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::exports {

// Every frame: the single-frame result, if one has arrived.
void handle_single_frame_export_results(toolkit::Context& ui, editor_state::EditorState& state);

// The range, first frame, frame count and default folder of the export
// dialog for this composition and editor state.
void apply_export_dialog_defaults(const core::Composition& composition, editor_state::EditorState& state);

// While the dialog is open: defaults, the dialog in the modal shell, its
// close (cancelling a running export) and the export start. May take the
// project snapshot.
void draw_export_dialog(toolkit::Context& ui, core::Composition& composition,
                        std::shared_ptr<const core::Project>& snapshot, editor_state::EditorState& state);

// Starts the full export of `config`; on failure only the status text
// changes and no worker starts.
void start_export(toolkit::Context& ui, const core::Composition& composition,
                  std::shared_ptr<const core::Project>& snapshot, editor_state::EditorState& state,
                  export_::ExportJobConfig config);

// Starts the pending single-frame export when none runs and the snapshot is
// held.
void start_single_frame_export(toolkit::Context& ui, std::shared_ptr<const core::Project>& snapshot,
                               editor_state::EditorState& state);

}  // namespace quorble::ui::exports
