#pragma once

// The part of the window a panel draws into, as the frame's helpers see
// it: the toolkit window that is its layer, its largest and its clip
// rectangle, and whether it takes interaction. Plus the few questions about
// keyboard focus and layers the frame asks the toolkit.

#include <cstdint>
#include <optional>

struct ImGuiContext;
struct ImGuiWindow;

namespace quorble::ui::system {

struct RegionRect {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  // Edges included.
  bool contains(float x, float y) const noexcept { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }
  RegionRect intersect(const RegionRect& o) const noexcept;
};

struct UiRegion {
  // The toolkit window whose root is this region's layer; none for a
  // region outside any window (tests of pure logic).
  ImGuiWindow* window = nullptr;
  RegionRect max_rect;
  RegionRect clip_rect;
  bool enabled = true;
};

// The toolkit's widget that holds keyboard focus (a text field being
// edited), or 0.
std::uint64_t keyboard_focus_widget(ImGuiContext* context);
// The widget gives up keyboard focus; no other widget gains it.
void clear_keyboard_focus(ImGuiContext* context);
// `widget` receives keyboard focus when it is drawn next in this frame (or
// the next), keeping its text and cursor.
void give_keyboard_focus(ImGuiContext* context, std::uint64_t widget);
// Whether a text field has keyboard focus, and whether the toolkit wants
// the keyboard at all.
bool text_editor_has_focus(ImGuiContext* context);
bool toolkit_wants_keyboard(ImGuiContext* context);

// The root window on top at the point among the windows of this or the last
// frame (null when none covers it).
ImGuiWindow* topmost_layer_at(ImGuiContext* context, float x, float y);
// True when the topmost layer at the point is the region's own.
bool region_owns_point(ImGuiContext* context, const UiRegion& region, float x, float y);
bool any_popup_open(ImGuiContext* context);
// Keys by their SDL scan code, as the input log feeds them: held now, and
// pressed in this frame.
bool key_down(ImGuiContext* context, int scan_code);
bool key_pressed(ImGuiContext* context, int scan_code);
int escape_scan_code();
int space_scan_code();
// The toolkit's pass number.
std::uint64_t pass_number(ImGuiContext* context);

}  // namespace quorble::ui::system
