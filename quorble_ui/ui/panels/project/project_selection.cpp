#include "ui/panels/project/project_selection.h"

#include <algorithm>
#include <cmath>

#include "editor_state/editor_state.h"

namespace quorble::ui::panels::project {

void clean_up_project_selection(editor_state::ProjectPanelState& panel) {
  if (panel.selected_keys.empty() && panel.active_key) {
    panel.selected_keys.insert(*panel.active_key);
  } else if (!panel.selected_keys.empty() && !panel.active_key) {
    panel.selected_keys.clear();
    panel.range_anchor.reset();
  }
}

void select_project_item(editor_state::ProjectPanelState& panel, ProjectItemId id,
                         std::span<const ProjectItemId> visible, ProjectClickModifiers modifiers) {
  if (modifiers.shift) {
    const ProjectItemId start = panel.range_anchor.value_or(id);
    const auto first = std::find(visible.begin(), visible.end(), start);
    if (first != visible.end()) {
      const auto i = static_cast<std::size_t>(first - visible.begin());
      const auto clicked = std::find(visible.begin(), visible.end(), id);
      const std::size_t j = clicked == visible.end() ? i : static_cast<std::size_t>(clicked - visible.begin());
      panel.selected_keys.clear();
      for (std::size_t k = std::min(i, j); k <= std::max(i, j); ++k) panel.selected_keys.insert(visible[k]);
      panel.active_key = id;
      return;
    }
  } else if (modifiers.command) {
    if (panel.selected_keys.erase(id) != 0) {
      if (panel.selected_keys.empty()) {
        panel.active_key.reset();
        panel.range_anchor.reset();
      } else {
        panel.active_key = *panel.selected_keys.begin();
      }
    } else {
      panel.selected_keys.insert(id);
      panel.active_key = id;
    }
    return;
  }
  panel.selected_keys = {id};
  panel.active_key = id;
  panel.range_anchor = id;
}

void prepare_context_project_selection(editor_state::ProjectPanelState& panel, ProjectItemId id) {
  if (panel.selected_keys.contains(id)) {
    panel.active_key = id;
    return;
  }
  panel.selected_keys = {id};
  panel.active_key = id;
  panel.range_anchor = id;
}

std::vector<ProjectItemId> project_dragged_selection(const editor_state::ProjectPanelState& panel, ProjectItemId id) {
  std::vector<ProjectItemId> payload{id};
  if (panel.selected_keys.contains(id) && panel.selected_keys.size() > 1) {
    for (ProjectItemId other : panel.selected_keys) {
      if (other != id) payload.push_back(other);
    }
  }
  return payload;
}

std::vector<ProjectItemId> selected_project_item_ids(const editor_state::ProjectPanelState& panel) {
  // A std::set is already ascending and free of duplicates.
  if (!panel.selected_keys.empty()) return {panel.selected_keys.begin(), panel.selected_keys.end()};
  if (panel.active_key) return {*panel.active_key};
  return {};
}

bool queue_project_drop(editor_state::EditorState& state, std::optional<std::uint64_t> target) {
  auto payload = std::exchange(state.project_panel.dragged_items, std::nullopt);
  if (!payload) return false;
  api::session::mutation::MoveProjectEntries move;
  move.target = target;
  for (ProjectItemId id : *payload) {
    const auto item = decode_project_item(id);
    switch (item.kind) {
      case ProjectItemIdKind::Folder:
        if (target && *target == item.id) break;
        move.directories.push_back(item.id);
        break;
      case ProjectItemIdKind::Composition:
        move.items.push_back(core::ProjectItemRef::composition(static_cast<std::uint32_t>(item.id)));
        break;
      case ProjectItemIdKind::Asset:
        move.items.push_back(core::ProjectItemRef::asset(item.id));
        break;
    }
  }
  if (move.directories.empty() && move.items.empty()) return false;
  state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{std::move(move), std::nullopt});
  return true;
}

float project_drag_auto_scroll_delta(float pointer_y, float top, float bottom) noexcept {
  constexpr float kEdge = 36.0f;
  constexpr float kSpeed = 18.0f;
  float distance = 0.0f;
  float speed = 0.0f;
  if (pointer_y < top + kEdge) {
    distance = pointer_y - top;
    speed = kSpeed;
  } else if (pointer_y > bottom - kEdge) {
    distance = bottom - pointer_y;
    speed = -kSpeed;
  } else {
    return 0.0f;
  }
  const float factor = std::clamp(1.0f - distance / kEdge, 0.0f, 1.0f);
  return speed * factor * factor;
}

}  // namespace quorble::ui::panels::project
