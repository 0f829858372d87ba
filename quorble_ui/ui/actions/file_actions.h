#pragma once

// The project file actions (new, open, save, save as, save for sharing,
// import, new composition) and the reset of everything the editor keeps
// about the project it shows. The file actions do no file work: they queue
// a request for the application loop or open an in-editor dialog.

#include "ui/i18n/catalogue.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::actions {

void handle_new_project(editor_state::EditorState& state);
void handle_open_project(editor_state::EditorState& state);
// Saves to the project's file; a project never saved asks for a path under
// the "Save Project" title.
void handle_save(editor_state::EditorState& state);
void handle_save_as_with_title(editor_state::EditorState& state, i18n::LiteralKey title);
void handle_import_media(editor_state::EditorState& state);
// Opens the Save for Sharing dialog with every media asset whose file is
// still there chosen for embedding.
void handle_save_for_sharing(const core::Composition& composition, editor_state::EditorState& state);
// Opens the New Composition dialog with the next free "Comp n" name.
void handle_new_composition(const core::Composition& composition, editor_state::EditorState& state);

// After another project was opened, created or replaced: the playhead at 0
// and stopped, nothing selected, an empty clipboard, the panels as new
// (keeping the user's view choices) and the project dialogs closed.
void reset_project_ui_context(editor_state::EditorState& state);

}  // namespace quorble::ui::actions
