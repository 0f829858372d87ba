#include "editor_state/dock.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "editor_state/editor_state.h"

namespace quorble::editor_state {
namespace {

const DockLeaf& leaf_at(const DockTree& tree, std::size_t i) { return std::get<DockLeaf>(tree.nodes.at(i)); }
const DockSplit& split_at(const DockTree& tree, std::size_t i) { return std::get<DockSplit>(tree.nodes.at(i)); }

TEST(DockLayoutTest, DefaultLayoutHasTheFifteenNodeTree) {
  const DockState state = EditorState::create_default_dock_state();
  ASSERT_EQ(state.surfaces.size(), 1u);
  EXPECT_FALSE(state.focused_surface);
  const DockTree& tree = *state.main_tree();
  ASSERT_EQ(tree.nodes.size(), 15u);
  EXPECT_EQ(tree.focused_node, 4u);
  EXPECT_FALSE(tree.collapsed);

  struct SplitRow {
    std::size_t node;
    SplitOrientation orientation;
    float fraction;
  };
  // Exactly the single-precision values.
  for (const SplitRow& row : {SplitRow{0, SplitOrientation::Horizontal, 0.2f},
                              SplitRow{1, SplitOrientation::Vertical, 0.7f},
                              SplitRow{3, SplitOrientation::Horizontal, 0.25f}}) {
    SCOPED_TRACE(row.node);
    EXPECT_EQ(split_at(tree, row.node).orientation, row.orientation);
    EXPECT_EQ(split_at(tree, row.node).fraction, row.fraction);
    EXPECT_FALSE(split_at(tree, row.node).rect.is_computed());
  }
  struct LeafRow {
    std::size_t node;
    std::vector<Tab> tabs;
  };
  for (const LeafRow& row : {LeafRow{2, {Tab::Viewport}},
                             LeafRow{4, {Tab::Timeline, Tab::GraphEditor, Tab::Expression, Tab::ScriptEditor}},
                             LeafRow{7, {Tab::ProjectPanel, Tab::EffectsLibrary}},
                             LeafRow{8, {Tab::Inspector, Tab::Alignment, Tab::LayerStagger}}}) {
    SCOPED_TRACE(row.node);
    EXPECT_EQ(leaf_at(tree, row.node).tabs, row.tabs);
    EXPECT_EQ(leaf_at(tree, row.node).active, 0u);
  }
  for (std::size_t empty : {5u, 6u, 9u, 10u, 11u, 12u, 13u, 14u}) {
    EXPECT_TRUE(std::holds_alternative<DockEmpty>(tree.nodes[empty])) << empty;
  }
  EXPECT_FALSE(check_dock_state(state));
}

TEST(DockLayoutTest, DefaultLayoutIsUnchangedByNormalisation) {
  DockState state = create_default_dock_state();
  normalize_dock_state(state);
  EXPECT_EQ(state, create_default_dock_state());
}

TEST(DockLayoutTest, SplittingMovesTheOldSubtreeDownAndReportsBothIndices) {
  DockTree tree = DockTree::with_tabs({Tab::Viewport});
  // Above: the new leaf is the first child.
  EXPECT_EQ(split_node(tree, 0, SplitDirection::Above, 0.3f, {Tab::Timeline}), (std::pair<std::size_t, std::size_t>{2, 1}));
  EXPECT_EQ(tree.nodes.size(), 3u);
  // Right of the root: the whole previous tree (a split with two leaves)
  // moves down to node 1 and keeps its shape.
  EXPECT_EQ(split_node(tree, 0, SplitDirection::Right, 0.6f, {Tab::Inspector}), (std::pair<std::size_t, std::size_t>{1, 2}));
  ASSERT_EQ(tree.nodes.size(), 7u);
  EXPECT_EQ(split_at(tree, 0).orientation, SplitOrientation::Horizontal);
  EXPECT_EQ(split_at(tree, 1).orientation, SplitOrientation::Vertical);
  EXPECT_EQ(split_at(tree, 1).fraction, 0.3f);
  EXPECT_EQ(leaf_at(tree, 2).tabs, std::vector<Tab>{Tab::Inspector});
  EXPECT_EQ(leaf_at(tree, 3).tabs, std::vector<Tab>{Tab::Timeline});
  EXPECT_EQ(leaf_at(tree, 4).tabs, std::vector<Tab>{Tab::Viewport});
  EXPECT_EQ(tree.focused_node, 2u);
  // A node that does not exist is not split.
  EXPECT_FALSE(split_node(tree, 5, SplitDirection::Left, 0.5f, {Tab::UiLab}));
  EXPECT_EQ(tree.nodes.size(), 7u);
}

DockState two_surfaces(std::vector<Tab> main_tabs, std::vector<Tab> window_tabs) {
  DockState state = create_default_dock_state();
  std::get<DockLeaf>(state.main_tree()->nodes[2]).tabs = std::move(main_tabs);
  state.surfaces.emplace_back(DockSurfaceWindow{DockTree::with_tabs(std::move(window_tabs)), {}});
  return state;
}

TEST(DockLayoutTest, NormalisationReplacesAndRemovesTabs) {
  // DebugGraph becomes Performance in place, duplicates kept.
  DockState state = two_surfaces({Tab::DebugGraph, Tab::Viewport, Tab::Performance}, {Tab::Hierarchy, Tab::Timeline});
  normalize_dock_state(state);
  EXPECT_EQ(leaf_at(*state.main_tree(), 2).tabs, (std::vector<Tab>{Tab::Performance, Tab::Viewport, Tab::Performance}));
  ASSERT_EQ(state.surfaces.size(), 2u);
  const auto& window = std::get<DockSurfaceWindow>(state.surfaces[1]);
  EXPECT_EQ(leaf_at(window.tree, 0).tabs, std::vector<Tab>{Tab::Timeline});
}

TEST(DockLayoutTest, NormalisationKeepsTheShownTabWhereItSurvives) {
  struct Case {
    std::vector<Tab> tabs;
    std::size_t active;
    std::vector<Tab> kept;
    std::size_t kept_active;
  };
  const Case cases[] = {
      {{Tab::UiLab, Tab::Timeline, Tab::Viewport}, 2, {Tab::Timeline, Tab::Viewport}, 1},
      // The shown tab goes: the one that took its place is shown.
      {{Tab::Timeline, Tab::UiLab, Tab::Viewport}, 1, {Tab::Timeline, Tab::Viewport}, 1},
      {{Tab::Timeline, Tab::Hierarchy}, 1, {Tab::Timeline}, 0},
  };
  for (const Case& c : cases) {
    DockState state = create_default_dock_state();
    DockLeaf& leaf = std::get<DockLeaf>(state.main_tree()->nodes[2]);
    leaf.tabs = c.tabs;
    leaf.active = c.active;
    normalize_dock_state(state);
    EXPECT_EQ(leaf_at(*state.main_tree(), 2).tabs, c.kept);
    EXPECT_EQ(leaf_at(*state.main_tree(), 2).active, c.kept_active);
  }
}

TEST(DockLayoutTest, EmptiedGroupsDisappearAndTheirSplitsCollapse) {
  DockState state = create_default_dock_state();
  // The project group (node 7) holds only tabs that never survive.
  std::get<DockLeaf>(state.main_tree()->nodes[7]).tabs = {Tab::Hierarchy, Tab::UiLab};
  state.main_tree()->focused_node = 8;
  normalize_dock_state(state);
  const DockTree& tree = *state.main_tree();
  EXPECT_FALSE(check_dock_state(state));
  // The inspector group takes the collapsed split's place at node 3.
  ASSERT_EQ(tree.nodes.size(), 7u);
  EXPECT_EQ(leaf_at(tree, 3).tabs, (std::vector<Tab>{Tab::Inspector, Tab::Alignment, Tab::LayerStagger}));
  EXPECT_EQ(leaf_at(tree, 4).tabs.front(), Tab::Timeline);
  EXPECT_EQ(leaf_at(tree, 2).tabs, std::vector<Tab>{Tab::Viewport});
  EXPECT_EQ(split_at(tree, 1).fraction, 0.7f);
  EXPECT_EQ(tree.focused_node, 3u);
}

TEST(DockLayoutTest, SurfacesLeftEmptyGoExceptTheMainOne) {
  DockState state = two_surfaces({Tab::Viewport}, {Tab::UiLab});
  state.surfaces.insert(state.surfaces.begin() + 1, DockSurfaceEmpty{});
  state.focused_surface = 2;
  normalize_dock_state(state);
  EXPECT_EQ(state.surfaces.size(), 1u);
  EXPECT_FALSE(state.focused_surface);

  DockState only_hidden = DockState::with_main_tabs({Tab::Hierarchy, Tab::UiLab});
  normalize_dock_state(only_hidden);
  ASSERT_EQ(only_hidden.surfaces.size(), 1u);
  EXPECT_TRUE(only_hidden.main_tree()->nodes.empty());
  EXPECT_FALSE(check_dock_state(only_hidden));
}

TEST(DockLayoutTest, InconsistentLayoutsAreNamed) {
  struct Case {
    const char* name;
    void (*spoil)(DockState&);
  };
  const Case cases[] = {
      {"active tab past the tabs", [](DockState& s) { std::get<DockLeaf>(s.main_tree()->nodes[2]).active = 1; }},
      {"group without tabs", [](DockState& s) { std::get<DockLeaf>(s.main_tree()->nodes[2]).tabs.clear(); }},
      {"fraction above 1", [](DockState& s) { std::get<DockSplit>(s.main_tree()->nodes[0]).fraction = 1.5f; }},
      {"fraction NaN", [](DockState& s) { std::get<DockSplit>(s.main_tree()->nodes[0]).fraction = std::nanf(""); }},
      {"scroll infinite",
       [](DockState& s) { std::get<DockLeaf>(s.main_tree()->nodes[2]).scroll = std::numeric_limits<float>::infinity(); }},
      {"length not 2^k-1", [](DockState& s) { s.main_tree()->nodes.pop_back(); }},
      {"node under a leaf", [](DockState& s) { s.main_tree()->nodes[5] = DockLeaf{.tabs = {Tab::Viewport}}; }},
      {"split missing a child", [](DockState& s) { s.main_tree()->nodes[8] = DockEmpty{}; }},
      {"focused node empty", [](DockState& s) { s.main_tree()->focused_node = 5; }},
      {"focused node outside", [](DockState& s) { s.main_tree()->focused_node = 15; }},
      {"focused surface outside", [](DockState& s) { s.focused_surface = 1; }},
      {"no main surface", [](DockState& s) { s.surfaces.clear(); }},
      {"main surface not first", [](DockState& s) { s.surfaces.insert(s.surfaces.begin(), DockSurfaceEmpty{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockState state = create_default_dock_state();
    c.spoil(state);
    EXPECT_TRUE(check_dock_state(state));
  }
}

TEST(TabTest, ReadsTheVariantNameAloneOrWithNull) {
  struct Case {
    const char* json;
    std::optional<Tab> tab;
  };
  const Case cases[] = {
      {R"("Viewport")", Tab::Viewport},
      {R"({"Viewport": null})", Tab::Viewport},
      {R"("ProjectPanel")", Tab::ProjectPanel},
      {R"("viewport")", std::nullopt},
      {R"({"Viewport": 1})", std::nullopt},
      {R"(3)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_tab_json(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), c.tab.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.tab);
    }
  }
  const auto wrong_case = read_tab_json(nlohmann::json::parse(R"("viewport")"));
  EXPECT_NE(wrong_case.error().message.find("expected one of `Viewport`, `Timeline`"), std::string::npos)
      << wrong_case.error().message;
  for (Tab tab : all_tabs()) EXPECT_EQ(find_tab(tab_name(tab)), tab);
}

TEST(DockCollapseTest, EmptiedGroupGoesAndTheFocusFollowsItsNode) {
  DockState state = create_default_dock_state();
  DockTree& tree = *state.main_tree();
  // The project group (node 7) loses its tabs; the inspector group takes
  // the split's place and keeps the focus.
  std::get<DockLeaf>(tree.nodes[7]).tabs.clear();
  tree.focused_node = 8;
  collapse_empty_groups(tree);
  EXPECT_FALSE(check_dock_state(state)) << *check_dock_state(state);
  EXPECT_EQ(std::get<DockLeaf>(tree.nodes.at(3)).tabs,
            (std::vector<Tab>{Tab::Inspector, Tab::Alignment, Tab::LayerStagger}));
  EXPECT_EQ(tree.focused_node, 3u);
  // Nothing empty: nothing changes.
  const DockTree before = tree;
  collapse_empty_groups(tree);
  EXPECT_EQ(tree, before);
  // No group left with tabs: no nodes.
  DockTree lone = DockTree::with_tabs({});
  collapse_empty_groups(lone);
  EXPECT_TRUE(lone.nodes.empty());
}

}  // namespace
}  // namespace quorble::editor_state
