// The timeline's rules without a window: style, rows and their cache,
// layout and scrolling, selection, requests and the background click.

#include <gtest/gtest.h>

#include <cmath>

#include "command/history.h"
#include "core/components/metadata.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/panels/timeline/layout.h"
#include "ui/panels/timeline/requests.h"
#include "ui/panels/timeline/rows.h"
#include "ui/panels/timeline/selection.h"
#include "ui/panels/timeline/style.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::panels::timeline {
namespace {

core::Keyframe timeline_rules_key(double time, float value) {
  core::Keyframe k;
  k.time = time;
  k.value = value;
  k.ease_in = {1.0f, 1.0f};
  k.interpolation = core::InterpolationType::Linear;
  return k;
}

void keyframe(core::Composition& comp, core::EntityId layer, std::string_view name, double t = 1.0) {
  comp.apply_keyframe_address_internal(comp.require_property_address(layer, name), timeline_rules_key(t, 1.0f));
}

std::vector<std::string> property_rows(const std::vector<TimelineRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    if (row.property) out.push_back(*row.property);
  }
  return out;
}

// ---- style ----

TEST(TimelineStyle, BrightenScalesAllFourPremultipliedChannelsAndCaps) {
  EXPECT_EQ(brighten({100, 200, 10, 128}, 1.45f), (Color32{145, 255, 15, 186}));
  EXPECT_EQ(brighten({0, 0, 0, 0}, 1.12f), (Color32{0, 0, 0, 0}));
}

TEST(TimelineStyle, DensityIsClampedAndSizesFollowIt) {
  const auto theme = theme::AppTheme::constant_tokens(theme::ThemeDensity{});
  struct Case {
    float density;
    float row_height;
  };
  for (const Case c : {Case{0.2f, 11.0f}, Case{0.5f, 11.0f}, Case{1.0f, 22.0f}, Case{3.0f, 33.0f}}) {
    SCOPED_TRACE(c.density);
    EXPECT_FLOAT_EQ(build_timeline_style(theme, c.density).row_height, c.row_height);
  }
  const TimelineStyle dense = build_timeline_style(theme, 0.5f);
  EXPECT_FLOAT_EQ(dense.bar_height, 8.0f);
  EXPECT_FLOAT_EQ(dense.keyframe_radius, 3.0f);
  EXPECT_FLOAT_EQ(dense.header_height, 18.0f);
  EXPECT_EQ(dense.label_selected_bg, brighten(theme.core.row_selected_bg, 1.45f));
}

TEST(TimelineStyle, DrawColourUndoesThePremultiplication) {
  // Half-transparent white is stored as 128,128,128,128.
  EXPECT_EQ(to_draw_color({128, 128, 128, 128}), 0x80FFFFFFu);
  EXPECT_EQ(to_draw_color({0, 0, 0, 0}), 0u);
}

// ---- rows ----

class TimelineRowsTest : public ::testing::Test {
 protected:
  void TearDown() override { drop_timeline_rows_cache(); }
  core::Composition comp;
};

TEST_F(TimelineRowsTest, AxisAndColourChannelsFoldIntoOneRow) {
  const auto layer = comp.create_entity("L");
  keyframe(comp, layer, "position");
  keyframe(comp, layer, "opacity");
  const auto rows = build_timeline_rows(comp, {});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (TimelineRow{std::nullopt, layer, 0, true}));
  // Rows follow the keyframe listing's order; position_x/y/z give one row.
  EXPECT_EQ(property_rows(rows), (std::vector<std::string>{"LayerTransform.opacity", "LayerTransform.position"}));
}

TEST_F(TimelineRowsTest, DisplayKeysTable) {
  const auto layer = comp.create_entity("L");
  struct Case {
    std::string_view name;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"LayerTransform.position_x", "LayerTransform.position"},
      {"LayerTransform.position_y", std::nullopt},
      {"LayerTransform.scale_z", std::nullopt},
      {"color.r", "color"},
      {"fill_r", "fill"},
      {"color.g", std::nullopt},
      {"color.b", std::nullopt},
      {"color.a", std::nullopt},
      {"x", "x"},
      {"width", "width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timeline_display_key(comp, layer, c.name), c.key);
  }
}

