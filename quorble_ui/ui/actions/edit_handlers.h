#pragma once

// The editing actions behind the Edit and Layer menus and their shortcuts:
// copy, cut, paste and delete of keyframes and layers; trimming, aligning
// and splitting layers at the playhead; centring layers and anchor points;
// stepping between keyframes and layer ends; easing keyframes at the
// playhead. Each edit becomes one undo step: a handler opens its own named
// batch only when the caller has not opened one already.

#include <string_view>

#include "api/actions/editor_action.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::actions {

// ---- clipboard and delete ----------------------------------------------------------
// Selected keyframes come first (with the keyframes of the other axes of a
// split vector property), otherwise the selected layers.
void handle_copy(core::Composition& composition, editor_state::EditorState& state);
void handle_cut(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history);
// Keyframes go to the selected layers, shifted so the earliest copied one
// lands on the playhead; copied layers go above the topmost selected layer
// and become the selection.
void handle_paste(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history);
// The selected (and focused) keyframes, each removed once; without any,
// the selected layers.
void handle_delete_action(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history);

// ---- layer timing ------------------------------------------------------------------
void handle_trim_start(core::Composition& composition, editor_state::EditorState& state,
                       command::CommandHistory& history);
void handle_trim_end(core::Composition& composition, editor_state::EditorState& state,
                     command::CommandHistory& history);
void handle_align_start(core::Composition& composition, editor_state::EditorState& state,
                        command::CommandHistory& history);
void handle_align_end(core::Composition& composition, editor_state::EditorState& state,
                      command::CommandHistory& history);
// Cuts each selected layer at the playhead; the right halves end up selected.
void handle_split_layer(core::Composition& composition, editor_state::EditorState& state,
                        command::CommandHistory& history);

// ---- placement, keyframe navigation and easing --------------------------------------
void handle_center_layer(core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history);
void handle_center_anchor(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history);
enum class SeekDirection : bool { Backward = false, Forward = true };
void handle_seek_keyframe(const core::Composition& composition, editor_state::EditorState& state,
                          SeekDirection direction);
enum class LayerEnd : bool { In = false, Out = true };
void handle_go_to_in_out(const core::Composition& composition, editor_state::EditorState& state, LayerEnd end);
// `mode` is "ease" (both sides), "in" or "out".
void handle_ease(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history,
                 std::string_view mode);

// Adds a keyframe holding the current value to the selected property of
// every selected layer, as one step.
void handle_add_keyframe(core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history);

// The layer-creation actions: a new layer of the kind the action names at
// the top of the composition, as one step, which becomes the only selected
// layer. Other actions do nothing.
void handle_add_layer(api::actions::EditorAction action, core::Composition& composition,
                      editor_state::EditorState& state, command::CommandHistory& history);

}  // namespace quorble::ui::actions
