#pragma once

// The pickwhip: a small handle on every animatable property row. A drag
// that starts on it and is released over another property's row queues a
// link, which the UI frame turns into an expression on the property where
// the drag began that reads the property it was dropped on.

#include <string_view>

#include "core/types/entity.h"
#include "ui/theme/color.h"
#include "ui/toolkit/interact.h"

namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::theme {
struct AppTheme;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::inspector {

// The handle's drawing in a rectangle: m is the smaller side.
struct PickwhipHandleGeometry {
  float cx = 0.0f, cy = 0.0f;
  float ring_radius = 0.0f;
  float ring_width = 0.0f;
  float tail_from_x = 0.0f, tail_to_x = 0.0f;
  float tail_width = 0.0f;
  float highlight_radius = 0.0f;
};
PickwhipHandleGeometry pickwhip_handle_geometry(const toolkit::Rect& rect);

// Whether the state's drag began on this property of this layer.
bool pickwhip_is_source(const editor_state::EditorState& state, core::EntityId layer, std::string_view property);

// A drag started on this handle: it becomes the one source.
void pickwhip_begin_drag(editor_state::EditorState& state, core::EntityId layer, std::string_view property,
                         float anchor_x, float anchor_y);

// The drop rules of one target for this frame: an active drag from another
// property, this target's layer topmost under the pointer and the pointer
// inside. True when the drop highlight shows; a release then queues the
// link and ends the drag.
bool pickwhip_drop(editor_state::EditorState& state, core::EntityId layer, std::string_view property,
                   bool topmost_under_pointer, bool pointer_inside, bool released);

// After every panel: a release that queued no link, or Escape, ends the
// drag without a link.
void pickwhip_frame_end(editor_state::EditorState& state, bool released, bool escape_pressed);

// The handle, drawn in `rect` (14 x 16 points times the base-size scale),
// starting a drag and accepting drops.
void handle_pickwhip_in_rect(toolkit::Context& ui, const toolkit::Rect& rect, core::EntityId layer,
                             std::string_view property, editor_state::EditorState& state);
// A whole row accepting drops.
void handle_pickwhip_drop_target(toolkit::Context& ui, const toolkit::Rect& rect, core::EntityId layer,
                                 std::string_view property, editor_state::EditorState& state);
// The UI frame's part: the drag line while a drag lasts and its end.
void draw_pickwhip_drag_line(toolkit::Context& ui, editor_state::EditorState& state);

}  // namespace quorble::ui::inspector