TEST_F(TimelineRowsTest, CollapsedLayerKeepsItsLayerRowAndRemovedLayersAreSkipped) {
  const auto a = comp.create_entity("A");
  const auto b = comp.create_entity("B");
  const auto gone = comp.create_entity("Gone");
  keyframe(comp, a, "opacity");
  ASSERT_TRUE(comp.remove_entity(gone));
  comp.scene_graph.layer_order.push_back(gone);
  const auto rows = build_timeline_rows(comp, {a});
  ASSERT_EQ(rows.size(), 2u);
  // The newest layer is on top.
  EXPECT_EQ(rows[0], (TimelineRow{std::nullopt, b, 0, false}));
  EXPECT_EQ(rows[1], (TimelineRow{std::nullopt, a, 0, true}));
}

TEST_F(TimelineRowsTest, CacheServesOnlyTheSameCompositionProjectCollapsedSetAndVersion) {
  const auto layer = comp.create_entity("A");
  keyframe(comp, layer, "opacity");
  const auto first = obtain_timeline_rows(comp, 1, {}, 7);
  EXPECT_EQ(obtain_timeline_rows(comp, 1, {}, 7), first);
  // Another composition with the same edit version and id choice.
  core::Composition other;
  other.id = comp.id + 1;
  while (other.version_tracker.global_version() < comp.version_tracker.global_version()) {
    other.version_tracker.increment_global_version();
  }
  ASSERT_EQ(other.version_tracker.global_version(), comp.version_tracker.global_version());
  EXPECT_TRUE(obtain_timeline_rows(other, 1, {}, 7)->empty());
  const auto again = obtain_timeline_rows(comp, 1, {}, 7);
  EXPECT_NE(again, first);
  EXPECT_EQ(*again, *first);
  EXPECT_NE(obtain_timeline_rows(comp, 2, {}, 7), again);
  const auto other_project = obtain_timeline_rows(comp, 2, {}, 8);
  EXPECT_EQ(obtain_timeline_rows(comp, 2, {layer}, 8)->size(), 1u);
  keyframe(comp, layer, "opacity", 2.0);
  const auto after_edit = obtain_timeline_rows(comp, 2, {layer}, 8);
  EXPECT_EQ(obtain_timeline_rows(comp, 2, {layer}, 8), after_edit);
  drop_timeline_rows_cache();
  EXPECT_NE(obtain_timeline_rows(comp, 2, {layer}, 8), after_edit);
  (void)other_project;
}

// ---- layout ----

TEST(TimelineLayout, ContentWidthHasAFloorOf5000Points) {
  core::Composition empty;
  EXPECT_EQ(latest_layer_end(empty), 0.0);
  EXPECT_FLOAT_EQ(track_content_width(100.0f, 30.0, latest_layer_end(empty)), 5000.0f);
  EXPECT_FLOAT_EQ(track_content_width(100.0f, 80.0, 0.0), 8000.0f);
  EXPECT_FLOAT_EQ(track_content_width(0.0f, 0.0, 6000.0), 6000.0f);
  EXPECT_FLOAT_EQ(track_content_width(1000.0f, 0.0, 0.0), 5000.0f);
}

TEST(TimelineLayout, PendingScrollNeverEndsNegative) {
  EXPECT_EQ(apply_pending_scroll(200.0f, -1000.0f), 0.0f);
  EXPECT_EQ(apply_pending_scroll(200.0f, 30.0f), 230.0f);
}

