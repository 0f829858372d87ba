#pragma once

// The dock layout: surfaces (the main dock area and floating windows), each
// holding a binary tree of splits and tab groups kept in an array in heap
// order (node i has its children at 2i+1 and 2i+2; positions without a node
// hold empty nodes; the length is always 2^k - 1). A horizontal split puts
// its first child left of its second, a vertical split above it; the
// fraction is the first child's share.
//
// Rectangles are what the dock area last drew; until it draws, a rectangle
// is "not computed" (DockRect::not_computed(), non-finite corners).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "editor_state/tab.h"

namespace quorble::editor_state {

struct DockPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const DockPoint&) const = default;
};

struct DockRect {
  DockPoint min;
  DockPoint max;

  // The rectangle of a node the dock area has not drawn yet: min at +inf,
  // max at -inf, so it contains nothing and any union with it is the other.
  static DockRect not_computed() noexcept;
  bool is_computed() const noexcept;
  bool operator==(const DockRect&) const = default;
};

struct DockEmpty {
  bool operator==(const DockEmpty&) const = default;
};

struct DockLeaf {
  DockRect rect = DockRect::not_computed();
  // The body below the tab bar.
  DockRect viewport = DockRect::not_computed();
  // In tab-bar order; never empty in a consistent layout.
  std::vector<Tab> tabs;
  // The shown tab, an index into `tabs`.
  std::size_t active = 0;
  float scroll = 0.0f;
  bool collapsed = false;
  bool operator==(const DockLeaf&) const = default;
};

enum class SplitOrientation : std::uint8_t {
  // Children side by side.
  Horizontal,
  // Children stacked.
  Vertical,
};

struct DockSplit {
  SplitOrientation orientation = SplitOrientation::Horizontal;
  DockRect rect = DockRect::not_computed();
  float fraction = 0.5f;
  bool fully_collapsed = false;
  std::int32_t collapsed_leaf_count = 0;
  bool operator==(const DockSplit&) const = default;
};

using DockNode = std::variant<DockEmpty, DockLeaf, DockSplit>;

struct DockTree {
  std::vector<DockNode> nodes;
  std::optional<std::size_t> focused_node;
  bool collapsed = false;
  std::int32_t collapsed_leaf_count = 0;

  // One leaf holding `tabs` and showing the first; nothing focused.
  static DockTree with_tabs(std::vector<Tab> tabs);
  bool operator==(const DockTree&) const = default;
};

enum class SplitDirection : std::uint8_t { Left, Right, Above, Below };

// Splits node `parent` so that a new
// leaf holding `tabs` takes the side `direction` with `fraction` (clamped to
// 0..1; NaN counts as 0.5) going to the first child. The array first grows
// (or shrinks over trailing empty nodes) to 2^(L+2) - 1 entries, L being the
// depth of the deepest node; the previous content, with its whole subtree,
// moves one level down into the other child. The new leaf shows its first
// tab and becomes the focused node. Returns (index of the previous content,
// index of the new leaf); nothing, with the tree unchanged, when `parent`
// is not a node of the tree.
std::optional<std::pair<std::size_t, std::size_t>> split_node(DockTree& tree, std::size_t parent,
                                                              SplitDirection direction, float fraction,
                                                              std::vector<Tab> tabs);

// The state a floating window keeps besides its tree.
struct DockWindowState {
  std::optional<DockRect> screen_rect;
  bool dragged = false;
  std::optional<DockPoint> next_position;
  // Width and height.
  std::optional<DockPoint> next_size;
  std::optional<float> expanded_height;
  bool is_new = true;
  bool minimized = false;
  bool operator==(const DockWindowState&) const = default;
};

struct DockSurfaceEmpty {
  bool operator==(const DockSurfaceEmpty&) const = default;
};
struct DockSurfaceMain {
  DockTree tree;
  bool operator==(const DockSurfaceMain&) const = default;
};
struct DockSurfaceWindow {
  DockTree tree;
  DockWindowState window;
  bool operator==(const DockSurfaceWindow&) const = default;
};
using DockSurface = std::variant<DockSurfaceEmpty, DockSurfaceMain, DockSurfaceWindow>;

// The docking layer's own button and tooltip texts; the editor never
// changes them.
struct DockTranslations {
  std::string tab_close_button = "Close";
  std::string tab_eject_button = "Eject";
  std::string leaf_close_button_disabled_tooltip = "This leaf contains non-closable tabs.";
  std::string leaf_close_all_button = "Close window";
  std::string leaf_close_all_button_menu_hint = "Right click to close this window.";
  std::string leaf_close_all_button_modifier_hint = "Press modifier keys (Shift by default) to close this window.";
  std::string leaf_close_all_button_modifier_menu_hint =
      "Press modifier keys (Shift by default) or right click to close this window.";
  std::string leaf_close_all_button_disabled_tooltip = "This window contains non-closable tabs.";
  std::string leaf_minimize_button = "Minimize window";
  std::string leaf_minimize_button_menu_hint = "Right click to minimize this window.";
  std::string leaf_minimize_button_modifier_hint = "Press modifier keys (Shift by default) to minimize this window.";
  std::string leaf_minimize_button_modifier_menu_hint =
      "Press modifier keys (Shift by default) or right click to minimize this window.";
  bool operator==(const DockTranslations&) const = default;
};

struct DockState {
  // The main surface first.
  std::vector<DockSurface> surfaces;
  std::optional<std::size_t> focused_surface;
  DockTranslations translations;

  // A main surface holding one leaf with `tabs`; no surface focused.
  static DockState with_main_tabs(std::vector<Tab> tabs);

  DockTree* main_tree() noexcept;
  const DockTree* main_tree() const noexcept;
  bool operator==(const DockState&) const = default;
};

// The layout of a first start and of Reset Workspace: the viewport right
// (80 %), a left column split into the project and inspector groups on top
// (70 %) and the timeline group below.
DockState create_default_dock_state();

// Rewrites a layout in place: every DebugGraph tab becomes Performance;
// Hierarchy and UiLab tabs are removed; tab groups left without tabs
// disappear and the splits above them collapse into their other child; a
// floating window left without nodes, and every empty surface after the
// main one, is removed. Active tabs, focused nodes and the focused surface
// are kept pointing at what they pointed at when it survives. Never fails.
void normalize_dock_state(DockState& state);

// Drops the tab groups without tabs: the split above each collapses into
// its other child; the focused node follows what it pointed at when that
// survives. The tree is left without nodes when no group has tabs.
void collapse_empty_groups(DockTree& tree);

// Why a layout cannot be used as it stands, or nothing when it can: the
// first surface is the only main surface; every tree has 2^k - 1 nodes with
// children only under splits and both children of a split present; every
// leaf has tabs and an active tab among them; fractions are finite within
// 0..1 and scroll offsets finite; the focused node and surface exist.
std::optional<std::string> check_dock_state(const DockState& state);

}  // namespace quorble::editor_state
