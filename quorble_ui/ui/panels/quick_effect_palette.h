#pragma once

// The quick effect palette: a modal search over the effect catalogue that
// adds the chosen effect to every selected layer in one undoable step.

#include <string>
#include <string_view>
#include <vector>

#include "command/error.h"
#include "core/types/entity.h"
#include <tl/expected.hpp>

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::quick_effect_palette {

// Cmd+K pressed this frame asks for the palette, also while a text field
// has the keyboard.
void handle_shortcut(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                     command::CommandHistory& history);
void draw(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
          command::CommandHistory& history);

// The selected layers and the primary one, ascending, without repeats.
std::vector<core::EntityId> selected_layer_targets(const editor_state::EditorState& state);
// The type names of the addable effects the query matches, by bytes.
std::vector<std::string_view> matching_effects(std::string_view query);

// Adds a default effect of the type to every target as one undo step
// ("Add Effect: <type>"); nothing changes when the type is unknown or not
// addable, or a target is gone. The number of layers changed.
tl::expected<std::size_t, command::CommandError> add_effect_to_targets(core::Composition& composition,
                                                                       command::CommandHistory& history,
                                                                       const std::vector<core::EntityId>& targets,
                                                                       std::string_view type_name);

}  // namespace quorble::ui::panels::quick_effect_palette