TEST(TimelineLayout, RevealAndClamp) {
  std::vector<TimelineRow> rows;
  for (std::uint32_t i = 0; i < 20; ++i) rows.push_back({std::nullopt, core::EntityId(i + 1, 1), 0, false});
  rows.insert(rows.begin() + 11, TimelineRow{"opacity", core::EntityId(11, 1), 1, false});
  const float rh = 22.0f, hh = 18.0f, area = 18.0f + 5 * 22.0f;
  // The first row while scrolled down: back to 0.
  EXPECT_EQ(reveal_and_clamp_scroll_y(100.0f, core::EntityId(1, 1), rows, rh, hh, area), 0.0f);
  // A row below the view: just far enough to show its bottom edge (row 12 → 13 × 22 − 110).
  EXPECT_EQ(reveal_and_clamp_scroll_y(0.0f, core::EntityId(12, 1), rows, rh, hh, area), 13 * 22.0f - 110.0f);
  // Unknown layer: unchanged, but still clamped.
  EXPECT_EQ(reveal_and_clamp_scroll_y(50.0f, core::EntityId(99, 1), rows, rh, hh, area), 50.0f);
  EXPECT_EQ(reveal_and_clamp_scroll_y(1e6f, std::nullopt, rows, rh, hh, area), 18.0f + 21 * 22.0f + 20.0f - area);
  // No rows: the header and the slack fit, so nothing scrolls.
  EXPECT_EQ(reveal_and_clamp_scroll_y(40.0f, std::nullopt, {}, rh, hh, area), 0.0f);
}

TEST(TimelineLayout, ColumnDividerStopsAt100And800) {
  EXPECT_EQ(dragged_label_column_width(300.0f, -5000.0f, 1.0f), 100.0f);
  EXPECT_EQ(dragged_label_column_width(300.0f, 5000.0f, 2.0f), 800.0f);
  EXPECT_EQ(dragged_label_column_width(300.0f, 40.0f, 2.0f), 320.0f);
}

TEST(TimelineLayout, SnappingAndScrubbing) {
  EXPECT_EQ(snap_time_to_frame(0.51, 0), 0.51);
  EXPECT_DOUBLE_EQ(snap_time_to_frame(1.0 / 60.0, 30), 1.0 / 30.0);  // half away from zero
  EXPECT_EQ(scrub_time(40.0f, 100.0f, 100.0f, 30), 0.0);
  const double t = scrub_time(100.0f + 123.0f, 100.0f, 100.0f, 30);
  EXPECT_DOUBLE_EQ(t * 30.0, std::round(t * 30.0));
  EXPECT_DOUBLE_EQ(t, 37.0 / 30.0);
}

TEST(TimelineLayout, WorkAreaIsDrawnOnlyWhenInIsBeforeOut) {
  EXPECT_EQ(visible_work_area(std::pair{2.0, 2.0}, 10.0), std::nullopt);
  EXPECT_EQ(visible_work_area(std::pair{5.0, 3.0}, 10.0), std::nullopt);
  EXPECT_EQ(visible_work_area(std::pair{12.0, 15.0}, 10.0), std::nullopt);
  EXPECT_EQ(visible_work_area(std::pair{1.0, 3.0}, NAN), std::nullopt);
  EXPECT_EQ(visible_work_area(std::pair{-1.0, 15.0}, 10.0), (std::pair{0.0, 10.0}));
  EXPECT_EQ(visible_work_area(std::nullopt, 10.0), std::nullopt);
}

TEST(TimelineLayout, RulerModes) {
  struct Case {
    std::uint32_t fps;
    float pps;
    bool frame_mode;
    std::uint32_t step;
  };
  const Case cases[] = {{60, 120.0f, false, 1}, {60, 600.0f, true, 10}, {30, 40.0f, false, 2},
                        {0, 10.0f, true, 10},   {1, 12.0f, true, 5},    {1, 6.0f, false, 10},
                        {24, 10000.0f, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fps << " fps, " << c.pps << " pps");
    const RulerPlan plan = plan_ruler(c.fps, c.pps);
    EXPECT_EQ(plan.frame_mode, c.frame_mode);
    EXPECT_EQ(plan.step, c.step);
  }
  EXPECT_EQ(frame_tick_label(185, 60), "3:05");
  EXPECT_EQ(frame_tick_label(60, 60), "1:00");
}

// ---- selection ----

class TimelineSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) comp.create_entity("L" + std::to_string(i));
    order = comp.scene_graph.layer_order;
    state.timeline.selected_keyframes.insert({order[0], "opacity", 0});
    state.timeline.selected_keyframe = editor_state::KeyframeRef{order[0], "opacity", 0};
  }
  std::set<core::EntityId> selected() const { return {state.selection.layers.begin(), state.selection.layers.end()}; }
  std::set<core::EntityId> range(std::size_t a, std::size_t b) const {
    return {order.begin() + static_cast<std::ptrdiff_t>(a), order.begin() + static_cast<std::ptrdiff_t>(b) + 1};
  }
  core::Composition comp;
  editor_state::EditorState state;
  std::vector<core::EntityId> order;
  SelectionModifiers plain, shift{false, false, true}, command{false, false, false, false, true};
};

