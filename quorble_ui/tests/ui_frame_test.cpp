#include <gtest/gtest.h>

#include <string>

#include "editor_state/editor_state.h"
#include "frame_test_support.h"
#include "ui/frame/frame_steps.h"
#include "ui/status_bar/status_bar.h"
#include "ui/system/gesture.h"
#include "ui/system/region.h"

namespace quorble::ui {
namespace {

using editor_state::EditorState;
using editor_state::GestureCancelReason;
using editor_state::GestureOwner;
using editor_state::GesturePhase;
using editor_state::GesturePointerButton;
using editor_state::Tab;

class UiFrame : public ::testing::Test {
 protected:
  testing::HeadlessUi ui{1280.0f, 800.0f};
  core::Composition comp;
  command::CommandHistory history;
  EditorState state;
  std::string field_text = "12";
  ImGuiID field_id = 0;
  ImVec2 field_centre;

  void SetUp() override { state.ui_language = editor_state::UiLanguage::English; }

  // The editor frame, then a window of our own with one text field.
  void frame() {
    ui.frame([&] {
      frame::draw_ui_frame(ui.toolkit(), comp, nullptr, state, history, 0, 0, 0, nullptr);
      ImGui::SetNextWindowPos(ImVec2(900, 60));
      ImGui::SetNextWindowSize(ImVec2(300, 80));
      ImGui::Begin("field window", nullptr, ImGuiWindowFlags_NoSavedSettings);
      char buffer[64] = {};
      field_text.copy(buffer, sizeof(buffer) - 1);
      if (ImGui::InputText("##field", buffer, sizeof(buffer))) field_text = buffer;
      field_id = ImGui::GetItemID();
      field_centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                            (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
      ImGui::End();
    });
  }
  void click(ImVec2 at) {
    ui.move(at.x, at.y);
    frame();
    ui.button(0, true);
    frame();
    ui.button(0, false);
    frame();
  }
  editor_state::GestureDescriptor gesture(GestureOwner owner, GesturePointerButton button) {
    editor_state::GestureDescriptor d;
    d.owner = owner;
    d.button = button;
    return d;
  }
};

TEST_F(UiFrame, FocusedFieldHasTheFocusAgainWhenTheLastModalCloses) {
  frame();
  frame();
  click(field_centre);
  ASSERT_EQ(system::keyboard_focus_widget(ui.imgui()), field_id);
  state.focused_panel = Tab::Inspector;
  frame();

  state.show_preferences = true;
  frame();
  frame();
  EXPECT_NE(system::keyboard_focus_widget(ui.imgui()), field_id);
  EXPECT_TRUE(state.frame.focus.restore_pending);
  // Another modal on top, and the keyboard panel moved meanwhile.
  state.show_about = true;
  state.focused_panel = Tab::Timeline;
  frame();
  state.show_about = false;
  frame();
  EXPECT_NE(system::keyboard_focus_widget(ui.imgui()), field_id);
  state.show_preferences = false;
  frame();
  frame();
  EXPECT_EQ(system::keyboard_focus_widget(ui.imgui()), field_id);
  EXPECT_EQ(state.focused_panel, Tab::Inspector);
  EXPECT_FALSE(state.frame.focus.restore_pending);
  EXPECT_EQ(field_text, "12");
}

TEST_F(UiFrame, DialogCancelsAnArmedDragBeforeThePanelsDraw) {
  frame();
  ASSERT_TRUE(state.gesture.try_arm_new(gesture(GestureOwner::TimelineLayerTiming, GesturePointerButton::Primary)));
  ui.button(0, true);
  state.show_composition_settings = true;
  frame();
  ASSERT_TRUE(state.gesture.last_finished);
  EXPECT_EQ(state.gesture.last_finished->phase, GesturePhase::Cancelled);
  EXPECT_EQ(state.gesture.last_finished->cancel_reason, GestureCancelReason::OwnerReplaced);
  ui.button(0, false);
}

TEST_F(UiFrame, ModalCommitsATextEntryInsteadOfUndoingIt) {
  int value = 0;
  frame();
  ASSERT_TRUE(state.gesture.try_arm_new(gesture(GestureOwner::Property, GesturePointerButton::Keyboard)));
  state.gesture.activate(GestureOwner::Property);
  history.begin_batch("Gesture.Property", comp);
  ASSERT_TRUE(history.execute(std::make_unique<testing::AddStep>(value, 5), comp));
  state.show_preferences = true;
  frame();
  // What the user typed and saw stays, as one undoable step.
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(history.batch_open());
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(state.gesture.last_finished);
  EXPECT_EQ(state.gesture.last_finished->phase, GesturePhase::Committed);
}

TEST_F(UiFrame, TextEntryWhoseFieldLostFocusIsCommitted) {
  int value = 0;
  frame();
  auto d = gesture(GestureOwner::Property, GesturePointerButton::Keyboard);
  d.pointer_id = 777;  // a field that does not hold the keyboard
  ASSERT_TRUE(state.gesture.try_arm_new(d));
  state.gesture.activate(GestureOwner::Property);
  history.begin_batch("Gesture.Property", comp);
  ASSERT_TRUE(history.execute(std::make_unique<testing::AddStep>(value, 2), comp));
  ui.frame([&] { frame::check_gesture_validity(ui.toolkit(), comp, state, history); });
  EXPECT_EQ(value, 2);
  EXPECT_EQ(state.gesture.last_finished->phase, GesturePhase::Committed);
  EXPECT_FALSE(history.batch_open());
}

TEST_F(UiFrame, PointerDragReleasedOutsideIsCancelled) {
  frame();
  ASSERT_TRUE(state.gesture.try_arm_new(gesture(GestureOwner::TimelineKeyframe, GesturePointerButton::Primary)));
  state.gesture.activate(GestureOwner::TimelineKeyframe);
  ui.button(0, true);
  frame();
  EXPECT_TRUE(state.gesture.active);
  ui.frame([&] {
    // The button is seen up without a release event of this frame.
    ui.io().MouseDown[0] = false;
    ui.io().MouseReleased[0] = false;
    frame::check_gesture_validity(ui.toolkit(), comp, state, history);
  });
  ASSERT_TRUE(state.gesture.last_finished);
  EXPECT_EQ(state.gesture.last_finished->cancel_reason, GestureCancelReason::PointerCaptureLost);
}

TEST_F(UiFrame, GestureOnADeletedLayerIsCancelledUiControlsNever) {
  ui.button(0, true);
  auto on_control = gesture(GestureOwner::ViewNavigation, GesturePointerButton::Primary);
  on_control.targets = {editor_state::gesture_target::UiControl{"view.Viewport"}};
  ASSERT_TRUE(state.gesture.try_arm_new(on_control));
  ui.frame([&] { frame::check_gesture_validity(ui.toolkit(), comp, state, history); });
  EXPECT_TRUE(state.gesture.active);
  state.gesture.discard_armed(GestureOwner::ViewNavigation);

  auto on_layer = gesture(GestureOwner::ViewportTransform, GesturePointerButton::Primary);
  on_layer.targets = {editor_state::gesture_target::UiControl{"x"},
                      editor_state::gesture_target::Entity{core::EntityId{}}};
  ASSERT_TRUE(state.gesture.try_arm_new(on_layer));
  ui.frame([&] { frame::check_gesture_validity(ui.toolkit(), comp, state, history); });
  ASSERT_TRUE(state.gesture.last_finished);
  EXPECT_EQ(state.gesture.last_finished->cancel_reason, GestureCancelReason::TargetDeleted);
}

TEST_F(UiFrame, TimelineErrorBecomesAnErrorToast) {
  state.frame.timeline_error = "track missing";
  frame();
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].message, "Timeline Error: track missing");
  EXPECT_EQ(state.toasts[0].severity, editor_state::ToastSeverity::Error);
  EXPECT_FALSE(state.frame.timeline_error);
}

TEST(ProjectDisplayName, StemOfTheFileOrTheCompositionName) {
  core::Composition comp;
  comp.name = "Main Comp";
  EditorState state;
  struct Case {
    std::optional<std::string> path;
    std::string name;
  };
  const Case cases[] = {{std::nullopt, "Main Comp"},
                        {"/p/show.v2.quorble", "show.v2"},
                        {"/p/.hidden", ".hidden"},
                        {"/p/plain", "plain"}};
  for (const Case& c : cases) {
    state.frame.project_file_path = c.path ? std::optional<std::filesystem::path>(*c.path) : std::nullopt;
    EXPECT_EQ(frame::project_display_name(state, comp), c.name);
  }
}

// ---- Status bar ---------------------------------------------------------------------

const StatusColors kColors{{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255},
                           {4, 0, 0, 255}, {5, 0, 0, 255}, {6, 0, 0, 255}};
const theme::Color32 kHint{7, 0, 0, 255};

std::vector<std::string> texts(const StatusBarContent& c) {
  std::vector<std::string> out;
  for (const auto& item : c.items) out.push_back(item.text);
  return out;
}

TEST(StatusBar, ItemsInTheirOrderAndColours) {
  EditorState state;
  const auto en = editor_state::UiLanguage::English;
  auto idle = status_bar_content(en, state, kColors, kHint, 0, std::nullopt);
  EXPECT_EQ(texts(idle), (std::vector<std::string>{"Ready", "Target: 0 layers"}));
  EXPECT_FALSE(idle.items[0].color);
  EXPECT_EQ(idle.items[1].color, kColors.info);
  EXPECT_EQ(texts(status_bar_content(en, state, kColors, kHint, 1, std::nullopt))[1], "Target: 1 layer");

  state.is_playing = true;
  state.frame.export_running = true;
  state.frame.pick_whip_active = true;
  state.frame.eyedropper_active = true;
  state.path_editing.editing = true;
  state.frame.status_hint = "status.ready";
  const auto busy = status_bar_content(en, state, kColors, kHint, 2, std::nullopt);
  EXPECT_EQ(texts(busy), (std::vector<std::string>{"Ready", "Playing", "Target: 2 layers", "Exporting",
                                                   "Pick Whip: drag to a property to link (Esc to cancel)",
                                                   "Eyedropper: click the viewport (Esc to cancel)",
                                                   "Path edit mode", "Ready"}));
  EXPECT_EQ(busy.items[1].color, kColors.success);
  EXPECT_EQ(busy.items[7].color, kHint);
  // Japanese: the same items in the same order.
  EXPECT_EQ(status_bar_content(editor_state::UiLanguage::Japanese, state, kColors, kHint, 2, std::nullopt).items.size(), 8u);
}

TEST(StatusBar, CacheProgressOnlyWhileRunning) {
  EditorState state;
  const auto en = editor_state::UiLanguage::English;
  EXPECT_FALSE(status_bar_content(en, state, kColors, kHint, 0, CacheProgress{"a.mov", 0, 0}).cache_fraction);
  const auto running = status_bar_content(en, state, kColors, kHint, 0, CacheProgress{"name", 3, 10});
  ASSERT_TRUE(running.cache_fraction);
  EXPECT_FLOAT_EQ(*running.cache_fraction, 0.3f);
  EXPECT_EQ(running.cache_text, "Generating Cache: name (3/10)");
  EXPECT_EQ(running.cache_hourglass, "Working");
}

TEST(StatusBar, TargetCountAddsAPrimaryOutsideTheSet) {
  EditorState state;
  const core::EntityId a{1, 0}, b{2, 0}, c{3, 0};
  state.selection.primary = a;
  EXPECT_EQ(selected_layer_count(state), 1u);
  state.selection.layers = {b, c};
  EXPECT_EQ(selected_layer_count(state), 3u);
  state.selection.layers = {a, b, c};
  EXPECT_EQ(selected_layer_count(state), 3u);
}

}  // namespace
}  // namespace quorble::ui
