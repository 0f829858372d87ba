#pragma once

// Our docking layer over the editor state's dock model: it lays out each
// surface's split tree in its rectangle (storing leaf, body and split
// rectangles each frame), draws a tab bar per tab group and the shown tab's
// body in a clipped child window of its own, drags separators and tabs
// (into a tab bar, onto one of a body's five zones, or out into a floating
// window), and shows floating windows. The model and its split rules are
// the editor state's; every index read from it is checked first, so an
// inconsistent layout draws what it can and never crashes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "editor_state/dock.h"
#include "ui/system/region.h"
#include "ui/theme/color.h"

namespace quorble::ui::toolkit {
class Context;
struct Style;
}  // namespace quorble::ui::toolkit

namespace quorble::ui::dock {

using editor_state::DockRect;
using editor_state::DockState;
using editor_state::DockTree;
using editor_state::Tab;

struct DockStyle {
  float tab_bar_height = 24.0f;
  // How close a separator may come to the edges of its split's area.
  float separator_limit = 175.0f;
  // The gap between the two sides of a split; the separator sits in it.
  float separator_gap = 4.0f;
  float tab_padding_x = 8.0f;
  // Text size of the tab titles; 0 uses the current font's size.
  float tab_font_size = 0.0f;
  // A tab drag starts past this distance.
  float drag_threshold = 6.0f;
  theme::Color32 tab_bar_fill{20, 20, 20, 255};
  theme::Color32 tab_fill{27, 27, 27, 255};
  theme::Color32 tab_hovered_fill{45, 45, 45, 255};
  theme::Color32 tab_active_fill{40, 40, 40, 255};
  theme::Color32 tab_text{160, 160, 160, 255};
  theme::Color32 tab_active_text{230, 230, 230, 255};
  theme::Color32 tab_outline{60, 60, 60, 255};
  theme::Color32 separator{60, 60, 60, 255};
  theme::Color32 separator_active{90, 170, 255, 255};
  theme::Color32 body_fill{27, 27, 27, 255};
  theme::Color32 drop_zone{0, 46, 64, 128};

  // The layer's look from the toolkit's visual style.
  static DockStyle from_style(const toolkit::Style& style);
};

// Where a dragged tab would land.
enum class DropZone : std::uint8_t { Center, Left, Right, Above, Below };

struct TabSource {
  std::size_t surface = 0;
  std::size_t node = 0;
  std::size_t index = 0;
};

namespace drop {
struct IntoTabBar {
  std::size_t surface = 0;
  std::size_t node = 0;
  std::size_t index = 0;
};
struct OntoBody {
  std::size_t surface = 0;
  std::size_t node = 0;
  DropZone zone = DropZone::Center;
};
struct NewWindow {
  // Top-left corner of the new window.
  float x = 0.0f;
  float y = 0.0f;
};
}  // namespace drop

struct DropTarget {
  enum class Kind : std::uint8_t { TabBar, Body, Window } kind = Kind::Window;
  drop::IntoTabBar tab_bar;
  drop::OntoBody body;
  drop::NewWindow window;
};

// ---- The model operations (no toolkit needed) ---------------------------------

// Computes every node's rectangle inside `area`: leaves get their rect and
// their body (below the tab bar), splits their rect. Nodes below a missing
// or malformed parent are left alone.
void layout_tree(DockTree& tree, const DockRect& area, const DockStyle& style);
// The separator's rectangle of a split node whose rect has been laid out.
std::optional<DockRect> separator_rect(const DockTree& tree, std::size_t node, const DockStyle& style);
// The fraction a separator dragged to `pointer` (x for side-by-side, y for
// stacked) gives: each side keeps at least `limit` points; a split narrower
// than twice that keeps `fraction`.
float dragged_fraction(const editor_state::DockSplit& split, float pointer, float limit, float fraction);
// The zone of a body under the point: the middle half on both axes is the
// centre, else the nearest edge.
DropZone drop_zone_at(const DockRect& body, float x, float y);
// Moves a tab; false (nothing changed) when the source does not exist.
// Emptied groups are removed with their splits collapsing, emptied floating
// windows vanish; the moved tab is shown and its group focused.
bool move_tab(DockState& state, const TabSource& source, const DropTarget& target);

// ---- Drawing ------------------------------------------------------------------------

struct TabButtonResult {
  bool clicked = false;
  bool hovered = false;
};

class TabViewer {
 public:
  virtual ~TabViewer() = default;
  virtual std::string title(Tab tab) = 0;
  // Draws the shown tab's body; the region is the body's own child window.
  virtual void ui(system::UiRegion& region, Tab tab) = 0;
  virtual void on_tab_button(Tab tab, const TabButtonResult& result) = 0;
};

// Draws the dock into `area` (the main surface) and its floating windows.
// When not `enabled` nothing reacts to input and everything is greyed.
void show_dock_area(toolkit::Context& ui, DockState& state, const DockStyle& style, TabViewer& viewer,
                    const DockRect& area, bool enabled);

// What the layer drew in the last frame, for tests and for pointing at
// things: per tab group its surface, node, tab bar, body and tab rects.
struct LeafLayout {
  std::size_t surface = 0;
  std::size_t node = 0;
  DockRect tab_bar;
  DockRect body;
  std::vector<DockRect> tabs;
};
struct DockLayout {
  std::vector<LeafLayout> leaves;
  // Separators: surface, node, rect.
  struct Separator {
    std::size_t surface = 0;
    std::size_t node = 0;
    DockRect rect;
  };
  std::vector<Separator> separators;
  bool dragging_tab = false;
};
DockLayout last_dock_layout(const toolkit::Context& ui);

}  // namespace quorble::ui::dock