TEST_F(TimelineSelectionTest, PlainClickOnOneOfFiveSelected) {
  state.selection.layers = {order[0], order[1], order[2], order[3], order[4]};
  state.selection.primary = order[0];
  apply_timeline_layer_selection(state, comp, order[3], plain);
  EXPECT_EQ(selected(), std::set{order[3]});
  EXPECT_EQ(state.selection.primary, order[3]);
  EXPECT_EQ(state.timeline.selection_anchor, order[3]);
  EXPECT_TRUE(state.timeline.selected_keyframes.empty());
  EXPECT_FALSE(state.timeline.selected_keyframe);
}

TEST_F(TimelineSelectionTest, ShiftClickRanges) {
  apply_timeline_layer_selection(state, comp, order[4], shift);
  EXPECT_EQ(selected(), std::set{order[4]});
  EXPECT_EQ(state.timeline.selection_anchor, order[4]);
  state.timeline.selection_anchor = order[2];
  apply_timeline_layer_selection(state, comp, order[5], shift);
  EXPECT_EQ(selected(), range(2, 5));
  apply_timeline_layer_selection(state, comp, order[0], shift);
  EXPECT_EQ(selected(), range(0, 2));
  EXPECT_EQ(state.selection.primary, order[0]);
  EXPECT_EQ(state.timeline.selection_anchor, order[2]);
  // A layer not in the order is selected alone.
  apply_timeline_layer_selection(state, comp, core::EntityId(900, 1), shift);
  EXPECT_EQ(selected(), std::set{core::EntityId(900, 1)});
  // Clearing everything keeps the anchor.
  clear_timeline_all_selection(state);
  EXPECT_TRUE(state.selection.layers.empty());
  EXPECT_FALSE(state.selection.primary);
  apply_timeline_layer_selection(state, comp, order[3], shift);
  EXPECT_EQ(selected(), range(2, 3));
}

TEST_F(TimelineSelectionTest, CommandClickToggles) {
  state.selection.layers = {order[0], order[1]};
  state.selection.primary = order[0];
  apply_timeline_layer_selection(state, comp, order[0], command);
  EXPECT_EQ(selected(), std::set{order[1]});
  EXPECT_EQ(state.selection.primary, order[1]);
  EXPECT_EQ(state.timeline.selection_anchor, order[0]);
  apply_timeline_layer_selection(state, comp, order[1], command);
  EXPECT_TRUE(state.selection.layers.empty());
  EXPECT_FALSE(state.selection.primary);
  EXPECT_EQ(state.timeline.selection_anchor, order[1]);
  apply_timeline_layer_selection(state, comp, order[5], command);
  EXPECT_EQ(selected(), std::set{order[5]});
  EXPECT_EQ(state.selection.primary, order[5]);
}

TEST_F(TimelineSelectionTest, ToggleTargets) {
  state.selection.layers = {order[0]};
  EXPECT_EQ(selected_toggle_targets(state, order[0]), std::vector{order[0]});
  EXPECT_EQ(selected_toggle_targets(state, order[1]), std::vector{order[1]});
  state.selection.layers = {order[0], order[1]};
  auto both = selected_toggle_targets(state, order[1]);
  EXPECT_EQ(std::set<core::EntityId>(both.begin(), both.end()), (std::set{order[0], order[1]}));
}

