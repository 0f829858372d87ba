#include "editor_state/layout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "editor_state/dock_json.h"
#include "editor_state/editor_state.h"
#include "fake_window.h"
#include "test_support.h"

namespace quorble::editor_state {
namespace {

namespace fs = std::filesystem;
using test::FakeWindow;
using test::ScratchFolder;

// A layout document as the store writes it, with `dock` as "dock_state".
std::string layout_text(const std::string& dock, const std::string& geometry = R"("width": 1280, "height": 720, "pos_x": 10, "pos_y": 20, "maximized": false)") {
  return R"({"schema_version": 1, "value": {)" + geometry + R"(, "dock_state": )" + dock + "}}";
}

std::string dock_text(const DockState& state) {
  core::JsonWriter w(core::JsonStyle::Compact);
  write_dock_state_json(w, state);
  return std::move(w).take();
}

TEST(DockJsonTest, DefaultLayoutIsWrittenNodeByNode) {
  const std::string text = dock_text(create_default_dock_state());
  const auto json = nlohmann::json::parse(text);
  ASSERT_EQ(json["surfaces"].size(), 1u);
  const auto& tree = json["surfaces"][0]["Main"];
  ASSERT_EQ(tree["nodes"].size(), 15u);
  for (int empty : {5, 6, 9, 10, 11, 12, 13, 14}) EXPECT_EQ(tree["nodes"][empty], "Empty") << empty;
  EXPECT_EQ(tree["focused_node"], 4);
  EXPECT_TRUE(json["focused_surface"].is_null());
  // f32 values in their shortest form, never the widened double.
  EXPECT_NE(text.find(R"({"Horizontal":{"rect":{"min":{"x":null,"y":null},"max":{"x":null,"y":null}},"fraction":0.2,)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"({"Vertical":{"rect":)"), std::string::npos);
  EXPECT_NE(text.find(R"("fraction":0.7,)"), std::string::npos);
  EXPECT_NE(text.find(R"("fraction":0.25,)"), std::string::npos);
  EXPECT_NE(text.find(R"("tabs":["Inspector","Alignment","LayerStagger"],"active":0,"scroll":0.0,"collapsed":false)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("translations":{"tab_context_menu":{"close_button":"Close","eject_button":"Eject"},"leaf":{"close_button_disabled_tooltip":)"),
            std::string::npos);
}

TEST(DockJsonTest, EveryFormReadsBackEqual) {
  DockState state = create_default_dock_state();
  // A drawn leaf, a floating window with every optional field set, and one
  // with none.
  auto& leaf = std::get<DockLeaf>(state.main_tree()->nodes[2]);
  leaf.rect = {{0.5f, 1.0f}, {800.25f, 600.0f}};
  leaf.scroll = 12.5f;
  leaf.active = 0;
  DockWindowState window{DockRect{{1, 2}, {3, 4}}, true, DockPoint{5, 6}, DockPoint{7, 8}, 9.5f, false, true};
  state.surfaces.emplace_back(DockSurfaceWindow{DockTree::with_tabs({Tab::Expression}), window});
  state.surfaces.emplace_back(DockSurfaceWindow{DockTree::with_tabs({Tab::Performance}), DockWindowState{}});
  state.focused_surface = 1;
  const auto back = read_dock_state_json(nlohmann::json::parse(dock_text(state)));
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, state);
}

TEST(DockJsonTest, ReaderAcceptsTheOtherFormsAndRefusesBadOnes) {
  const std::string nodes_ok = R"([{"Leaf": {"rect": {"min": {"x": 0, "y": 0}, "max": {"x": 10, "y": 10}}, "viewport": {"min": {"x": 0, "y": 0}, "max": {"x": 10, "y": 10}}, "tabs": [TABS], "active": 0, "scroll": 0, "collapsed": false}}])";
  const auto with_tabs = [&](const std::string& tabs) {
    std::string nodes = nodes_ok;
    nodes.replace(nodes.find("TABS"), 4, tabs);
    return nodes;
  };
  const std::string translations = R"({"tab_context_menu": {"close_button": "C", "eject_button": "E"}, "leaf": {"close_button_disabled_tooltip": "", "close_all_button": "", "close_all_button_menu_hint": "", "close_all_button_modifier_hint": "", "close_all_button_modifier_menu_hint": "", "close_all_button_disabled_tooltip": "", "minimize_button": "", "minimize_button_menu_hint": "", "minimize_button_modifier_hint": "", "minimize_button_modifier_menu_hint": ""}})";
  const auto doc = [&](const std::string& surfaces, bool with_translations = true) {
    return "{\"surfaces\": " + surfaces + (with_translations ? ", \"translations\": " + translations : "") + "}";
  };
  const auto main = [&](const std::string& nodes) {
    return R"([{"Main": {"nodes": )" + nodes + R"(, "collapsed": false, "collapsed_leaf_count": 0}}])";
  };
  struct Case {
    const char* name;
    std::string json;
    bool reads;
  };
  const Case cases[] = {
      {"no focused surface, integer coordinates", doc(main(with_tabs(R"("Viewport", {"Timeline": null})"))), true},
      {"tree as an array", doc(R"([{"Main": [)" + with_tabs(R"("Viewport")") + R"(, null, false, 0]}])"), true},
      {"translations missing", doc(main(with_tabs(R"("Viewport")")), false), false},
      {"tab in the wrong case", doc(main(with_tabs(R"("viewport")"))), false},
      {"window of three elements",
       doc(R"([{"Main": {"nodes": [], "collapsed": false, "collapsed_leaf_count": 0}}, {"Window": [1, 2, 3]}])"), false},
      {"unknown node", doc(main(R"(["Hole"])")), false},
      {"fraction null", doc(main(R"([{"Vertical": {"rect": {"min": {"x": 0, "y": 0}, "max": {"x": 0, "y": 0}}, "fraction": null, "fully_collapsed": false, "collapsed_leaf_count": 0}}])")), false},
      {"negative active", doc(main(R"([{"Leaf": {"rect": {"min": {"x": 0, "y": 0}, "max": {"x": 10, "y": 10}}, "viewport": {"min": {"x": 0, "y": 0}, "max": {"x": 10, "y": 10}}, "tabs": [], "active": -1, "scroll": 0, "collapsed": false}}])")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_dock_state_json(nlohmann::json::parse(c.json));
    EXPECT_EQ(read.has_value(), c.reads) << (read ? "" : read.error().text());
  }
  const auto ints = read_dock_state_json(nlohmann::json::parse(cases[0].json));
  ASSERT_TRUE(ints);
  EXPECT_FALSE(ints->focused_surface);
  EXPECT_EQ(std::get<DockLeaf>(ints->main_tree()->nodes[0]).rect.max.x, 10.0f);
  EXPECT_EQ(ints->translations.tab_close_button, "C");
}

class LayoutFileTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  api::storage::AppPaths paths = test::paths_in(dir);
  FakeWindow window;
  EditorState state;
};

TEST_F(LayoutFileTest, NeverDrawnDefaultLayoutSavesAndLoadsBackEqual) {
  const fs::path file = dir / "workspace.json";
  ASSERT_TRUE(save_layout(state, window, file));
  state.dock_state = DockState::with_main_tabs({Tab::Viewport});
  const auto geometry = load_layout(state, file);
  ASSERT_TRUE(geometry) << geometry.error().display_text();
  EXPECT_EQ(*geometry, (WindowGeometry{100, 80, 1280, 720, false}));
  EXPECT_EQ(state.dock_state, create_default_dock_state());
}

TEST_F(LayoutFileTest, SavingNormalisesTheCopyAndLeavesTheLiveLayout) {
  std::get<DockLeaf>(state.dock_state.main_tree()->nodes[2]).tabs = {Tab::DebugGraph, Tab::Hierarchy};
  std::get<DockLeaf>(state.dock_state.main_tree()->nodes[7]).tabs = {Tab::UiLab};
  const DockState live = state.dock_state;
  const fs::path file = dir / "workspace.json";
  ASSERT_TRUE(save_layout(state, window, file));
  EXPECT_EQ(state.dock_state, live);
  EditorState other;
  ASSERT_TRUE(load_layout(other, file));
  const DockTree& tree = *other.dock_state.main_tree();
  EXPECT_EQ(std::get<DockLeaf>(tree.nodes[2]).tabs, std::vector<Tab>{Tab::Performance});
  EXPECT_EQ(std::get<DockLeaf>(tree.nodes[3]).tabs.front(), Tab::Inspector);
}

TEST_F(LayoutFileTest, GeometryIsClampedOnLoading) {
  struct Case {
    std::string geometry;
    WindowGeometry expected;
  };
  const Case cases[] = {
      {R"("width": 100, "height": 50000, "pos_x": -5000000, "pos_y": 7, "maximized": false)",
       {-1000000, 7, 320, 16384, false}},
      {R"("width": 20000, "height": 10, "maximized": true)", {std::nullopt, std::nullopt, 16384, 240, true}},
      {R"("width": 800, "height": 600, "pos_x": null, "pos_y": null, "maximized": false)",
       {std::nullopt, std::nullopt, 800, 600, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry);
    const fs::path file = dir / "w.json";
    test::write_text(file, layout_text(dock_text(create_default_dock_state()), c.geometry));
    const auto geometry = load_layout(state, file);
    ASSERT_TRUE(geometry) << geometry.error().display_text();
    EXPECT_EQ(*geometry, c.expected);
  }
}

TEST_F(LayoutFileTest, BadDocumentsChangeNothing) {
  DockState inconsistent = create_default_dock_state();
  std::get<DockLeaf>(inconsistent.main_tree()->nodes[2]).active = 3;
  DockState stray_node = create_default_dock_state();
  stray_node.main_tree()->nodes[5] = DockLeaf{.tabs = {Tab::Viewport}};
  DockState bad_focus = create_default_dock_state();
  bad_focus.focused_surface = 4;
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    const char* code;                 // nullptr: the missing-file error
  };
  const Case cases[] = {
      {"missing", std::nullopt, nullptr},
      {"not JSON", "{", "settings.corrupt"},
      {"unknown tab", layout_text(R"({"surfaces": [{"Main": {"nodes": [{"Leaf": {"tabs": ["Nope"]}}], "collapsed": false, "collapsed_leaf_count": 0}}]})"), "settings.schema"},
      {"active past the tabs", layout_text(dock_text(inconsistent)), "settings.schema"},
      {"node below a leaf", layout_text(dock_text(stray_node)), "settings.schema"},
      {"focused surface missing", layout_text(dock_text(bad_focus)), "settings.schema"},
      {"other version", "{\"schema_version\": 2" + layout_text(dock_text(create_default_dock_state())).substr(20),
       "settings.unsupported_version"},
  };
  state.dock_state = DockState::with_main_tabs({Tab::Timeline});
  const DockState before = state.dock_state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "bad.json";
    fs::remove(file);
    if (c.text) test::write_text(file, *c.text);
    const auto loaded = load_layout(state, file);
    ASSERT_FALSE(loaded);
    if (c.code == nullptr) {
      EXPECT_FALSE(loaded.error().store_error);
      EXPECT_EQ(loaded.error().display_text(), "Layout file does not exist");
    } else {
      ASSERT_TRUE(loaded.error().store_error);
      EXPECT_EQ(loaded.error().store_error->code.text(), c.code);
    }
    EXPECT_EQ(state.dock_state, before);
    if (c.text) {
      EXPECT_EQ(test::read_text(file), *c.text);
    }
  }
}

TEST_F(LayoutFileTest, SavingWhileMaximisedKeepsTheStoredFrame) {
  const fs::path file = dir / "w.json";
  window.maximized = true;
  window.size = {3840, 2160};
  window.position = PhysicalPosition{0, 0};
  // No file yet: the maximised frame is written.
  ASSERT_TRUE(save_layout(state, window, file));
  EXPECT_EQ(load_layout(state, file).value(), (WindowGeometry{0, 0, 3840, 2160, true}));

  window.maximized = false;
  window.size = {1000, 700};
  window.position = std::nullopt;
  ASSERT_TRUE(save_layout(state, window, file));
  EXPECT_EQ(load_layout(state, file).value(), (WindowGeometry{std::nullopt, std::nullopt, 1000, 700, false}));

  window.maximized = true;
  window.size = {3840, 2160};
  window.position = PhysicalPosition{0, 0};
  ASSERT_TRUE(save_layout(state, window, file));
  EXPECT_EQ(load_layout(state, file).value(), (WindowGeometry{std::nullopt, std::nullopt, 1000, 700, true}));
}

TEST_F(LayoutFileTest, LastLayoutAppliesToTheWindowAndAFailureOnlyLogs) {
  // Missing: nothing happens.
  load_last_layout(state, window, paths);
  EXPECT_TRUE(window.size_requests.empty());
  EXPECT_EQ(state.dock_state, create_default_dock_state());

  const fs::path file = paths.config_dir / "layout.json";
  test::write_text(file, "[broken");
  {
    test::LogCapture log("quorble_ui::api::layout");
    load_last_layout(state, window, paths);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("warning|Failed to load last layout: settings.corrupt")) << log.lines()[0];
  }
  EXPECT_EQ(test::read_text(file), "[broken");
  EXPECT_TRUE(window.size_requests.empty());

  // Exit overwrites it with the current layout, which the next start reads.
  state.dock_state = DockState::with_main_tabs({Tab::Expression});
  save_last_layout(state, window, paths);
  EditorState next;
  load_last_layout(next, window, paths);
  EXPECT_EQ(next.dock_state, DockState::with_main_tabs({Tab::Expression}));
  EXPECT_EQ(window.maximize_requests, std::vector<bool>{false});
  EXPECT_EQ(window.size_requests, (std::vector<PhysicalSize>{{1280, 720}}));
  EXPECT_EQ(window.move_requests, (std::vector<PhysicalPosition>{{100, 80}}));
}

TEST(WindowGeometryTest, ApplyingMaximisesOrSizesAndMoves) {
  struct Case {
    WindowGeometry geometry;
    std::vector<bool> maximize;
    std::size_t sizes;
    std::size_t moves;
  };
  const Case cases[] = {
      {{10, 10, 800, 600, true}, {true}, 0, 0},
      {{10, 10, 800, 600, false}, {false}, 1, 1},
      {{10, std::nullopt, 800, 600, false}, {false}, 1, 0},
  };
  for (const Case& c : cases) {
    FakeWindow window;
    window.monitor_list = {{0, 0, 1920, 1080, 1.0}};
    apply_window_geometry(window, c.geometry);
    EXPECT_EQ(window.maximize_requests, c.maximize);
    EXPECT_EQ(window.size_requests.size(), c.sizes);
    EXPECT_EQ(window.move_requests.size(), c.moves);
  }
}

TEST(WindowGeometryTest, PositionsOffEveryMonitorMoveOntoTheWindowsMonitor) {
  const MonitorInfo left{0, 0, 1920, 1080, 1.0};
  // Origin in points times the scale: (1920, 0) points at 2.0 is x 3840.
  const MonitorInfo right{1920, 0, 1280, 720, 2.0};
  struct Case {
    const char* name;
    PhysicalPosition stored;
    std::optional<MonitorInfo> current;
    std::optional<MonitorInfo> primary;
    PhysicalPosition expected;
  };
  const Case cases[] = {
      {"inside the first", {1919, 1079}, std::nullopt, std::nullopt, {1919, 1079}},
      {"inside the scaled one", {3840 + 2559, 0}, std::nullopt, std::nullopt, {3840 + 2559, 0}},
      {"on the right edge counts as outside", {1920, 10}, right, left, {3840 + 48, 48}},
      {"on the bottom edge, no current monitor", {10, 1080}, std::nullopt, left, {48, 48}},
      {"no monitor to fall back on", {-50000, 5}, std::nullopt, std::nullopt, {-50000, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    window.monitor_list = {left, right};
    window.current = c.current;
    window.primary = c.primary;
    EXPECT_EQ(resolve_visible_position(window, c.stored), c.expected);
  }
  FakeWindow far;
  far.current = MonitorInfo{1e12, 1e12, 10, 10, 1.0};
  EXPECT_EQ(resolve_visible_position(far, {5, 5}), (PhysicalPosition{2147483647, 2147483647}));
}

}  // namespace
}  // namespace quorble::editor_state
