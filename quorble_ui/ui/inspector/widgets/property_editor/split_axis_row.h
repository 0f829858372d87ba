#pragma once

// A vector whose dimensions are separated is edited one axis per row: each
// split axis row reports its edit (with the values the edit started from)
// to the vector row, which links the axes and commits them together. Below
// the rows sits the dimension options row with the aspect-ratio lock.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/types/entity.h"
#include "ui/icons/component_icon.h"
#include "ui/toolkit/widgets.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::inspector {

struct SplitAxisEdit {
  float value = 0.0f;
  // This axis and the other axis when the edit began.
  float origin = 0.0f;
  float other_origin = 0.0f;
  bool dragging = false;
};

// `label` and `caption` are translated; nothing when the field did not
// change this frame.
std::optional<SplitAxisEdit> draw_split_axis_property_row(
    toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
    command::CommandHistory& history, core::EntityId layer, std::string_view label, float shown, float speed,
    float other_shown, std::string_view caption, std::string_view keyframe_name, std::string_view expression_name,
    std::string_view split_name);

// Nothing without a lock name; the button flips the lock.
void draw_split_dimension_options_row(toolkit::Context& ui, core::Composition& composition,
                                      editor_state::EditorState& state, command::CommandHistory& history,
                                      core::EntityId layer, std::string_view label,
                                      std::optional<std::string_view> lock_name, bool locked);

// The lock glyphs: linked while locked, unlinked otherwise.
inline constexpr std::uint32_t kLockOnGlyph = icons::glyph::kLink;
inline constexpr std::uint32_t kLockOffGlyph = icons::glyph::kUnlink;
// The lock button of a vector row (text size 13); true when clicked.
bool draw_vector_lock_button(toolkit::Context& ui, const editor_state::EditorState& state, bool locked);

}  // namespace quorble::ui::inspector