TEST_F(TimelineSelectionTest, KeyboardNavigation) {
  move_timeline_layer_selection(state, comp, LayerNavigation::SelectPrevious);
  EXPECT_EQ(selected(), std::set{order[5]});
  EXPECT_EQ(state.timeline.reveal_layer_request, order[5]);
  apply_timeline_layer_selection(state, comp, order[0], plain);
  move_timeline_layer_selection(state, comp, LayerNavigation::SelectPrevious);
  EXPECT_EQ(selected(), std::set{order[0]});
  move_timeline_layer_selection(state, comp, LayerNavigation::ExtendNext);
  move_timeline_layer_selection(state, comp, LayerNavigation::ExtendNext);
  EXPECT_EQ(selected(), range(0, 2));
  EXPECT_EQ(state.timeline.selection_anchor, order[0]);
  EXPECT_EQ(state.timeline.reveal_layer_request, order[2]);
  core::Composition none;
  editor_state::EditorState untouched;
  move_timeline_layer_selection(untouched, none, LayerNavigation::SelectNext);
  EXPECT_FALSE(untouched.timeline.reveal_layer_request);
}

// ---- background click ----

TEST(TimelineBackgroundClick, WhatAClickClears) {
  BackgroundClickGeometry g;
  g.content_top = 100.0f;
  g.rows_top = 118.0f;
  g.header_height = 18.0f;
  g.label_edge = 300.0f;
  g.row_height = 22.0f;
  g.row_count = 3;  // rows end at 184
  struct Case {
    float x, y;
    bool on_keyframe;
    BackgroundClick expected;
  };
  const Case cases[] = {
      {500.0f, 300.0f, false, BackgroundClick::Keyframes},  // empty track below the rows
      {500.0f, 130.0f, false, BackgroundClick::Keyframes},  // track part of a row
      {500.0f, 130.0f, true, BackgroundClick::Nothing},     // on a keyframe
      {50.0f, 300.0f, false, BackgroundClick::All},         // empty label column
      {50.0f, 130.0f, false, BackgroundClick::Nothing},     // a label cell
      {500.0f, 105.0f, false, BackgroundClick::Nothing},    // the ruler
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    g.x = c.x;
    g.y = c.y;
    g.on_keyframe = c.on_keyframe;
    EXPECT_EQ(classify_background_click(g), c.expected);
  }
}

TEST(TimelineBackgroundClick, ConsumedClickClearsNothingAndIsTaken) {
  editor_state::EditorState state;
  const core::EntityId layer(1, 1);
  state.selection.layers = {layer};
  state.selection.primary = layer;
  state.timeline.selected_keyframe = editor_state::KeyframeRef{layer, "opacity", 0};
  state.timeline.click_consumed = true;
  apply_background_click(state, BackgroundClick::All);
  EXPECT_FALSE(state.timeline.click_consumed);
  EXPECT_TRUE(state.timeline.selected_keyframe);
  EXPECT_EQ(state.selection.layers.size(), 1u);
  apply_background_click(state, BackgroundClick::Keyframes);
  EXPECT_FALSE(state.timeline.selected_keyframe);
  EXPECT_EQ(state.selection.layers.size(), 1u);
  apply_background_click(state, BackgroundClick::All);
  EXPECT_TRUE(state.selection.layers.empty());
}

// ---- requests ----

class TimelineRequestsTest : public ::testing::Test {
 protected:
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
};

TEST_F(TimelineRequestsTest, LabelChangeRecordsOnlyRealChanges) {
  const auto a = comp.create_entity("A");
  const auto b = comp.create_entity("B");
  auto meta = *comp.get_layer(a);
  meta.label_color = core::LayerLabelColor::Red;
  ASSERT_TRUE(comp.set_layer(a, meta));
  state.timeline.label_change_request = editor_state::LabelChangeRequest{{a}, core::LayerLabelColor::Red};
  take_label_change_request(comp, state, history);
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_FALSE(state.timeline.label_change_request);
  state.timeline.label_change_request =
      editor_state::LabelChangeRequest{{a, b, core::EntityId(77, 1)}, core::LayerLabelColor::Red};
  take_label_change_request(comp, state, history);
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(comp.get_layer(b)->label_color, core::LayerLabelColor::Red);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FALSE(comp.get_layer(b)->label_color);
  EXPECT_EQ(comp.get_layer(a)->label_color, core::LayerLabelColor::Red);
}

