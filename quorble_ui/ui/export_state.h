#pragma once

// The UI thread's side of a running export: drains its progress channel
// once per frame without blocking, turns each message into the status line
// and progress fraction, ends the job's bookkeeping on a final message or
// when the worker is gone, and raises the completion or failure
// notification.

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

namespace quorble::ui::export_state {

// The status text of one message (stage texts, the frame counter, or the
// error's translated message).
std::string export_status_text(editor_state::UiLanguage language, const export_::ExportProgress& message);

// Applies one message; true when it was final (the job's bookkeeping is
// cleared then).
bool apply_export_message(editor_state::UiLanguage language, editor_state::GlobalExportState& state,
                          bool& exporting, const export_::ExportProgress& message);

// The poll without the repaint request; true while a job is still followed.
bool poll_export_channel(editor_state::EditorState& state);

// Every frame, whether or not the dialog is open.
void poll_export_progress(toolkit::Context& ui, editor_state::EditorState& state);

}  // namespace quorble::ui::export_state
