#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "editor_state/dock_json.h"
#include "editor_state/editor_state.h"
#include "frame_test_support.h"
#include "ui/dock/dock_area.h"
#include "ui/dock/docking.h"
#include "ui/dock/panel_registry.h"
#include "ui/frame/frame_steps.h"
#include "ui/system/region.h"

namespace quorble::ui {
namespace {

using editor_state::DockLeaf;
using editor_state::DockRect;
using editor_state::DockSplit;
using editor_state::DockState;
using editor_state::DockTree;
using editor_state::SplitOrientation;
using editor_state::Tab;
using dock::DropTarget;
using dock::DropZone;

const DockLeaf& leaf(const DockTree& tree, std::size_t i) { return std::get<DockLeaf>(tree.nodes.at(i)); }

TEST(DockSeparator, StopsAtTheLimitFromEitherEdge) {
  DockSplit split;
  split.orientation = SplitOrientation::Horizontal;
  split.rect = {{100.0f, 0.0f}, {600.0f, 400.0f}};
  split.fraction = 0.5f;
  EXPECT_FLOAT_EQ(dock::dragged_fraction(split, 150.0f, 120.0f, 0.5f), 120.0f / 500.0f);
  EXPECT_FLOAT_EQ(dock::dragged_fraction(split, 590.0f, 120.0f, 0.5f), 380.0f / 500.0f);
  EXPECT_FLOAT_EQ(dock::dragged_fraction(split, 300.0f, 120.0f, 0.5f), 0.4f);
  // Narrower than twice the limit: the fraction stays.
  split.rect = {{0.0f, 0.0f}, {230.0f, 400.0f}};
  EXPECT_FLOAT_EQ(dock::dragged_fraction(split, 10.0f, 120.0f, 0.3f), 0.3f);
  split.orientation = SplitOrientation::Vertical;
  EXPECT_FLOAT_EQ(dock::dragged_fraction(split, 1.0f, 120.0f, 0.6f), 120.0f / 400.0f);
}

TEST(DockDrop, ZonesOfABody) {
  const DockRect body{{0.0f, 0.0f}, {400.0f, 200.0f}};
  struct Case {
    float x, y;
    DropZone zone;
  };
  const Case cases[] = {{200, 100, DropZone::Center}, {20, 100, DropZone::Left},  {390, 100, DropZone::Right},
                        {200, 10, DropZone::Above},   {200, 195, DropZone::Below}};
  for (const Case& c : cases) EXPECT_EQ(dock::drop_zone_at(body, c.x, c.y), c.zone) << c.x << "," << c.y;
}

TEST(DockDrop, RightZoneSplitsWithTheOldContentFirst) {
  DockState state = DockState::with_main_tabs({Tab::Viewport, Tab::Timeline});
  DropTarget target;
  target.kind = DropTarget::Kind::Body;
  target.body = {0, 0, DropZone::Right};
  ASSERT_TRUE(dock::move_tab(state, {0, 0, 1}, target));
  const DockTree& tree = *state.main_tree();
  const auto& split = std::get<DockSplit>(tree.nodes.at(0));
  EXPECT_EQ(split.orientation, SplitOrientation::Horizontal);
  EXPECT_FLOAT_EQ(split.fraction, 0.5f);
  EXPECT_EQ(leaf(tree, 1).tabs, (std::vector<Tab>{Tab::Viewport}));
  EXPECT_EQ(leaf(tree, 2).tabs, (std::vector<Tab>{Tab::Timeline}));
  EXPECT_EQ(tree.focused_node, 2u);
}

TEST(DockDrop, EmptiedGroupGoesAndItsSplitCollapses) {
  DockState state = editor_state::create_default_dock_state();
  // Move every tab of the timeline group (node 4) into the viewport's tab bar.
  for (int i = 0; i < 4; ++i) {
    DropTarget target;
    target.kind = DropTarget::Kind::TabBar;
    target.tab_bar = {0, 2, 99};
    ASSERT_TRUE(dock::move_tab(state, {0, 4, 0}, target));
  }
  EXPECT_FALSE(editor_state::check_dock_state(state)) << *editor_state::check_dock_state(state);
  const DockTree& tree = *state.main_tree();
  // The left column's vertical split is gone: its top part took its place.
  EXPECT_EQ(std::get<DockSplit>(tree.nodes.at(1)).orientation, SplitOrientation::Horizontal);
  EXPECT_EQ(leaf(tree, 2).tabs, (std::vector<Tab>{Tab::Viewport, Tab::Timeline, Tab::GraphEditor, Tab::Expression,
                                                  Tab::ScriptEditor}));
  EXPECT_EQ(leaf(tree, 2).active, 4u);
}

TEST(DockDrop, DropElsewhereMakesAWindowThatVanishesWhenEmpty) {
  DockState state = DockState::with_main_tabs({Tab::Viewport, Tab::Timeline});
  DropTarget out;
  out.kind = DropTarget::Kind::Window;
  out.window = {300.0f, 200.0f};
  ASSERT_TRUE(dock::move_tab(state, {0, 0, 1}, out));
  ASSERT_EQ(state.surfaces.size(), 2u);
  const auto& window = std::get<editor_state::DockSurfaceWindow>(state.surfaces[1]);
  EXPECT_EQ(window.tree.nodes.size(), 1u);
  EXPECT_EQ(window.window.next_position, (editor_state::DockPoint{300.0f, 200.0f}));
  DropTarget back;
  back.kind = DropTarget::Kind::TabBar;
  back.tab_bar = {0, 0, 0};
  ASSERT_TRUE(dock::move_tab(state, {1, 0, 0}, back));
  EXPECT_EQ(state.surfaces.size(), 1u);
  EXPECT_EQ(leaf(*state.main_tree(), 0).tabs, (std::vector<Tab>{Tab::Timeline, Tab::Viewport}));
  // A source that does not exist changes nothing.
  const DockState before = state;
  EXPECT_FALSE(dock::move_tab(state, {0, 0, 7}, back));
  EXPECT_FALSE(dock::move_tab(state, {3, 0, 0}, back));
  back.tab_bar.node = 9;
  EXPECT_FALSE(dock::move_tab(state, {0, 0, 0}, back));
  EXPECT_EQ(state, before);
}

TEST(DockDrop, LayoutJsonRoundTripsAfterASeriesOfDrags) {
  DockState state = editor_state::create_default_dock_state();
  DropTarget t;
  t.kind = DropTarget::Kind::Body;
  t.body = {0, 2, DropZone::Below};
  ASSERT_TRUE(dock::move_tab(state, {0, 4, 1}, t));  // Graph Editor under the viewport
  t.body = {0, 7, DropZone::Left};
  ASSERT_TRUE(dock::move_tab(state, {0, 4, 0}, t));  // Timeline left of the project group
  DropTarget w;
  w.kind = DropTarget::Kind::Window;
  w.window = {40.0f, 50.0f};
  std::size_t first_leaf = 0;
  while (!std::holds_alternative<DockLeaf>(state.main_tree()->nodes.at(first_leaf))) ++first_leaf;
  ASSERT_TRUE(dock::move_tab(state, {0, first_leaf, 0}, w));  // out into a floating window
  ASSERT_FALSE(editor_state::check_dock_state(state)) << *editor_state::check_dock_state(state);
  dock::layout_tree(*state.main_tree(), {{0, 0}, {1200, 700}}, dock::DockStyle{});

  core::JsonWriter writer(core::JsonStyle::Compact);
  editor_state::write_dock_state_json(writer, state);
  const std::string text = std::move(writer).take();
  const auto read = editor_state::read_dock_state_json(nlohmann::json::parse(text));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, state);
}

TEST(PanelRegistry, DescriptorsAndNormalisation) {
  EXPECT_EQ(panel_registry::descriptors().size(), 12u);
  EXPECT_EQ(&panel_registry::descriptor_for(Tab::DebugGraph), &panel_registry::descriptor_for(Tab::Performance));
  for (const auto& d : panel_registry::descriptors()) {
    EXPECT_EQ(d.description_key, std::string(d.text_key) + ".description");
  }
  DockState state = DockState::with_main_tabs({Tab::DebugGraph, Tab::Performance, Tab::Hierarchy});
  panel_registry::normalize_dock_state(state);
  EXPECT_EQ(leaf(*state.main_tree(), 0).tabs, (std::vector<Tab>{Tab::Performance, Tab::Performance}));
}

// ---- The dock area in a headless toolkit pass ---------------------------------------

class DockFrame : public ::testing::Test {
 protected:
  testing::HeadlessUi ui{1280.0f, 800.0f};
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;

