#pragma once

// Editor-side layer services that turn the selection into undoable edits:
// the selected layers in timeline order, cut through the in-app clipboard,
// and one effect added to several layers as one step.

#include <tl/expected.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::system {

// The selected layers sorted by their place in the layer order (layers
// without one last, in selection order), duplicates removed; the primary
// layer alone when nothing is selected.
std::vector<core::EntityId> selected_layers_in_timeline_order(const core::Composition& composition,
                                                              const editor_state::EditorState& state);

// Copies the selected layers into the clipboard and deletes exactly those
// layers as one undoable step. Nothing happens when no layer was copied:
// layer data left from an earlier copy never makes a cut delete anything.
// Returns how many layers were deleted.
std::size_t cut_selected_layers(core::Composition& composition, editor_state::EditorState& state,
                                command::CommandHistory& history);

// Duplicates the selected layers (timeline order) as one undoable step and
// selects the copies; false, nothing changed, with no layer or a refused
// command.
bool duplicate_selected_layers(core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history);

// Pastes the clipboard's layers next to the last selected layer (or the
// primary one), moved by the playhead's distance from the copy's time, as
// one undoable step, and selects them; false when the clipboard holds no
// layers or the command was refused.
bool paste_layers_from_clipboard(core::Composition& composition, editor_state::EditorState& state,
                                 command::CommandHistory& history);

// Selects the layers the last create-type command made (its list, else the
// single last-created layer); the last becomes primary.
void apply_created_layers_selection(editor_state::EditorState& state, const core::Composition& composition);

// Drops selected layers that no longer exist; a gone primary layer is
// replaced by a remaining selected one, or cleared.
void prune_stale_layer_selection(const core::Composition& composition, editor_state::EditorState& state);

// A layer's context menu opens on `layer`: a selection of two or more that
// holds it is kept (the layer becomes primary); otherwise it is selected
// alone.
void prepare_context_layer_selection(editor_state::EditorState& state, core::EntityId layer);

// Adds the effect `effect_id` (with its defaults) to every target as one
// undoable step; the number of layers it was added to. Unknown ids, effects
// that may not be added to a new stack and targets that do not exist are
// refused before any edit.
tl::expected<std::size_t, std::string> add_effect_to_targets(core::Composition& composition,
                                                             command::CommandHistory& history,
                                                             const std::vector<core::EntityId>& targets,
                                                             std::string_view effect_id);

}  // namespace quorble::ui::system
