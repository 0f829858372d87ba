#include "editor_state/dock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace quorble::editor_state {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

std::size_t depth_of(std::size_t index) noexcept {
  return static_cast<std::size_t>(std::bit_width(index + 1) - 1);
}

// Index of the descendant of `root` at relative depth `depth` and offset
// `offset` within that level.
std::size_t descendant(std::size_t root, std::size_t depth, std::size_t offset) noexcept {
  return ((root + 1) << depth) - 1 + offset;
}

bool is_empty(const DockNode& node) noexcept { return std::holds_alternative<DockEmpty>(node); }

// Depth of the deepest node that is not empty; nothing for an empty tree.
std::optional<std::size_t> deepest_depth(const std::vector<DockNode>& nodes) {
  for (std::size_t i = nodes.size(); i-- > 0;) {
    if (!is_empty(nodes[i])) return depth_of(i);
  }
  return std::nullopt;
}

// Moves the subtree rooted at `from` so that it is rooted at `to`, a
// descendant of `from`; the array must already be long enough.
void move_subtree_down(std::vector<DockNode>& nodes, std::size_t from, std::size_t to) {
  struct Moved {
    std::size_t depth;
    std::size_t offset;
    DockNode node;
  };
  std::vector<Moved> moved;
  for (std::size_t depth = 0;; ++depth) {
    const std::size_t first = descendant(from, depth, 0);
    if (first >= nodes.size()) break;
    const std::size_t width = std::size_t{1} << depth;
    for (std::size_t offset = 0; offset < width && first + offset < nodes.size(); ++offset) {
      DockNode& node = nodes[first + offset];
      if (is_empty(node)) continue;
      moved.push_back({depth, offset, std::move(node)});
      node = DockEmpty{};
    }
  }
  for (Moved& m : moved) nodes[descendant(to, m.depth, m.offset)] = std::move(m.node);
}

DockLeaf new_leaf(std::vector<Tab> tabs) {
  DockLeaf leaf;
  leaf.tabs = std::move(tabs);
  return leaf;
}

// A tree rebuilt without empty tab groups: each kept node with the kept
// nodes below it.
struct KeptNode {
  DockNode node;
  std::size_t old_index = 0;
  int first = -1;
  int second = -1;
};

int keep_subtree(const std::vector<DockNode>& nodes, std::size_t index, std::vector<KeptNode>& kept) {
  if (index >= nodes.size()) return -1;
  const DockNode& node = nodes[index];
  if (const auto* leaf = std::get_if<DockLeaf>(&node)) {
    if (leaf->tabs.empty()) return -1;
    kept.push_back({node, index, -1, -1});
    return static_cast<int>(kept.size() - 1);
  }
  if (!std::holds_alternative<DockSplit>(node)) return -1;
  const int first = keep_subtree(nodes, 2 * index + 1, kept);
  const int second = keep_subtree(nodes, 2 * index + 2, kept);
  // A split that lost a side is replaced by the side it kept.
  if (first < 0) return second;
  if (second < 0) return first;
  kept.push_back({node, index, first, second});
  return static_cast<int>(kept.size() - 1);
}

std::size_t kept_depth(const std::vector<KeptNode>& kept, int id) {
  const KeptNode& k = kept[static_cast<std::size_t>(id)];
  if (k.first < 0) return 0;
  return 1 + std::max(kept_depth(kept, k.first), kept_depth(kept, k.second));
}

void place_kept(std::vector<KeptNode>& kept, int id, std::size_t index, std::vector<DockNode>& nodes,
                const std::optional<std::size_t>& old_focus, std::optional<std::size_t>& new_focus) {
  KeptNode& k = kept[static_cast<std::size_t>(id)];
  if (old_focus == k.old_index) new_focus = index;
  nodes[index] = std::move(k.node);
  if (k.first >= 0) {
    place_kept(kept, k.first, 2 * index + 1, nodes, old_focus, new_focus);
    place_kept(kept, k.second, 2 * index + 2, nodes, old_focus, new_focus);
  }
}

