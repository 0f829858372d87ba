#pragma once

// The viewport's pointer records: once per frame the canvas's input becomes
// a pending press, click, double click, drag start, drag position and a
// release flag in the viewport state, which the tool in force takes and
// clears, so each gesture is acted on once. The armed eyedropper takes the
// frame's clicks before any of that.

#include <array>
#include <cstdint>
#include <optional>

#include "editor_state/frame_records.h"
#include "editor_state/panel_records.h"

struct ImGuiContext;

namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::viewport {

// A press that travels this far (points) becomes a drag.
inline constexpr float kDragStartDistance = 2.0f;

// What one frame of input says about the canvas. Positions are screen
// points; an absent position is unknown (the pointer left the window).
struct PointerFrameInput {
  bool hovered = false;
  std::optional<std::array<float, 2>> hover_position;
  bool primary_pressed = false;
  bool primary_released = false;
  bool primary_down = false;
  std::optional<std::array<float, 2>> press_position;
  std::optional<std::array<float, 2>> pointer;
  bool ctrl = false;
  bool shift = false;
  bool command = false;
  // The canvas region reports a primary click, and a double click (a
  // release with click count 2).
  bool clicked = false;
  bool double_clicked = false;
  bool secondary_clicked = false;
  bool escape_pressed = false;
};

enum class ViewportCursor : std::uint8_t { Default = 0, OpenHand = 1, TextBeam = 2, Crosshair = 3 };

// Screen point to composition space through the image rectangle (min x,
// min y, max x, max y); u and v may lie outside 0 .. 1.
std::array<float, 2> screen_to_composition(const editor_state::ViewportRect& image, std::array<float, 2> p,
                                           std::uint32_t width, std::uint32_t height);

// The frame's records from its input; `area` is the canvas area (the
// panel rectangle when known). Returns the cursor the tool in force asks
// for. `text_edit_open`: an in-place text edit is open, whose field takes
// presses while the Text tool is in force.
ViewportCursor update_pointer_records(editor_state::ViewportState& viewport, const PointerFrameInput& input,
                                      editor_state::ViewportTool tool, bool text_edit_open,
                                      const editor_state::ViewportRect& area, std::uint32_t width,
                                      std::uint32_t height);

// The window's pointer moved: `hovered` and an approximate
// `cursor_position` from the panel rectangle alone (the fitted image,
// ignoring zoom and pan), until the canvas reports the exact point.
void handle_cursor_moved(editor_state::ViewportState& viewport, std::optional<std::array<float, 2>> pointer,
                         std::uint32_t width, std::uint32_t height);

// Reads the frame's input from the toolkit (with the canvas region's hover
// and click facts) and updates the records; sets the cursor.
void handle_viewport_interactions(ImGuiContext* context, bool region_hovered, bool region_clicked,
                                  const editor_state::ViewportRect& region_rect, editor_state::EditorState& state,
                                  std::uint32_t width, std::uint32_t height);

}  // namespace quorble::ui::viewport
