#include <gtest/gtest.h>

#include <cmath>

#include "editor_state/editor_state.h"
#include "frame_test_support.h"
#include "ui/frame/standins/drag_owners_standin.h"
#include "ui/system/event_handler.h"
#include "ui/system/gesture.h"
#include "ui/system/navigation.h"

namespace quorble::ui {
namespace {

using editor_state::EditorState;
using editor_state::GestureCancelReason;
using editor_state::GestureOwner;
using editor_state::GesturePhase;
using editor_state::Tab;
namespace nav = system::navigation;
namespace vc = system::navigation::view_command;

TEST(FrameEventsProjectFile, RecognisesProjectFilesByName) {
  struct Case {
    const char* path;
    bool project;
  };
  const Case cases[] = {
      {"/x/a.JSON", true},     {"/x/b.quorble", true}, {"/x/c.QUORBLE", true}, {"/x/.json", false},
      {"/x/a.json.png", false}, {"/x/json", false},     {"/x/..", false},       {"/x/a.b.Json", true},
  };
  for (const Case& c : cases) EXPECT_EQ(system::event_handler::is_project_file(c.path), c.project) << c.path;
}

TEST(FrameEventsDrop, ProjectFileAmongDropsOpensItAndImportsNothing) {
  core::Composition comp;
  command::CommandHistory history;
  EditorState state;
  standin::imported_paths().clear();
  state.pending_dropped_files = {"/media/photo.png", "/projects/a.JSON"};
  system::event_handler::handle_frame_events(comp, state, history, 1920, 1080, nullptr);
  ASSERT_EQ(state.intents.size(), 1u);
  const auto& open = std::get<editor_state::editor_intent::OpenProject>(state.intents[0]);
  EXPECT_EQ(open.path, "/projects/a.JSON");
  EXPECT_EQ(open.origin, 1);
  EXPECT_TRUE(standin::imported_paths().empty());
  EXPECT_TRUE(state.pending_dropped_files.empty());
}

TEST(FrameEventsDrop, FileNamedOnlyDotJsonIsImported) {
  core::Composition comp;
  command::CommandHistory history;
  EditorState state;
  standin::imported_paths().clear();
  state.frame.navigation.viewport_primary_release = true;
  state.pending_dropped_files = {"/media/.json", "/media/clip.mov"};
  system::event_handler::handle_frame_events(comp, state, history, 1920, 1080, nullptr);
  EXPECT_TRUE(state.intents.empty());
  EXPECT_EQ(standin::imported_paths(), (std::vector<std::filesystem::path>{"/media/.json", "/media/clip.mov"}));
  EXPECT_FALSE(state.frame.navigation.viewport_primary_release);
}

TEST(ViewCommand, InvalidZoomFactorsChangeNothing) {
  core::Composition comp;
  EditorState state;
  for (float f : {0.0f, -2.0f, INFINITY, NAN}) {
    EXPECT_FALSE(nav::execute_view_command(comp, state, vc::ZoomBy{std::nullopt, f, Tab::Viewport}));
    EXPECT_FALSE(nav::execute_view_command(comp, state, vc::ZoomBy{std::nullopt, f, Tab::Timeline}));
  }
  EXPECT_EQ(state.viewport.zoom, 1.0f);
  EXPECT_EQ(state.timeline.pixels_per_second, 100.0f);
}

TEST(ViewCommand, ViewportZoomAtAnchorAndBackRestoresView) {
  core::Composition comp;
  EditorState state;
  state.frame.navigation.viewport_rect = std::array<float, 4>{0, 0, 800, 600};
  state.viewport.pan = {10.0f, -20.0f};
  const std::array<float, 2> anchor = {600.0f, 100.0f};
  ASSERT_TRUE(nav::execute_view_command(comp, state, vc::ZoomBy{anchor, 2.0f, Tab::Viewport}));
  EXPECT_FLOAT_EQ(state.viewport.zoom, 2.0f);
  // The composition point under the anchor stays: pan moved by (a - c - p) * (1 - 2).
  EXPECT_FLOAT_EQ(state.viewport.pan[0], 10.0f - (600.0f - 410.0f));
  ASSERT_TRUE(nav::execute_view_command(comp, state, vc::ZoomBy{anchor, 0.5f, Tab::Viewport}));
  EXPECT_NEAR(state.viewport.zoom, 1.0f, 1e-6);
  EXPECT_NEAR(state.viewport.pan[0], 10.0f, 1e-3);
  EXPECT_NEAR(state.viewport.pan[1], -20.0f, 1e-3);
}

TEST(ViewCommand, ZoomLimitsPanClampAndFit) {
  core::Composition comp;
  comp.config.duration = 4.0;
  EditorState state;
  nav::execute_view_command(comp, state, vc::ZoomBy{std::nullopt, 100.0f, Tab::Viewport});
  EXPECT_EQ(state.viewport.zoom, 8.0f);
  nav::execute_view_command(comp, state, vc::ZoomBy{std::nullopt, 1e-4f, Tab::Viewport});
  EXPECT_FLOAT_EQ(state.viewport.zoom, 0.1f);
  nav::execute_view_command(comp, state, vc::ZoomBy{std::nullopt, 1000.0f, Tab::Timeline});
  EXPECT_EQ(state.timeline.pixels_per_second, 2000.0f);
  nav::execute_view_command(comp, state, vc::ZoomBy{std::nullopt, 1e-4f, Tab::Timeline});
  EXPECT_EQ(state.timeline.pixels_per_second, 10.0f);

  ASSERT_TRUE(nav::execute_view_command(comp, state, vc::SetPan{{-5.0f, 30.0f}, Tab::Timeline}));
  EXPECT_EQ(state.timeline.scroll_offset, (std::array<float, 2>{0.0f, 30.0f}));
  EXPECT_FALSE(nav::execute_view_command(comp, state, vc::SetPan{{NAN, 0.0f}, Tab::Viewport}));
  EXPECT_FALSE(nav::execute_view_command(comp, state, vc::SetPan{{1.0f, 1.0f}, Tab::Inspector}));

  EXPECT_FALSE(nav::execute_view_command(comp, state, vc::FitToView{Tab::Timeline}));
  comp.config.duration = 0.05;
  state.timeline.track_area = std::array<float, 4>{100, 0, 120, 50};
  ASSERT_TRUE(nav::execute_view_command(comp, state, vc::FitToView{Tab::Timeline}));
  // A track 20 points wide fits one point per duration: 1 / 0.05 = 20.
  EXPECT_FLOAT_EQ(state.timeline.pixels_per_second, 20.0f);

  EXPECT_FALSE(nav::execute_view_command(comp, state, vc::ActualSize{2.0f}));
  state.frame.navigation.viewport_rect = std::array<float, 4>{0, 0, 960, 1080};
  ASSERT_TRUE(nav::execute_view_command(comp, state, vc::ActualSize{2.0f}));
  EXPECT_FLOAT_EQ(state.viewport.zoom, 1.0f);  // fit 0.5, 1 / (2 * 0.5)
  EXPECT_FALSE(nav::execute_view_command(comp, state, vc::ActualSize{0.0f}));
}

TEST(ViewCommand, TimelineZoomKeepsTimeUnderAnchor) {
  core::Composition comp;
  EditorState state;
  state.timeline.track_area = std::array<float, 4>{100, 0, 900, 300};
  state.timeline.scroll_offset = {50.0f, 0.0f};
  // x = 300 - 100 = 200, t = (50 + 200) / 100 = 2.5 s; scroll += 100 * 2.5.
  ASSERT_TRUE(nav::execute_view_command(comp, state, vc::ZoomBy{std::array<float, 2>{300, 10}, 2.0f, Tab::Timeline}));
  EXPECT_FLOAT_EQ(state.timeline.scroll_offset[0], 300.0f);
}

class NavigationDrag : public ::testing::Test {
 protected:
  testing::HeadlessUi ui;
  core::Composition comp;
  EditorState state;
  system::RegionRect view{0, 0, 640, 480};

