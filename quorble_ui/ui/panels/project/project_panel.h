#pragma once

// The project panel tab: toolbar, search and type filter, and the list of
// folders, compositions and media as a table whose rows are selected,
// dragged into folders and opened.

#include <cstdint>
#include <optional>
#include <vector>

#include "api/session/mutation_request.h"
#include "ui/panels/project/project_items.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
struct ProjectPanelState;
}
namespace quorble::ui::toolkit {
class Context;
}
namespace quorble::ui::system {
struct UiRegion;
}

namespace quorble::ui::panels::project {

// New Folder creates inside the primary item when that is a folder, else in
// the folder shown.
std::optional<std::uint64_t> new_folder_parent(const editor_state::ProjectPanelState& panel);
// Opens the dialog proposing "Comp {n}" anew; size, rate and duration keep
// their last values.
void open_new_composition_dialog(editor_state::EditorState& state);
// The dialog's request, the name trimmed of white space; absent (Create
// disabled) while the name is blank.
std::optional<api::session::mutation::CreateComposition> new_composition_request(
    const editor_state::ProjectPanelState& panel);
// A type chip's click: removes the type when present, else appends it.
void toggle_project_type_filter(editor_state::ProjectPanelState& panel, core::AssetType type);
// Queues one deletion of the decoded ids; answers whether anything was queued.
bool queue_project_delete(editor_state::EditorState& state, const std::vector<ProjectItemId>& ids);

void draw_project_panel_content(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                                editor_state::EditorState& state, command::CommandHistory& history);

}  // namespace quorble::ui::panels::project
