#pragma once

// The inspector's component selection, component copy and paste through
// the in-app clipboard, and the context menu of a component row. Menu
// clicks only record requests; `process_pending_actions` carries them out
// once per frame after the panels.

#include <cstddef>
#include <span>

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
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::system {

// Copies the components at the given stack indices (in that order); the
// selection becomes those rows and the last one is focused.
bool copy_components_at(const core::Composition& composition, editor_state::EditorState& state,
                        core::EntityId layer, std::span<const std::size_t> indices);
// The keyboard's copy: the selected components of the layer with the
// smallest id, else the focused one.
bool copy_inspector_components(const core::Composition& composition, editor_state::EditorState& state);
bool copy_all_effect_components(const core::Composition& composition, editor_state::EditorState& state,
                                core::EntityId layer);
// One undoable group of pastes, "PasteComponent" or "PasteComponents(n)".
bool paste_components_to_entity(core::Composition& composition, editor_state::EditorState& state,
                                command::CommandHistory& history, core::EntityId target, bool linked);
// The keyboard's paste onto the last selected layer (or the primary one).
bool paste_component_from_clipboard(core::Composition& composition, editor_state::EditorState& state,
                                    command::CommandHistory& history);
void process_pending_actions(core::Composition& composition, editor_state::EditorState& state,
                             command::CommandHistory& history);

// A click on a component row; `row_order` is the stack indices as shown.
void handle_inspector_component_click(editor_state::EditorState& state, core::EntityId layer, std::size_t index,
                                      std::span<const std::size_t> row_order, bool command_held, bool shift_held);
void toggle_inspector_component_selection(editor_state::EditorState& state, core::EntityId layer,
                                          std::size_t index);

// The entries of a component row's context menu, drawn inside the open
// popup.
void show_inspector_component_stack_menu(toolkit::Context& ui, editor_state::EditorState& state,
                                         core::EntityId layer, std::size_t index, bool has_text_content,
                                         bool has_shape_content);

}  // namespace quorble::ui::system