// Drops the tabs that never survive a load or save, keeping the shown tab
// where it survives (else the one that took its place). True when the
// leaf has no tab left.
bool normalize_leaf(DockLeaf& leaf) {
  std::vector<Tab> kept;
  kept.reserve(leaf.tabs.size());
  std::optional<std::size_t> active;
  std::size_t kept_before_active = 0;
  for (std::size_t i = 0; i < leaf.tabs.size(); ++i) {
    Tab tab = leaf.tabs[i];
    if (tab == Tab::DebugGraph) tab = Tab::Performance;
    if (tab == Tab::Hierarchy || tab == Tab::UiLab) continue;
    if (i == leaf.active) active = kept.size();
    if (i < leaf.active) ++kept_before_active;
    kept.push_back(tab);
  }
  leaf.tabs = std::move(kept);
  if (leaf.tabs.empty()) {
    leaf.active = 0;
    return true;
  }
  leaf.active = active.value_or(std::min(kept_before_active, leaf.tabs.size() - 1));
  return false;
}

void rebuild_without_empty_groups(DockTree& tree) {
  std::vector<KeptNode> kept;
  const int root = keep_subtree(tree.nodes, 0, kept);
  std::optional<std::size_t> focus;
  std::vector<DockNode> nodes;
  if (root >= 0) {
    nodes.assign((std::size_t{2} << kept_depth(kept, root)) - 1, DockEmpty{});
    place_kept(kept, root, 0, nodes, tree.focused_node, focus);
  }
  tree.nodes = std::move(nodes);
  tree.focused_node = focus;
}

void normalize_tree(DockTree& tree) {
  bool lost_a_group = false;
  for (DockNode& node : tree.nodes) {
    if (auto* leaf = std::get_if<DockLeaf>(&node)) lost_a_group |= normalize_leaf(*leaf);
  }
  if (lost_a_group) rebuild_without_empty_groups(tree);
}

bool is_power_of_two_minus_one(std::size_t n) noexcept { return std::has_single_bit(n + 1); }

std::optional<std::string> check_tree(const DockTree& tree, const std::string& where) {
  const auto& nodes = tree.nodes;
  if (!is_power_of_two_minus_one(nodes.size())) {
    return where + ": " + std::to_string(nodes.size()) + " nodes is not a full binary tree";
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::string at = where + ", node " + std::to_string(i);
    if (is_empty(nodes[i])) continue;
    if (i > 0 && !std::holds_alternative<DockSplit>(nodes[(i - 1) / 2])) {
      return at + ": a node below a node that is not a split";
    }
    if (const auto* leaf = std::get_if<DockLeaf>(&nodes[i])) {
      if (leaf->tabs.empty()) return at + ": a tab group without tabs";
      if (leaf->active >= leaf->tabs.size()) return at + ": the active tab is not among the tabs";
      if (!std::isfinite(leaf->scroll)) return at + ": the tab bar scroll is not a finite number";
    } else if (const auto* split = std::get_if<DockSplit>(&nodes[i])) {
      if (!(split->fraction >= 0.0f && split->fraction <= 1.0f)) {
        return at + ": the split fraction is not within 0 and 1";
      }
      const std::size_t second = 2 * i + 2;
      if (second >= nodes.size() || is_empty(nodes[2 * i + 1]) || is_empty(nodes[second])) {
        return at + ": a split without two children";
      }
    }
  }
  if (tree.focused_node && (*tree.focused_node >= nodes.size() || is_empty(nodes[*tree.focused_node]))) {
    return where + ": the focused node does not exist";
  }
  return std::nullopt;
}

const DockTree* tree_of(const DockSurface& surface) noexcept {
  if (const auto* main = std::get_if<DockSurfaceMain>(&surface)) return &main->tree;
  if (const auto* window = std::get_if<DockSurfaceWindow>(&surface)) return &window->tree;
  return nullptr;
}

DockTree* tree_of(DockSurface& surface) noexcept {
  return const_cast<DockTree*>(tree_of(static_cast<const DockSurface&>(surface)));
}

}  // namespace

DockRect DockRect::not_computed() noexcept { return {{kInf, kInf}, {-kInf, -kInf}}; }

bool DockRect::is_computed() const noexcept {
  return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) && std::isfinite(max.y);
}

DockTree DockTree::with_tabs(std::vector<Tab> tabs) {
  DockTree tree;
  tree.nodes.emplace_back(new_leaf(std::move(tabs)));
  return tree;
}

