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

// Adds the effect `effect_id` (with its defaults) to every target as one
// undoable step; the number of layers it was added to. Unknown ids, effects
// that may not be added to a new stack and targets that do not exist are
// refused before any edit.
tl::expected<std::size_t, std::string> add_effect_to_targets(core::Composition& composition,
                                                             command::CommandHistory& history,
                                                             const std::vector<core::EntityId>& targets,
                                                             std::string_view effect_id);

}  // namespace quorble::ui::system