  bool run(Tab tab) {
    bool panning = false;
    ui.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(640, 480));
      ImGui::Begin("view", nullptr, ImGuiWindowFlags_NoDecoration);
      system::UiRegion region{ImGui::GetCurrentWindow(), view, view, true};
      panning = nav::handle_view_navigation(ui.imgui(), region, comp, state, tab, view);
      ImGui::End();
    });
    return panning;
  }
};

TEST_F(NavigationDrag, MiddleDragPansWithAnyToolPrimaryOnlyWithHand) {
  state.frame.navigation.viewport_tool = editor_state::ViewportTool::Select;
  ui.move(100, 100);
  run(Tab::Viewport);
  run(Tab::Viewport);
  // Primary with the Select tool: no pan.
  ui.button(0, true);
  EXPECT_FALSE(run(Tab::Viewport));
  ui.move(150, 120);
  EXPECT_FALSE(run(Tab::Viewport));
  ui.button(0, false);
  run(Tab::Viewport);
  EXPECT_EQ(state.viewport.pan, (std::array<float, 2>{0.0f, 0.0f}));

  // Middle with the Select tool: pans, committed on release.
  ui.move(100, 100);
  run(Tab::Viewport);
  ui.button(2, true);
  EXPECT_TRUE(run(Tab::Viewport));
  ui.move(130, 90);
  EXPECT_TRUE(run(Tab::Viewport));
  EXPECT_EQ(state.viewport.pan, (std::array<float, 2>{30.0f, -10.0f}));
  ui.button(2, false);
  EXPECT_TRUE(run(Tab::Viewport));
  EXPECT_FALSE(state.frame.navigation.pan_drag.active());
  ASSERT_TRUE(state.gesture.last_finished);
  EXPECT_EQ(state.gesture.last_finished->phase, GesturePhase::Committed);

  // Primary with the Hand tool: pans too.
  state.frame.navigation.viewport_tool = editor_state::ViewportTool::Hand;
  ui.move(200, 200);
  run(Tab::Viewport);
  ui.button(0, true);
  EXPECT_TRUE(run(Tab::Viewport));
  ui.move(210, 200);
  run(Tab::Viewport);
  EXPECT_EQ(state.viewport.pan, (std::array<float, 2>{40.0f, -10.0f}));
  ui.button(0, false);
  run(Tab::Viewport);
}