std::optional<std::pair<std::size_t, std::size_t>> split_node(DockTree& tree, std::size_t parent,
                                                              SplitDirection direction, float fraction,
                                                              std::vector<Tab> tabs) {
  if (parent >= tree.nodes.size() || is_empty(tree.nodes[parent])) return std::nullopt;
  // The deepest node is at least as deep as `parent`, so the new length
  // holds one more level below every node, the parent's children included.
  const std::size_t deepest = deepest_depth(tree.nodes).value_or(0);
  tree.nodes.resize((std::size_t{4} << deepest) - 1, DockEmpty{});

  const bool new_first = direction == SplitDirection::Left || direction == SplitDirection::Above;
  const std::size_t old_index = new_first ? 2 * parent + 2 : 2 * parent + 1;
  const std::size_t new_index = new_first ? 2 * parent + 1 : 2 * parent + 2;

  // The previous content goes one level down with whatever hangs below it.
  move_subtree_down(tree.nodes, parent, old_index);

  DockSplit split;
  split.orientation = (direction == SplitDirection::Left || direction == SplitDirection::Right)
                          ? SplitOrientation::Horizontal
                          : SplitOrientation::Vertical;
  split.fraction = std::isnan(fraction) ? 0.5f : std::clamp(fraction, 0.0f, 1.0f);
  tree.nodes[parent] = split;
  tree.nodes[new_index] = new_leaf(std::move(tabs));
  tree.focused_node = new_index;
  return std::pair{old_index, new_index};
}

DockState DockState::with_main_tabs(std::vector<Tab> tabs) {
  DockState state;
  state.surfaces.emplace_back(DockSurfaceMain{DockTree::with_tabs(std::move(tabs))});
  return state;
}

DockTree* DockState::main_tree() noexcept {
  auto* main = surfaces.empty() ? nullptr : std::get_if<DockSurfaceMain>(&surfaces.front());
  return main ? &main->tree : nullptr;
}

const DockTree* DockState::main_tree() const noexcept {
  const auto* main = surfaces.empty() ? nullptr : std::get_if<DockSurfaceMain>(&surfaces.front());
  return main ? &main->tree : nullptr;
}

DockState create_default_dock_state() {
  DockState state = DockState::with_main_tabs({Tab::Viewport});
  DockTree& tree = *state.main_tree();
  const std::size_t left =
      split_node(tree, 0, SplitDirection::Left, 0.2f, {Tab::ProjectPanel, Tab::EffectsLibrary})->second;
  split_node(tree, left, SplitDirection::Right, 0.25f, {Tab::Inspector, Tab::Alignment, Tab::LayerStagger});
  split_node(tree, left, SplitDirection::Below, 0.7f,
             {Tab::Timeline, Tab::GraphEditor, Tab::Expression, Tab::ScriptEditor});
  return state;
}

void collapse_empty_groups(DockTree& tree) {
  bool empty_group = false;
  for (const DockNode& node : tree.nodes) {
    if (const auto* leaf = std::get_if<DockLeaf>(&node)) empty_group |= leaf->tabs.empty();
  }
  if (empty_group) rebuild_without_empty_groups(tree);
}

void normalize_dock_state(DockState& state) {
  for (DockSurface& surface : state.surfaces) {
    if (DockTree* tree = tree_of(surface)) normalize_tree(*tree);
  }
  std::vector<DockSurface> kept;
  kept.reserve(state.surfaces.size());
  std::optional<std::size_t> focus;
  for (std::size_t i = 0; i < state.surfaces.size(); ++i) {
    DockSurface& surface = state.surfaces[i];
    const DockTree* tree = tree_of(surface);
    const bool empty = tree == nullptr || tree->nodes.empty();
    if (i > 0 && empty) continue;
    if (state.focused_surface == i) focus = kept.size();
    kept.push_back(std::move(surface));
  }
  state.surfaces = std::move(kept);
  state.focused_surface = focus;
}

std::optional<std::string> check_dock_state(const DockState& state) {
  if (state.surfaces.empty() || !std::holds_alternative<DockSurfaceMain>(state.surfaces.front())) {
    return std::string("the first surface is not the main surface");
  }
  for (std::size_t i = 0; i < state.surfaces.size(); ++i) {
    const DockSurface& surface = state.surfaces[i];
    if (i > 0 && std::holds_alternative<DockSurfaceMain>(surface)) {
      return "surface " + std::to_string(i) + ": a second main surface";
    }
    if (const DockTree* tree = tree_of(surface)) {
      if (auto problem = check_tree(*tree, "surface " + std::to_string(i))) return problem;
    }
  }
  if (state.focused_surface) {
    const std::size_t f = *state.focused_surface;
    if (f >= state.surfaces.size() || std::holds_alternative<DockSurfaceEmpty>(state.surfaces[f])) {
      return std::string("the focused surface does not exist");
    }
  }
  return std::nullopt;
}

}  // namespace quorble::editor_state
