#pragma once

// Selection of project items and moving folders and items into folders by
// drag and drop. The drag is the panel's own: its payload lives in the
// panel state, so the list and the grid share it and a drop anywhere in the
// panel can read it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/panels/project/project_items.h"

namespace quorble::editor_state {
struct EditorState;
struct ProjectPanelState;
}  // namespace quorble::editor_state

namespace quorble::ui::panels::project {

struct ProjectClickModifiers {
  bool shift = false;
  // The platform's command key (Ctrl here).
  bool command = false;
};

// Run by the panel frame before the views draw: a lone primary item joins
// the empty selection; a selection without a primary item is dropped.
void clean_up_project_selection(editor_state::ProjectPanelState& panel);

// A click on `id`; `visible` is the display order of the frame.
void select_project_item(editor_state::ProjectPanelState& panel, ProjectItemId id,
                         std::span<const ProjectItemId> visible, ProjectClickModifiers modifiers);

// Before an item's context menu opens.
void prepare_context_project_selection(editor_state::ProjectPanelState& panel, ProjectItemId id);

// The payload of a drag that starts on `id`: the whole selection, `id` first,
// when `id` is one of several selected items, else `id` alone.
std::vector<ProjectItemId> project_dragged_selection(const editor_state::ProjectPanelState& panel, ProjectItemId id);

// The selection ascending, or the primary item alone when the set is empty.
std::vector<ProjectItemId> selected_project_item_ids(const editor_state::ProjectPanelState& panel);

// Completes a drop on `target` (absent: the project root): takes the payload
// and queues one move of its folders and items; a folder dropped on itself
// is left out. Answers whether a move was queued.
bool queue_project_drop(editor_state::EditorState& state, std::optional<std::uint64_t> target);

// The vertical scroll a drag resting at `pointer_y` adds to a list whose
// visible area spans [top, bottom]: up to 18 points per frame at an edge,
// falling off quadratically to nothing 36 points inside. Positive reveals
// earlier rows.
float project_drag_auto_scroll_delta(float pointer_y, float top, float bottom) noexcept;

}  // namespace quorble::ui::panels::project