  void SetUp() override { state.ui_language = editor_state::UiLanguage::English; }
  void frame() {
    ui.frame([&] { frame::draw_ui_frame(ui.toolkit(), comp, nullptr, state, history, 0, 0, 0, nullptr); });
  }
  dock::LeafLayout leaf_showing(Tab tab) {
    for (const auto& l : dock::last_dock_layout(ui.toolkit()).leaves) {
      const auto* surface_tree = l.surface == 0 ? state.dock_state.main_tree() : nullptr;
      if (!surface_tree) continue;
      const auto& lf = std::get<DockLeaf>(surface_tree->nodes.at(l.node));
      if (lf.tabs.at(lf.active) == tab) return l;
    }
    ADD_FAILURE() << "no group shows " << editor_state::tab_name(tab);
    return {};
  }
  void click_at(float x, float y) {
    ui.move(x, y);
    frame();
    ui.button(0, true);
    frame();
    ui.button(0, false);
    frame();
  }
};

TEST_F(DockFrame, DefaultLayoutDrawsEveryGroupAndStoresRects) {
  frame();
  frame();
  const auto layout = dock::last_dock_layout(ui.toolkit());
  EXPECT_EQ(layout.leaves.size(), 4u);
  EXPECT_EQ(layout.separators.size(), 3u);
  const DockTree& tree = *state.dock_state.main_tree();
  for (const auto& l : layout.leaves) {
    const auto& lf = std::get<DockLeaf>(tree.nodes.at(l.node));
    EXPECT_TRUE(lf.rect.is_computed());
    EXPECT_FLOAT_EQ(lf.viewport.min.y - lf.rect.min.y, 21.0f);
    EXPECT_EQ(l.tabs.size(), lf.tabs.size());
  }
  EXPECT_TRUE(std::get<DockSplit>(tree.nodes.at(0)).rect.is_computed());
  // No tab lies under the menu bar or the status bar.
  ImGuiWindow* central = ImGui::FindWindowByName("##quorble_central_panel");
  ASSERT_NE(central, nullptr);
  for (const auto& l : layout.leaves) {
    for (const auto& t : l.tabs) {
      EXPECT_EQ(system::topmost_layer_at(ui.imgui(), t.min.x + 2.0f, t.min.y + 0.25f), central);
    }
    EXPECT_EQ(system::topmost_layer_at(ui.imgui(), l.body.max.x - 2.0f, l.body.max.y - 1.0f), central);
  }
  // Every visible tab was drawn and timed.
  for (Tab tab : {Tab::Viewport, Tab::ProjectPanel, Tab::Inspector, Tab::Timeline}) {
    EXPECT_TRUE(state.tab_draw_ms.contains(tab)) << editor_state::tab_name(tab);
  }
  EXPECT_FALSE(state.tab_draw_ms.contains(Tab::GraphEditor));
}

TEST_F(DockFrame, ClickOnATabShowsItAndMakesItTheKeyboardPanel) {
  frame();
  frame();
  const auto inspector = leaf_showing(Tab::Inspector);
  ASSERT_EQ(inspector.tabs.size(), 3u);
  const auto& align = inspector.tabs[1];
  click_at((align.min.x + align.max.x) * 0.5f, (align.min.y + align.max.y) * 0.5f);
  const auto& lf = std::get<DockLeaf>(state.dock_state.main_tree()->nodes.at(inspector.node));
  EXPECT_EQ(lf.tabs.at(lf.active), Tab::Alignment);
  EXPECT_EQ(state.focused_panel, Tab::Alignment);
  EXPECT_EQ(state.dock_state.main_tree()->focused_node, inspector.node);
}

TEST_F(DockFrame, PressInTimelineWhilePaletteOpenKeepsTheKeyboardPanel) {
  frame();
  frame();
  const auto timeline = leaf_showing(Tab::Timeline);
  const float x = (timeline.body.min.x + timeline.body.max.x) * 0.5f;
  const float y = (timeline.body.min.y + timeline.body.max.y) * 0.5f;
  state.command_palette_open = true;
  click_at(x, y);
  EXPECT_EQ(state.focused_panel, Tab::Viewport);
  state.command_palette_open = false;
  frame();
  click_at(x, y);
  EXPECT_EQ(state.focused_panel, Tab::Timeline);
}

TEST_F(DockFrame, InspectorClickDiscardsAndDragCommitsOneBatch) {
  frame();
  frame();
  const auto inspector = leaf_showing(Tab::Inspector);
  const float x = (inspector.body.min.x + inspector.body.max.x) * 0.5f;
  const float y = (inspector.body.min.y + inspector.body.max.y) * 0.5f;
  ui.move(x, y);
  frame();
  ui.button(0, true);
  frame();
  ASSERT_TRUE(state.gesture.active);
  EXPECT_EQ(state.gesture.active->phase, editor_state::GesturePhase::Armed);
  EXPECT_EQ(history.batch()->name, "Gesture.Property");
  ui.button(0, false);
  frame();
  EXPECT_FALSE(state.gesture.active);
  EXPECT_FALSE(history.batch_open());
  EXPECT_FALSE(state.gesture.last_finished);

  ui.button(0, true);
  frame();
  ui.move(x + 20.0f, y + 5.0f);
  frame();
  EXPECT_EQ(state.gesture.active->phase, editor_state::GesturePhase::Active);
  EXPECT_TRUE(history.batch_open());
  ui.button(0, false);
  frame();
  EXPECT_FALSE(history.batch_open());
  ASSERT_TRUE(state.gesture.last_finished);
  EXPECT_EQ(state.gesture.last_finished->phase, editor_state::GesturePhase::Committed);
  EXPECT_EQ(state.gesture.last_finished->descriptor->merge_key, "Gesture.Property");
}

TEST_F(DockFrame, SeparatorDragStopsAtTheLimit) {
  frame();
  frame();
  const auto layout = dock::last_dock_layout(ui.toolkit());
  const auto root = std::find_if(layout.separators.begin(), layout.separators.end(),
                                 [](const auto& s) { return s.node == 0; });
  ASSERT_NE(root, layout.separators.end());
  const float x = (root->rect.min.x + root->rect.max.x) * 0.5f;
  const float y = (root->rect.min.y + root->rect.max.y) * 0.5f;
  ui.move(x, y);
  frame();
  ui.button(0, true);
  frame();
  ui.move(1.0f, y);
  frame();
  frame();
  ui.button(0, false);
  frame();
  const auto& split = std::get<DockSplit>(state.dock_state.main_tree()->nodes.at(0));
  EXPECT_FLOAT_EQ(split.fraction * (split.rect.max.x - split.rect.min.x), 120.0f);
}

TEST_F(DockFrame, TabDraggedOntoARightZoneSplitsThatGroup) {
  frame();
  frame();
  const auto timeline = leaf_showing(Tab::Timeline);
  const auto viewport = leaf_showing(Tab::Viewport);
  const auto& graph = timeline.tabs[1];
  ui.move((graph.min.x + graph.max.x) * 0.5f, (graph.min.y + graph.max.y) * 0.5f);
  frame();
  ui.button(0, true);
  frame();
  ui.move(viewport.body.max.x - 10.0f, (viewport.body.min.y + viewport.body.max.y) * 0.5f);
  frame();
  EXPECT_TRUE(dock::last_dock_layout(ui.toolkit()).dragging_tab);
  ui.button(0, false);
  frame();
  const DockTree& tree = *state.dock_state.main_tree();
  const auto& split = std::get<DockSplit>(tree.nodes.at(viewport.node));
  EXPECT_EQ(split.orientation, SplitOrientation::Horizontal);
  EXPECT_EQ(leaf(tree, 2 * viewport.node + 1).tabs, (std::vector<Tab>{Tab::Viewport}));
  EXPECT_EQ(leaf(tree, 2 * viewport.node + 2).tabs, (std::vector<Tab>{Tab::GraphEditor}));
  EXPECT_FALSE(editor_state::check_dock_state(state.dock_state));
}

TEST_F(DockFrame, EscapeCancelsATabDrag) {
  frame();
  const auto timeline = leaf_showing(Tab::Timeline);
  const auto& graph = timeline.tabs[1];
  const DockState before = state.dock_state;
  ui.move((graph.min.x + graph.max.x) * 0.5f, (graph.min.y + graph.max.y) * 0.5f);
  frame();
  ui.button(0, true);
  frame();
  ui.move(600.0f, 300.0f);
  frame();
  ui.io().KeysDown[system::escape_scan_code()] = true;
  frame();
  ui.io().KeysDown[system::escape_scan_code()] = false;
  ui.button(0, false);
  frame();
  EXPECT_EQ(std::get<DockLeaf>(state.dock_state.main_tree()->nodes.at(timeline.node)).tabs,
            std::get<DockLeaf>(before.main_tree()->nodes.at(timeline.node)).tabs);
  EXPECT_EQ(state.dock_state.surfaces.size(), 1u);
}

TEST_F(DockFrame, InconsistentLayoutsNeverCrash) {
  std::vector<DockState> broken;
  {
    DockState s = DockState::with_main_tabs({Tab::Viewport});
    std::get<DockLeaf>(s.main_tree()->nodes[0]).active = 9;
    s.main_tree()->focused_node = 40;
    s.focused_surface = 7;
    broken.push_back(s);
  }
  {
    DockState s;
    s.surfaces.emplace_back(editor_state::DockSurfaceMain{});
    DockTree& t = std::get<editor_state::DockSurfaceMain>(s.surfaces[0]).tree;
    t.nodes = {DockSplit{}, DockLeaf{}};  // a split without its second child, a group without tabs
    broken.push_back(s);
  }
  {
    DockState s;  // no surface at all, and a window before the main one
    broken.push_back(s);
    editor_state::DockSurfaceWindow w;
    w.tree = DockTree::with_tabs({Tab::Timeline});
    s.surfaces.emplace_back(w);
    broken.push_back(s);
  }
  {
    DockState s = DockState::with_main_tabs({Tab::Viewport});
    DockSplit nan_split;
    nan_split.fraction = std::nanf("");
    s.main_tree()->nodes = {nan_split, DockLeaf{{}, {}, {Tab::Viewport}, 0, std::nanf(""), false},
                            DockLeaf{{}, {}, {Tab::Inspector}, 0, 0.0f, false}};
    broken.push_back(s);
  }
  for (const DockState& s : broken) {
    state.dock_state = s;
    ui.move(300.0f, 300.0f);
    frame();
    ui.button(0, true);
    frame();
    ui.move(700.0f, 500.0f);
    frame();
    ui.button(0, false);
    frame();
  }
  SUCCEED();
}

}  // namespace
}  // namespace quorble::ui
