#pragma once

// The path tools' pointer and keyboard handling: the pen draws and extends
// a path, the shape tools append a shape that follows the drag, and the
// selection tool selects, drags and deletes anchors across every item of a
// path stack. Input arrives as one frame's records already mapped to
// layer-local units; each record handled is consumed.

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <variant>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/path.h"
#include "editor_state/panel_records.h"
#include "ui/path_editor/point_ops.h"

namespace quorble::ui::path_editor {

// The screen mapping of a path edit: the layer's global matrix, its
// inverse, the image rectangle and the composition size.
struct PathSpace {
  core::Mat4 global = core::Mat4::identity();
  core::Mat4 inverse = core::Mat4::identity();
  editor_state::ViewportRect image = {0.0f, 0.0f, 0.0f, 0.0f};
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // False for an image rectangle too small to map through.
  bool usable() const;
  Vec2 screen_to_local(std::array<float, 2> screen) const;
  std::array<float, 2> local_to_screen(Vec2 local) const;
};

// One frame's pointer records and live modifiers, in layer-local units.
struct PathPointerInput {
  std::optional<Vec2> click;
  std::optional<Vec2> double_click;
  std::optional<Vec2> drag_start;
  std::optional<Vec2> drag;
  bool drag_released = false;
  bool on_canvas = true;
  bool press_extend_selection = false;
  bool alt = false;
  bool shift = false;
  bool ctrl_or_command = false;
  // Delete or Backspace while the viewport owns the keyboard.
  bool delete_pressed = false;
  // A click the canvas reported this frame, whichever tool took it.
  bool response_clicked = false;
};

namespace stack_hit {
struct Point {
  std::size_t item = 0;
  std::size_t segment = 0;
  std::uint8_t kind = 0;
  Vec2 position;
};
struct Body {
  std::size_t item = 0;
  std::size_t segment = 0;
};
struct None {};
}  // namespace stack_hit
using StackHit = std::variant<stack_hit::Point, stack_hit::Body, stack_hit::None>;

StackHit hit_test_stack(const core::PathStack& stack, Vec2 q,
                        const std::set<editor_state::PathStackPointRef>& selected);

// Pen and shape tools on one path; true when the path or what is shown
// changed.
bool handle_path_interactions(editor_state::PathEditingState& state, core::Path& path, PathPointerInput& input);

// The selection tool over the whole stack; `active_item` is updated.
bool handle_path_stack_select_interactions(editor_state::PathEditingState& state, core::PathStack& stack,
                                           PathPointerInput& input, std::size_t& active_item);

// The per-frame drag step both share.
bool handle_path_dragging(editor_state::PathEditingState& state, core::Path& path, Vec2 pointer, bool alt,
                          bool shift);

void begin_selection_drag(editor_state::PathEditingState& state, const core::PathStack& stack, Vec2 start);

// Adds every anchor of the subpath holding `segment`.
void select_connected_subpath(const core::Path& path, std::size_t item, std::size_t segment,
                              std::set<editor_state::PathStackPointRef>& selected);

}  // namespace quorble::ui::path_editor
