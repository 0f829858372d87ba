#pragma once

// Relative-pointer mode: while a value is dragged the cursor is hidden and
// held, and the UI works with a virtual pointer that keeps moving, so a drag
// is never stopped by the window's or the screen's edge. At the end the
// cursor reappears where the drag began. The window commands this sends are
// carried out by the UI renderer at the end of the frame.

#include <optional>
#include <utility>
#include <vector>

#include "ui/toolkit/context.h"
#include "ui/toolkit/event_log.h"

namespace quorble::ui::relative_pointer {

struct RelativePointerState {
  float anchor_x = 0.0f;
  float anchor_y = 0.0f;
  float virtual_x = 0.0f;
  float virtual_y = 0.0f;
  float last_warp_distance = 0.0f;
  bool warp_pending = false;
};

// What the window is asked to do at the end of the frame, in order.
struct WindowCommand {
  enum class Kind { GrabLocked, GrabNone, HideCursor, ShowCursor, SetCursorPosition } kind = Kind::GrabNone;
  float x = 0.0f;
  float y = 0.0f;
};

// On at the anchor (the press position of the drag); nothing when on.
void begin(toolkit::Context& context, float anchor_x, float anchor_y);
// Off, the cursor shown again at the anchor; nothing when off.
void end(toolkit::Context& context);
std::optional<RelativePointerState> state(const toolkit::Context& context);

// The window commands queued this frame, taken out.
std::vector<WindowCommand> take_window_commands(toolkit::Context& context);

// What the toolkit knew at the end of the previous frame.
struct PointerMemory {
  bool primary_held = false;
  std::optional<std::pair<float, float>> position;
};

// The toolkit's click tolerance in points: a press and release closer than
// this is a click.
inline constexpr float kClickDistance = 6.0f;

// Runs over the frame's log before it is fed to the toolkit. A press followed
// by a move farther than the click tolerance is seen alone, the movement in
// the next frame; while the button is held, a move and the release that
// follows it are seen in successive frames. While the mode is on, pointer moves become one move to the virtual pointer (advanced by
// the raw motion), buttons take its position, and a release after movement
// waits for the next frame; a release deferred from the last frame ends the
// mode first.
void filter_input(toolkit::Context& context, toolkit::EventLog& log, float pixels_per_point,
                  const PointerMemory& memory = {});

}  // namespace quorble::ui::relative_pointer
