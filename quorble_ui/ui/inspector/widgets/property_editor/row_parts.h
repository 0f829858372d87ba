#pragma once

// The parts every inspector property row is built of, in drawing order:
// the strip, the pickwhip handle in the row's pickwhip slot, the label that
// selects the property, and the keyframe toggle in the row's keyframe slot.

#include <string>
#include <string_view>

#include "core/types/entity.h"
#include "ui/toolkit/widgets.h"

namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::inspector {

// Property labels stay English unless the preference lets them follow the
// UI language.
std::string inspector_label_text(const editor_state::EditorState& state, std::string_view label);

// Opens the row strip; its identity comes from the layer and a key, so
// rows keep their widget memory whatever is drawn before them.
void begin_inspector_row(toolkit::Context& ui, core::EntityId layer, std::string_view key);
// The handle (14 x 16 points at density 1) centred on the row's pickwhip
// slot; the row's slots are reserved here.
void draw_row_pickwhip(toolkit::Context& ui, editor_state::EditorState& state, core::EntityId layer,
                       std::string_view property);
// Highlighted while `property` is the selected property; a click selects
// it. `text` is already translated.
toolkit::WidgetResponse draw_row_label(toolkit::Context& ui, editor_state::EditorState& state,
                                       std::string_view property, std::string_view text, bool has_expression,
                                       bool has_keyframes);
// True when clicked.
bool draw_row_keyframe_toggle(toolkit::Context& ui, const editor_state::EditorState& state, bool lit);

}  // namespace quorble::ui::inspector