TEST_F(NavigationDrag, CancelRestoresThePanAtThePress) {
  state.viewport.pan = {5.0f, 5.0f};
  ui.move(100, 100);
  run(Tab::Viewport);
  ui.button(2, true);
  run(Tab::Viewport);
  ui.move(160, 100);
  run(Tab::Viewport);
  EXPECT_EQ(state.viewport.pan[0], 65.0f);
  command::CommandHistory history;
  ASSERT_TRUE(system::gesture::cancel_active_gesture(ui.toolkit(), comp, state, history, GestureCancelReason::Escape));
  EXPECT_EQ(state.viewport.pan, (std::array<float, 2>{5.0f, 5.0f}));
  EXPECT_FALSE(state.frame.navigation.pan_drag.active());
  ASSERT_TRUE(state.gesture.last_finished);
  EXPECT_EQ(state.gesture.last_finished->cancel_reason, GestureCancelReason::Escape);
}

TEST(GestureCancel, PropertyGestureUndoesItsBatch) {
  testing::HeadlessUi ui;
  core::Composition comp;
  command::CommandHistory history;
  EditorState state;
  int value = 0;
  editor_state::GestureDescriptor d;
  d.owner = GestureOwner::Property;
  ASSERT_TRUE(state.gesture.try_arm_new(d));
  history.begin_batch(system::gesture::kPropertyBatch, comp);
  ASSERT_TRUE(history.execute(std::make_unique<testing::AddStep>(value, 3), comp));
  ASSERT_EQ(value, 3);
  ASSERT_TRUE(system::gesture::cancel_active_gesture(ui.toolkit(), comp, state, history,
                                                     GestureCancelReason::OwnerReplaced));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(history.batch_open());
  EXPECT_FALSE(state.gesture.active);
  EXPECT_EQ(state.gesture.last_finished->cancel_reason, GestureCancelReason::OwnerReplaced);
  EXPECT_TRUE(state.frame.content_changed);
  // Nothing left to cancel.
  EXPECT_FALSE(system::gesture::cancel_active_gesture(ui.toolkit(), comp, state, history,
                                                      GestureCancelReason::Escape));
}

}  // namespace
}  // namespace quorble::ui
