// Editor actions through the dispatcher: availability reasons, the work
// area, frame stepping, layer toggles and navigation.

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
#include "ui/actions/execute.h"

namespace quorble::ui::actions {
namespace {

using editor_state::Tab;
namespace session = api::session;

struct Fixture {
  core::Composition composition;
  editor_state::EditorState state;
  command::CommandHistory history;

  Fixture() {
    composition.id = 7;
    composition.config.duration = 10.0;
    composition.config.frame_rate = 30;
    state.document.active_composition = 7;
  }

  core::EntityId add_layer(const char* name) { return composition.create_entity(name); }

  ActionOutcome run(EditorAction action, ActionSource source = ActionSource::Menu, bool repeat = false,
                    bool text_input = false) {
    return dispatch_action(action, source, repeat, text_input, composition, state, history);
  }
};

std::string reason_of(const ActionOutcome& result) { return unavailable_reason(result).value_or("<ran>"); }

TEST(ActionDispatch, SetInPointAtZeroWithoutRangeCoversTheWholeCompositionInOneStep) {
  Fixture f;
  EXPECT_TRUE(std::holds_alternative<outcome::Completed>(f.run(EditorAction::SetInPoint)));
  ASSERT_TRUE(f.composition.in_out_range.has_value());
  EXPECT_EQ(*f.composition.in_out_range, (std::pair{0.0, 10.0}));
  EXPECT_EQ(f.history.undo_count(), 1u);
}

TEST(ActionDispatch, SetOutPointAtZeroWithoutRangeIsRefusedAndRecordsNothing) {
  Fixture f;
  f.run(EditorAction::SetOutPoint);
  EXPECT_FALSE(f.composition.in_out_range.has_value());
  EXPECT_EQ(f.history.undo_count(), 0u);
}

TEST(ActionDispatch, SetInPointAfterTheOutPointExtendsTheEndToTheDuration) {
  Fixture f;
  f.composition.in_out_range = std::pair{1.0, 3.0};
  f.state.current_time = 5.0;
  f.run(EditorAction::SetInPoint);
  EXPECT_EQ(*f.composition.in_out_range, (std::pair{5.0, 10.0}));
}

TEST(ActionDispatch, LoopOnAnEmptyCompositionQueuesALoopWithoutRange) {
  Fixture f;
  f.composition.config.duration = 0.0;
  f.run(EditorAction::ToggleLoop);
  EXPECT_TRUE(f.composition.loop_enabled);
  ASSERT_FALSE(f.state.playback_intents.empty());
  EXPECT_TRUE(std::holds_alternative<session::intent::ClearLoopRange>(f.state.playback_intents.front()));
}

TEST(ActionDispatch, ZoomInIsRefusedForTheInspectorWithTheReasonOfTheSource) {
  Fixture f;
  f.state.focused_panel = Tab::Inspector;
  EXPECT_EQ(reason_of(f.run(EditorAction::ZoomIn, ActionSource::Menu)), "action.unavailable.view");
  EXPECT_EQ(reason_of(f.run(EditorAction::ZoomIn, ActionSource::Shortcut)), "action.unavailable.focus_scope");
  f.state.focused_panel = Tab::Viewport;
  const float before = f.state.viewport.zoom;
  EXPECT_EQ(reason_of(f.run(EditorAction::ZoomIn, ActionSource::Shortcut)), "<ran>");
  EXPECT_FLOAT_EQ(f.state.viewport.zoom, before * 1.25f);
}

TEST(ActionDispatch, ShortcutChecksComeInOrderAndMenusSkipThem) {
  struct Case {
    const char* name;
    void (*setup)(Fixture&);
    EditorAction action;
    bool repeat;
    bool text_input;
    const char* shortcut_reason;
    const char* menu_reason;
  };
  const Case cases[] = {
      {"modal", [](Fixture& f) { f.state.show_preferences = true; }, EditorAction::SelectAll, false, false,
       "action.unavailable.modal", "<ran>"},
      {"palette", [](Fixture& f) { f.state.command_palette_open = true; }, EditorAction::Save, false, false,
       "action.unavailable.modal", "<ran>"},
      {"text field, editor scope", [](Fixture&) {}, EditorAction::SelectAll, false, true,
       "action.unavailable.text_input", "<ran>"},
      {"text field, global scope", [](Fixture&) {}, EditorAction::Save, false, true, "<ran>", "<ran>"},
      {"ime", [](Fixture& f) { f.state.ime_active = true; }, EditorAction::SelectAll, false, false,
       "action.unavailable.text_input", "<ran>"},
      {"repeat", [](Fixture&) {}, EditorAction::SelectAll, true, false, "action.unavailable.repeat", "<ran>"},
      {"outside its panels", [](Fixture&) {}, EditorAction::SetInPoint, false, false,
       "action.unavailable.focus_scope", "<ran>"},
      {"no composition",
       [](Fixture& f) {
         f.state.document.active_composition.reset();
         f.state.focused_panel = Tab::Timeline;
       },
       EditorAction::SetInPoint, false, false, "action.unavailable.no_composition",
       "action.unavailable.no_composition"},
      {"no selection", [](Fixture&) {}, EditorAction::ToggleVisibility, false, false,
       "action.unavailable.no_selection", "action.unavailable.no_selection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.setup(f);
    EXPECT_EQ(reason_of(f.run(c.action, ActionSource::Shortcut, c.repeat, c.text_input)), c.shortcut_reason);
    Fixture g;
    c.setup(g);
    EXPECT_EQ(reason_of(g.run(c.action, ActionSource::Menu, c.repeat, c.text_input)), c.menu_reason);
  }
}

TEST(ActionDispatch, NudgeFromTheMenuDuringADragIsRefused) {
  Fixture f;
  const core::EntityId layer = f.add_layer("A");
  f.state.selection.primary = layer;
  ASSERT_TRUE(f.state.gesture.try_arm_new(editor_state::GestureDescriptor{}));
  EXPECT_EQ(reason_of(f.run(EditorAction::NudgeUp, ActionSource::Menu)), "action.unavailable.gesture");
  EXPECT_EQ(f.history.undo_count(), 0u);
}

TEST(ActionDispatch, PreviousFrameAtZeroQueuesNothingAndTwoNextFramesAdvanceOne) {
  Fixture f;
  f.run(EditorAction::SeekBackward);
  EXPECT_TRUE(f.state.playback_intents.empty());
  f.run(EditorAction::SeekForward);
  f.run(EditorAction::SeekForward);
  ASSERT_EQ(f.state.playback_intents.size(), 1u);
  EXPECT_DOUBLE_EQ(std::get<session::intent::Seek>(f.state.playback_intents[0]).time, 1.0 / 30.0);
}

TEST(ActionDispatch, ToggleVisibilitySwapsAMixedSelectionInOneStep) {
  Fixture f;
  const core::EntityId a = f.add_layer("A");
  const core::EntityId b = f.add_layer("B");
  core::LayerMetadata hidden = *f.composition.get_layer(b);
  hidden.visible = false;
  ASSERT_TRUE(f.composition.set_layer(b, hidden));
  f.state.selection.layers = {a, b};
  f.run(EditorAction::ToggleVisibility);
  EXPECT_FALSE(f.composition.get_layer(a)->visible);
  EXPECT_TRUE(f.composition.get_layer(b)->visible);
  EXPECT_EQ(f.history.undo_count(), 1u);
}

TEST(ActionDispatch, SelectNextAndPreviousWithoutSelectionPickTheEnds) {
  Fixture f;
  f.add_layer("A");
  f.add_layer("B");
  const auto& order = f.composition.scene_graph.layer_order;
  f.state.focused_panel = Tab::Timeline;
  f.run(EditorAction::SelectNextItem, ActionSource::Shortcut);
  EXPECT_EQ(f.state.selection.primary, order.front());
  f.state.selection = {};
  f.run(EditorAction::SelectPreviousItem, ActionSource::Shortcut);
  EXPECT_EQ(f.state.selection.primary, order.back());
  EXPECT_EQ(f.state.selection.layers, std::vector{order.back()});
}

TEST(ActionDispatch, SelectedTargetsAppendAPrimaryOutsideTheSet) {
  editor_state::EditorState state;
  const core::EntityId a{1, 0}, b{2, 0};
  state.selection.layers = {a};
  state.selection.primary = b;
  EXPECT_EQ(selected_layer_target_ids(state), (std::vector{a, b}));
  state.selection.primary = a;
  EXPECT_EQ(selected_layer_target_ids(state), std::vector{a});
}

TEST(ActionDispatch, FocusScopesFollowTheTabs) {
  EXPECT_EQ(focus_scope_of_tab(Tab::ProjectPanel), 0);
  EXPECT_EQ(focus_scope_of_tab(Tab::Inspector), 3);
  EXPECT_EQ(focus_scope_of_tab(Tab::DebugGraph), 8);
  EXPECT_EQ(tab_of_focus_scope(8), Tab::Performance);
  EXPECT_EQ(tab_of_focus_scope(kNoFocusScope), std::nullopt);
  for (Tab tab : editor_state::all_tabs()) {
    if (tab == Tab::DebugGraph) continue;
    EXPECT_EQ(tab_of_focus_scope(focus_scope_of_tab(tab)), tab);
  }
}

TEST(ActionDispatch, CommandPaletteOpensEmptyAndClosesTheEffectSearch) {
  Fixture f;
  f.state.quick_effect_palette_open = true;
  f.state.command_palette_query = "old";
  execute_action_unchecked(EditorAction::ShowCommandPalette, Tab::Viewport, f.composition, f.state, f.history);
  EXPECT_TRUE(f.state.command_palette_open);
  EXPECT_FALSE(f.state.quick_effect_palette_open);
  EXPECT_TRUE(f.state.command_palette_query.empty());
}

TEST(ActionDispatch, EffectSearchWithoutSelectionShowsAToastInstead) {
  Fixture f;
  f.run(EditorAction::ShowQuickEffectPalette, ActionSource::PanelControl);
  EXPECT_FALSE(f.state.quick_effect_palette_open);
  ASSERT_EQ(f.state.toasts.size(), 1u);
}

}  // namespace
}  // namespace quorble::ui::actions