TEST_F(TimelineRequestsTest, OnlyTheDeleteActionDeletes) {
  const auto a = comp.create_entity("A");
  const auto b = comp.create_entity("B");
  state.selection.layers = {a, b};
  state.selection.primary = a;
  // No request: an idle frame deletes nothing.
  take_layer_clipboard_request(comp, state, history);
  EXPECT_TRUE(comp.get_layer(a) && comp.get_layer(b));
  for (int value : {-1, 5, 200}) {
    state.timeline.layer_clipboard_request =
        editor_state::LayerClipboardRequest{static_cast<editor_state::LayerClipboardAction>(value), a};
    take_layer_clipboard_request(comp, state, history);
    EXPECT_TRUE(comp.get_layer(a) && comp.get_layer(b)) << value;
    EXPECT_FALSE(state.timeline.layer_clipboard_request);
  }
  EXPECT_EQ(history.undo_count(), 0u);
  state.timeline.layer_clipboard_request =
      editor_state::LayerClipboardRequest{editor_state::LayerClipboardAction::Delete, b};
  take_layer_clipboard_request(comp, state, history);
  EXPECT_FALSE(comp.get_layer(a));
  EXPECT_FALSE(comp.get_layer(b));
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_TRUE(state.selection.layers.empty());
}

TEST_F(TimelineRequestsTest, CopyMakesTheContextLayerTheSelectionUnlessItIsPartOfALargerOne) {
  const auto a = comp.create_entity("A");
  const auto b = comp.create_entity("B");
  const auto c = comp.create_entity("C");
  state.selection.layers = {a, b};
  state.selection.primary = a;
  state.timeline.layer_clipboard_request =
      editor_state::LayerClipboardRequest{editor_state::LayerClipboardAction::Copy, b};
  take_layer_clipboard_request(comp, state, history);
  EXPECT_EQ(state.selection.layers.size(), 2u);
  EXPECT_EQ(state.selection.primary, b);
  EXPECT_EQ(state.clipboard.source_entities.size(), 2u);
  state.timeline.layer_clipboard_request =
      editor_state::LayerClipboardRequest{editor_state::LayerClipboardAction::Copy, c};
  take_layer_clipboard_request(comp, state, history);
  EXPECT_EQ(state.selection.layers, std::vector{c});
  EXPECT_EQ(state.clipboard.source_entities, std::vector{c});
}

TEST_F(TimelineRequestsTest, OpenCompositionAddsOneTabAndClearsTheLayerSelection) {
  state.document.compositions.push_back({"Intro", {}, 4});
  const core::EntityId layer(1, 1);
  state.selection.layers = {layer};
  state.selection.primary = layer;
  state.timeline.selected_keyframe = editor_state::KeyframeRef{layer, "opacity", 0};
  state.timeline.open_composition_request = 4;
  take_open_composition_request(state);
  ASSERT_EQ(state.timeline.composition_tabs.size(), 1u);
  EXPECT_EQ(state.timeline.composition_tabs[0].name, "Intro");
  EXPECT_EQ(state.timeline.composition, 4u);
  EXPECT_EQ(state.intents.size(), 1u);
  EXPECT_TRUE(state.selection.layers.empty());
  EXPECT_TRUE(state.timeline.selected_keyframe);
  state.selection.layers = {layer};
  state.timeline.open_composition_request = 4;
  take_open_composition_request(state);
  EXPECT_EQ(state.timeline.composition_tabs.size(), 1u);
  EXPECT_TRUE(state.selection.layers.empty());
  state.timeline.open_composition_request = 9;
  take_open_composition_request(state);
  EXPECT_EQ(state.timeline.composition_tabs.back().name, "Comp 9");
  EXPECT_FALSE(state.timeline.open_composition_request);
}

TEST_F(TimelineRequestsTest, ShowingAnotherCompositionResetsOnlyTheVerticalScroll) {
  state.timeline.scroll_offset = {50.0f, 80.0f};
  state.timeline.pending_scroll = {5.0f, 8.0f};
  note_shown_composition(comp, state);
  EXPECT_EQ(state.timeline.scroll_offset, (std::array{50.0f, 0.0f}));
  EXPECT_EQ(state.timeline.pending_scroll, (std::array{5.0f, 0.0f}));
  state.timeline.scroll_offset[1] = 30.0f;
  note_shown_composition(comp, state);
  EXPECT_EQ(state.timeline.scroll_offset[1], 30.0f);
}

}  // namespace
}  // namespace quorble::ui::panels::timeline
