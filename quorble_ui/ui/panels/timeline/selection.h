#pragma once

// The timeline's selection rules: clicks on layers (plain, shift range,
// command toggle), clearing keyframe or all selection, the layers a switch
// toggle applies to and the keyboard layer navigation. Every gesture that
// selects in the timeline goes through these.

#include <cstdint>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::panels::timeline {

struct SelectionModifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
};

void apply_timeline_layer_selection(editor_state::EditorState& state, const core::Composition& composition,
                                    core::EntityId layer, SelectionModifiers modifiers);
void clear_timeline_keyframe_selection(editor_state::EditorState& state);
// Keeps the anchor, so a following shift-click ranges from it.
void clear_timeline_all_selection(editor_state::EditorState& state);
std::vector<core::EntityId> selected_toggle_targets(const editor_state::EditorState& state, core::EntityId layer);

enum class LayerNavigation : std::uint8_t { SelectNext, SelectPrevious, ExtendNext, ExtendPrevious };
// Moves the selection through the layer order and asks for the target to be
// scrolled into view; nothing with no layers.
void move_timeline_layer_selection(editor_state::EditorState& state, const core::Composition& composition,
                                   LayerNavigation step);

}  // namespace quorble::ui::panels::timeline
