// Editing actions through the dispatcher: keyframe and layer clipboard and
// delete, layer timing at the playhead, placement, keyframe navigation,
// easing, Add Keyframe, the project file actions and the project UI reset.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <variant>

#include "command/history.h"
#include "core/components/content/content.h"
#include "core/components/content/solid.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"
#include "core/components/effect/impls/transform.h"
#include "core/evaluation/composition_context.h"
#include "core/types/vec.h"
#include "core/project/asset_registry.h"
#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "ui/actions/dispatch.h"
#include "ui/actions/edit_handlers.h"
#include "ui/actions/execute.h"
#include "ui/actions/file_actions.h"

namespace quorble::ui::actions {
namespace {

using editor_state::KeyframeRef;
namespace session = api::session;
namespace intent = editor_state::editor_intent;

struct EditFixture {
  core::Composition composition;
  editor_state::EditorState state;
  command::CommandHistory history;

  EditFixture() {
    composition.id = 7;
    composition.config.duration = 10.0;
    composition.config.frame_rate = 30;
    state.document.active_composition = 7;
    state.ui_language = editor_state::UiLanguage::English;
  }

  core::EntityId layer(const char* name, double start = 0.0, double duration = 10.0) {
    const core::EntityId id = composition.create_entity(name);
    core::LayerMetadata m = *composition.get_layer(id);
    m.name = name;
    m.start_time = start;
    m.duration = duration;
    (void)composition.set_layer(id, m);
    return id;
  }
  void key(core::EntityId id, std::string_view property, double time, float value) {
    core::Keyframe k;
    k.time = time;
    k.value = value;
    composition.apply_keyframe_address_internal(composition.require_property_address(id, property), k);
  }
  // Position edited as separate x, y and z tracks.
  void split_position(core::EntityId id) {
    core::TransformEffect transform = *composition.get_transform_effect(id);
    transform.position.split_from_combined();
    composition.set_transform_effect(id, transform);
  }
  std::vector<double> times(core::EntityId id, std::string_view property) const {
    std::vector<double> out;
    for (const core::Keyframe& k : composition.get_keyframes(id, property).value_or(std::vector<core::Keyframe>{})) {
      out.push_back(k.time);
    }
    return out;
  }
  ActionOutcome run(EditorAction action) {
    return dispatch_action(action, ActionSource::Menu, false, false, composition, state, history);
  }
  // Runs the action with the playhead at `time` (as after a landed seek).
  ActionOutcome run_at(EditorAction action, double time) {
    state.current_time = time;
    composition.current_time = time;
    return run(action);
  }
  std::string last_step_name() const {
    if (history.undo_entries().empty()) return "<none>";
    const command::Command* last_entry = history.undo_entries().back().get();
    if (const auto* wrapped = command::command_as<command::ContextualCommand>(*last_entry)) {
      last_entry = wrapped->command.get();
    }
    const command::Command& last = *last_entry;
    if (const auto* group = command::command_as<command::CommandGroup>(last)) return group->name;
    return std::string(last.id());
  }
  std::optional<double> queued_seek() const {
    if (state.playback_intents.empty()) return std::nullopt;
    if (const auto* seek = std::get_if<session::intent::Seek>(&state.playback_intents.back())) return seek->time;
    return std::nullopt;
  }
};

// ---- delete ---------------------------------------------------------------------------

TEST(EditActions, DeleteRemovesAFocusedKeyframeThatIsAlsoSelectedOnce) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  for (int i = 0; i < 3; ++i) f.key(a, "opacity", i, 0.1f * i);
  f.state.selection.layers = {a};
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "opacity", 1}};
  f.state.timeline.focused_keyframe = KeyframeRef{a, "opacity", 1};
  f.run(EditorAction::Delete);
  // The unselected keyframe after it stays.
  EXPECT_EQ(f.times(a, "opacity"), (std::vector<double>{0.0, 2.0}));
  EXPECT_TRUE(f.state.timeline.selected_keyframes.empty());
  EXPECT_FALSE(f.state.timeline.focused_keyframe.has_value());
  EXPECT_EQ(f.history.undo_count(), 1u);
  // The layer itself is untouched.
  EXPECT_NE(f.composition.get_layer(a), nullptr);
}

TEST(EditActions, DeleteRemovesSelectedAndFocusedKeyframesHighestIndexFirst) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  for (int i = 0; i < 5; ++i) f.key(a, "opacity", i, 0.1f * i);
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "opacity", 1}, KeyframeRef{a, "opacity", 3}};
  f.state.timeline.focused_keyframe = KeyframeRef{a, "opacity", 4};
  f.run(EditorAction::Delete);
  EXPECT_EQ(f.times(a, "opacity"), (std::vector<double>{0.0, 2.0}));
  EXPECT_EQ(f.last_step_name(), "Delete Selected Keyframes");
}

TEST(EditActions, DeleteWithoutKeyframesDeletesTheSelectedLayersInOneStep) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  const core::EntityId b = f.layer("B");
  const core::EntityId c = f.layer("C");
  f.state.selection.layers = {c, a};
  f.state.selection.primary = a;
  f.run(EditorAction::Delete);
  EXPECT_EQ(f.composition.get_layer(a), nullptr);
  EXPECT_EQ(f.composition.get_layer(c), nullptr);
  EXPECT_NE(f.composition.get_layer(b), nullptr);
  EXPECT_TRUE(f.state.selection.layers.empty());
  EXPECT_FALSE(f.state.selection.primary.has_value());
  ASSERT_EQ(f.history.undo_count(), 1u);
  ASSERT_TRUE(f.history.undo(f.composition));
  EXPECT_NE(f.composition.get_layer(a), nullptr);
  EXPECT_NE(f.composition.get_layer(c), nullptr);
}

TEST(EditActions, DeleteInsideACallersBatchStaysPartOfThatStep) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  const core::EntityId b = f.layer("B");
  f.history.begin_batch("Outer", f.composition);
  f.state.selection.layers = {a};
  handle_delete_action(f.composition, f.state, f.history);
  EXPECT_TRUE(f.history.batch_open());
  f.state.selection.layers = {b};
  handle_delete_action(f.composition, f.state, f.history);
  f.history.end_batch("Outer");
  ASSERT_EQ(f.history.undo_count(), 1u);
  EXPECT_EQ(f.last_step_name(), "Outer");
}

// ---- copy, cut, paste -------------------------------------------------------------------

TEST(EditActions, CutOfSelectedKeyframesCopiesThemAndRemovesThemInOneStep) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  for (int i = 0; i < 3; ++i) f.key(a, "opacity", i, 0.25f * i);
  f.state.selection.layers = {a};
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "opacity", 0}, KeyframeRef{a, "opacity", 2}};
  f.run(EditorAction::Cut);
  EXPECT_EQ(f.times(a, "opacity"), (std::vector<double>{1.0}));
  ASSERT_EQ(f.history.undo_count(), 1u);
  EXPECT_EQ(f.last_step_name(), "Delete Selected Keyframes");
  ASSERT_TRUE(f.state.clipboard.content.has_value());
  const auto* copied = std::get_if<editor_state::clipboard_content::Keyframes>(&*f.state.clipboard.content);
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->tracks.size(), 1u);
  EXPECT_EQ(copied->tracks[0].keyframes.size(), 2u);
}

TEST(EditActions, CopiedKeyframesPasteRelativeToTheEarliestAtThePlayhead) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  const core::EntityId b = f.layer("B");
  f.key(a, "opacity", 3.0, 0.2f);
  f.key(a, "opacity", 5.0, 0.8f);
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "opacity", 0}, KeyframeRef{a, "opacity", 1}};
  f.run(EditorAction::Copy);
  EXPECT_EQ(f.state.clipboard.keyframe_origin_time, std::optional(3.0));
  f.state.timeline.selected_keyframes.clear();
  f.state.selection.layers = {b};
  f.run_at(EditorAction::Paste, 8.0);
  EXPECT_EQ(f.times(b, "opacity"), (std::vector<double>{8.0, 10.0}));
  EXPECT_EQ(f.history.undo_count(), 1u);
}

TEST(EditActions, CopiedLayersPasteAboveTheSelectionAtThePlayheadAsOneSelectedStep) {
  EditFixture f;
  const core::EntityId a = f.layer("A", 1.0, 2.0);
  const core::EntityId b = f.layer("B", 2.0, 2.0);
  f.state.selection.layers = {a, b};
  f.run(EditorAction::Copy);
  f.state.selection.layers = {b};
  f.run_at(EditorAction::Paste, 5.0);
  const auto& order = f.composition.scene_graph.layer_order;
  ASSERT_EQ(order.size(), 4u);
  ASSERT_EQ(f.state.selection.layers.size(), 2u);
  for (const core::EntityId id : f.state.selection.layers) {
    EXPECT_NE(id, a);
    EXPECT_NE(id, b);
  }
  const core::LayerMetadata* first = f.composition.get_layer(f.state.selection.layers[0]);
  const core::LayerMetadata* second = f.composition.get_layer(f.state.selection.layers[1]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const double earliest = std::min(first->start_time, second->start_time);
  EXPECT_DOUBLE_EQ(earliest, 5.0);
  EXPECT_DOUBLE_EQ(std::fabs(first->start_time - second->start_time), 1.0);
  EXPECT_EQ(f.history.undo_count(), 1u);
  ASSERT_TRUE(f.history.undo(f.composition));
  EXPECT_EQ(f.composition.scene_graph.layer_order.size(), 2u);
}

TEST(EditActions, PasteOfKeyframesWithoutATargetLayerDoesNothing) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  f.key(a, "opacity", 1.0, 0.2f);
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "opacity", 0}};
  f.run(EditorAction::Copy);
  f.state.timeline.selected_keyframes.clear();
  f.run_at(EditorAction::Paste, 4.0);
  EXPECT_EQ(f.times(a, "opacity"), (std::vector<double>{1.0}));
  EXPECT_EQ(f.history.undo_count(), 0u);
}

TEST(EditActions, CopyOfOneAxisTakesTheOtherAxisKeyNearTheSameTime) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  f.split_position(a);
  f.key(a, "position_x", 2.0, 10.0f);
  f.key(a, "position_y", 2.0005, 20.0f);
  f.key(a, "position_y", 4.0, 40.0f);
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "position_x", 0}};
  f.run(EditorAction::Copy);
  ASSERT_TRUE(f.state.clipboard.content.has_value());
  const auto* copied = std::get_if<editor_state::clipboard_content::Keyframes>(&*f.state.clipboard.content);
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->tracks.size(), 2u);
  EXPECT_EQ(copied->tracks[0].property, f.composition.expression_property_path(a, "position_x"));
  EXPECT_EQ(copied->tracks[1].property, f.composition.expression_property_path(a, "position_y"));
  ASSERT_EQ(copied->tracks[1].keyframes.size(), 1u);
  EXPECT_DOUBLE_EQ(copied->tracks[1].keyframes[0].time, 2.0005);
  EXPECT_FLOAT_EQ(copied->tracks[1].keyframes[0].value, 20.0f);
}

TEST(EditActions, CopyOfOneAxisMakesTheOtherAxisKeyFromItsValueWithTheCopiedEasing) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  core::Keyframe x;
  x.time = 2.0;
  x.value = 10.0f;
  x.ease_out = {0.1f, 0.9f};
  x.interpolation = core::InterpolationType::Hold;
  f.split_position(a);
  f.composition.apply_keyframe_address_internal(f.composition.require_property_address(a, "position_x"), x);
  f.key(a, "position_y", 0.0, 0.0f);
  f.key(a, "position_y", 4.0, 40.0f);
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "position_x", 0}};
  f.run(EditorAction::Copy);
  const auto* copied = std::get_if<editor_state::clipboard_content::Keyframes>(&*f.state.clipboard.content);
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->tracks.size(), 2u);
  ASSERT_EQ(copied->tracks[1].keyframes.size(), 1u);
  const core::Keyframe& made = copied->tracks[1].keyframes[0];
  EXPECT_DOUBLE_EQ(made.time, 2.0);
  EXPECT_NEAR(made.value, 20.0f, 1e-3);
  EXPECT_EQ(made.ease_out, x.ease_out);
  EXPECT_EQ(made.interpolation, core::InterpolationType::Hold);
}

// ---- layer timing -----------------------------------------------------------------------

core::EntityId video_layer(EditFixture& f, double start, double duration, float offset, float speed) {
  const core::EntityId id = f.layer("Video", start, duration);
  core::VideoContent video;
  video.start_offset = core::Property<float>(offset);
  video.playback_speed = core::Property<float>(speed);
  f.composition.set_content(id, core::Content(std::move(video)));
  return id;
}

float video_offset(const EditFixture& f, core::EntityId id) {
  const auto content = f.composition.get_content_raw(id);
  const auto* video = content ? content->get_if<core::VideoContent>() : nullptr;
  return video ? video->start_offset.base() : NAN;
}

TEST(EditActions, TrimStartBeforeTheLayerGrowsItAndMovesTheMediaBackAtItsRate) {
  EditFixture f;
  const core::EntityId v = video_layer(f, 2.0, 4.0, 5.0f, 2.0f);
  f.state.selection.layers = {v};
  f.run_at(EditorAction::TrimStart, 1.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(v)->start_time, 1.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(v)->duration, 5.0);
  EXPECT_FLOAT_EQ(video_offset(f, v), 3.0f);
  EXPECT_EQ(f.history.undo_count(), 1u);
  f.run_at(EditorAction::TrimStart, 2.5);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(v)->start_time, 2.5);
  EXPECT_FLOAT_EQ(video_offset(f, v), 6.0f);
}

TEST(EditActions, TrimEndExtendsPastTheEndAndLeavesALayerStartingAfterThePlayhead) {
  EditFixture f;
  const core::EntityId a = f.layer("A", 1.0, 2.0);
  const core::EntityId b = f.layer("B", 5.0, 2.0);
  f.state.selection.layers = {a, b};
  f.run_at(EditorAction::TrimEnd, 4.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(a)->duration, 3.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(b)->duration, 2.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(b)->start_time, 5.0);
}

TEST(EditActions, AlignStartMovesKeyframesAlongAndSkipsALayerAlreadyThere) {
  EditFixture f;
  const core::EntityId a = f.layer("A", 1.0, 2.0);
  f.key(a, "opacity", 1.5, 0.5f);
  f.state.selection.layers = {a};
  f.run_at(EditorAction::AlignStart, 1.0 + 5e-7);
  EXPECT_EQ(f.history.undo_count(), 0u);
  f.run_at(EditorAction::AlignStart, 3.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(a)->start_time, 3.0);
  EXPECT_EQ(f.times(a, "opacity"), (std::vector<double>{3.5}));
  f.run_at(EditorAction::AlignEnd, 4.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(a)->start_time, 2.0);
  EXPECT_EQ(f.history.undo_count(), 2u);
}

TEST(EditActions, SplitWithThePlayheadOnALayerEdgeDoesNothing) {
  EditFixture f;
  const core::EntityId a = f.layer("A", 1.0, 2.0);
  f.state.selection.layers = {a};
  for (const double t : {1.0, 3.0}) {
    f.run_at(EditorAction::SplitLayer, t);
    EXPECT_EQ(f.composition.scene_graph.layer_order.size(), 1u) << t;
  }
  EXPECT_EQ(f.state.selection.layers, std::vector<core::EntityId>{a});
}

TEST(EditActions, SplitOfTwoLayersSelectsTheRightHalvesAndOneUndoRemovesBoth) {
  EditFixture f;
  const core::EntityId a = f.layer("A", 0.0, 4.0);
  const core::EntityId b = f.layer("B", 1.0, 2.995);
  f.state.selection.layers = {a, b};
  f.run_at(EditorAction::SplitLayer, 3.99);
  ASSERT_EQ(f.composition.scene_graph.layer_order.size(), 4u);
  ASSERT_EQ(f.state.selection.layers.size(), 2u);
  const core::EntityId right_a = f.state.selection.layers[0];
  const core::EntityId right_b = f.state.selection.layers[1];
  EXPECT_NE(right_a, a);
  EXPECT_NE(right_b, b);
  EXPECT_EQ(f.state.selection.primary, std::optional(right_a));
  EXPECT_DOUBLE_EQ(f.composition.get_layer(a)->duration, 3.99);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(right_a)->start_time, 3.99);
  EXPECT_NEAR(f.composition.get_layer(right_a)->duration, 0.01, 1e-12);
  // B ends 0.005 s after the playhead: its right half is 0.01 s long.
  EXPECT_NEAR(f.composition.get_layer(right_b)->duration, 0.01, 1e-12);
  ASSERT_EQ(f.history.undo_count(), 1u);
  ASSERT_TRUE(f.history.undo(f.composition));
  EXPECT_EQ(f.composition.scene_graph.layer_order.size(), 2u);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(a)->duration, 4.0);
  EXPECT_DOUBLE_EQ(f.composition.get_layer(b)->duration, 2.995);
}

TEST(EditActions, SplitOfAVideoLayerContinuesTheMediaInTheRightHalf) {
  EditFixture f;
  const core::EntityId v = video_layer(f, 1.0, 4.0, 0.5f, 2.0f);
  f.state.selection.layers = {v};
  f.run_at(EditorAction::SplitLayer, 2.0);
  const core::EntityId right = f.state.selection.layers.at(0);
  EXPECT_FLOAT_EQ(video_offset(f, v), 0.5f);
  EXPECT_FLOAT_EQ(video_offset(f, right), 2.5f);
}

// ---- placement, navigation, easing --------------------------------------------------------

TEST(EditActions, CenterAnchorPointKeepsTheLayerInPlace) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  f.composition.set_property_unified_by_name(a, "anchor_point", core::PropertyValue(core::Vec3{10, 20, 0}));
  f.composition.set_property_unified_by_name(a, "position", core::PropertyValue(core::Vec3{100, 100, 0}));
  f.state.selection.layers = {a};
  f.run(EditorAction::CenterAnchorPoint);
  const core::CompositionContext ctx(f.composition, 0.0);
  EXPECT_FLOAT_EQ(f.composition.evaluate_at_ctx(ctx, a, "anchor_point_x", 0.0), 0.0f);
  EXPECT_FLOAT_EQ(f.composition.evaluate_at_ctx(ctx, a, "anchor_point_y", 0.0), 0.0f);
  EXPECT_FLOAT_EQ(f.composition.evaluate_at_ctx(ctx, a, "position_x", 0.0), 90.0f);
  EXPECT_FLOAT_EQ(f.composition.evaluate_at_ctx(ctx, a, "position_y", 0.0), 80.0f);
  EXPECT_EQ(f.history.undo_count(), 1u);
  f.run(EditorAction::CenterLayerInView);
  const core::CompositionContext after(f.composition, 0.0);
  EXPECT_FLOAT_EQ(f.composition.evaluate_at_ctx(after, a, "position_x", 0.0), 0.0f);
  EXPECT_FLOAT_EQ(f.composition.evaluate_at_ctx(after, a, "position_y", 0.0), 0.0f);
}

TEST(EditActions, NextKeyframeMergesNearTimesAndUsesEveryLayerWithoutASelection) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  const core::EntityId b = f.layer("B");
  f.key(a, "opacity", 1.0, 0.1f);
  f.key(b, "opacity", 1.0000005, 0.2f);
  f.key(b, "opacity", 2.0, 0.3f);
  f.run_at(EditorAction::NextKeyframe, 0.0);
  EXPECT_EQ(f.queued_seek(), std::optional(1.0));
  f.state.playback_intents.clear();
  f.run_at(EditorAction::NextKeyframe, 1.0);
  EXPECT_EQ(f.queued_seek(), std::optional(2.0));
  f.state.playback_intents.clear();
  // Half a microsecond before a keyframe counts as on it.
  f.run_at(EditorAction::NextKeyframe, 2.0 - 5e-7);
  EXPECT_TRUE(f.state.playback_intents.empty());
  f.run_at(EditorAction::PrevKeyframe, 2.0);
  EXPECT_EQ(f.queued_seek(), std::optional(1.0));
  f.state.playback_intents.clear();
  // With a selection only that layer's keyframes count.
  f.state.selection.layers = {a};
  f.run_at(EditorAction::NextKeyframe, 1.0);
  EXPECT_TRUE(f.state.playback_intents.empty());
}

TEST(EditActions, GoToInAndOutPointUseThePrimaryElseTheFirstSelectedLayer) {
  EditFixture f;
  const core::EntityId a = f.layer("A", 1.0, 2.0);
  const core::EntityId b = f.layer("B", 4.0, 1.5);
  f.state.selection.layers = {b, a};
  f.run(EditorAction::GoToOutPoint);
  EXPECT_EQ(f.queued_seek(), std::optional(5.5));
  f.state.selection.primary = a;
  f.run(EditorAction::GoToInPoint);
  EXPECT_EQ(f.queued_seek(), std::optional(1.0));
}

TEST(EditActions, EasyEaseInChangesOnlyTheIncomingSideOfKeyframesAtThePlayhead) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  f.key(a, "opacity", 1.0, 0.1f);
  f.key(a, "opacity", 2.0, 0.9f);
  const auto before = f.composition.get_keyframes(a, "opacity").value();
  f.state.selection.layers = {a};
  f.run_at(EditorAction::EasyEaseIn, 2.0);
  const auto after = f.composition.get_keyframes(a, "opacity").value();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1].ease_in, (core::Vec2{0.66f, 1.0f}));
  EXPECT_EQ(after[1].ease_out, before[1].ease_out);
  f.run_at(EditorAction::EasyEase, 1.0);
  const auto both = f.composition.get_keyframes(a, "opacity").value();
  EXPECT_EQ(both[0].ease_in, (core::Vec2{0.66f, 1.0f}));
  EXPECT_EQ(both[0].ease_out, (core::Vec2{0.33f, 0.0f}));
}

TEST(EditActions, AddKeyframeKeysTheSelectedPropertyOfEverySelectedLayerInOneStep) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  const core::EntityId b = f.layer("B");
  f.composition.set_property_unified_by_name(a, "opacity", core::float_value(0.25f));
  f.composition.set_property_unified_by_name(b, "opacity", core::float_value(0.75f));
  f.state.selection.layers = {a, b};
  f.run_at(EditorAction::AddKeyframe, 1.0);
  EXPECT_EQ(f.history.undo_count(), 0u);  // no property selected
  f.state.selection.property = "opacity";
  f.run_at(EditorAction::AddKeyframe, 1.0);
  ASSERT_EQ(f.times(a, "opacity"), (std::vector<double>{1.0}));
  ASSERT_EQ(f.times(b, "opacity"), (std::vector<double>{1.0}));
  EXPECT_FLOAT_EQ(f.composition.get_keyframes(a, "opacity")->at(0).value, 0.25f);
  EXPECT_FLOAT_EQ(f.composition.get_keyframes(b, "opacity")->at(0).value, 0.75f);
  EXPECT_EQ(f.history.undo_count(), 1u);
  EXPECT_EQ(f.last_step_name(), "Add Keyframes to Selected Layers");
}

TEST(EditActions, ToggleSnappingAndLayerControlsAreStoredInThePreferences) {
  EditFixture f;
  const bool snapping = f.state.viewport.snapping_enabled;
  const bool boxes = f.state.viewport.bounding_boxes_visible;
  f.run(EditorAction::ToggleSnapping);
  f.run(EditorAction::ToggleLayerControls);
  const editor_state::UserPreferences stored = editor_state::load_preferences();
  EXPECT_EQ(stored.snapping_enabled, !snapping);
  EXPECT_EQ(stored.bounding_boxes_visible, !boxes);
  f.run(EditorAction::ToggleSnapping);
  EXPECT_EQ(editor_state::load_preferences().snapping_enabled, snapping);
}

TEST(EditActions, AddLayerActionsCreateTheNamedKindAsOneSelectedStep) {
  struct Case {
    EditorAction action;
    const char* name;
    core::ContentKind kind;
  };
  const Case cases[] = {
      {EditorAction::AddRectangleLayer, "Rectangle", core::ContentKind::Shape},
      {EditorAction::AddSolidLayer, "Solid", core::ContentKind::Solid},
      {EditorAction::AddTextLayer, "Text", core::ContentKind::Text},
      {EditorAction::AddNullLayer, "Null", core::ContentKind::Null},
  };
  for (const Case& c : cases) {
    EditFixture f;
    f.composition.config.width = 640;
    f.composition.config.height = 360;
    f.run(c.action);
    ASSERT_EQ(f.composition.scene_graph.layer_order.size(), 1u) << c.name;
    const core::EntityId id = f.composition.scene_graph.layer_order[0];
    EXPECT_EQ(f.composition.get_layer(id)->name, c.name);
    const auto content = f.composition.get_content_raw(id);
    ASSERT_TRUE(content.has_value()) << c.name;
    EXPECT_EQ(content->kind(), c.kind) << c.name;
    if (const auto* solid = content->get_if<core::SolidContent>()) {
      EXPECT_EQ(solid->solid_width.base(), 640.0f);
      EXPECT_EQ(solid->solid_height.base(), 360.0f);
    }
    EXPECT_EQ(f.state.selection.layers, std::vector<core::EntityId>{id});
    EXPECT_EQ(f.history.undo_count(), 1u) << c.name;
  }
  EditFixture f;
  f.run(EditorAction::AddCameraLayer);
  ASSERT_EQ(f.composition.scene_graph.layer_order.size(), 1u);
  EXPECT_TRUE(f.composition.get_layer(f.composition.scene_graph.layer_order[0])->is_camera_layer);
  ASSERT_EQ(f.history.undo_count(), 1u);
  ASSERT_TRUE(f.history.undo(f.composition));
  EXPECT_TRUE(f.composition.scene_graph.layer_order.empty());
}

TEST(EditActions, DuplicateSelectsTheCopies) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  f.state.selection.layers = {a};
  f.run(EditorAction::Duplicate);
  ASSERT_EQ(f.composition.scene_graph.layer_order.size(), 2u);
  ASSERT_EQ(f.state.selection.layers.size(), 1u);
  EXPECT_NE(f.state.selection.layers[0], a);
  EXPECT_NE(f.composition.get_layer(f.state.selection.layers[0]), nullptr);
  EXPECT_EQ(f.history.undo_count(), 1u);
}

// ---- project file actions ----------------------------------------------------------------

TEST(FileActions, SaveOfANeverSavedProjectAsksForAPathUnderSaveProject) {
  EditFixture f;
  f.run(EditorAction::Save);
  ASSERT_EQ(f.state.intents.size(), 1u);
  EXPECT_EQ(std::get<intent::FileDialog>(f.state.intents[0]),
            (intent::FileDialog{intent::FileDialogKind::SaveProject, "Save Project"}));
  f.run(EditorAction::SaveAs);
  EXPECT_EQ(std::get<intent::FileDialog>(f.state.intents[1]),
            (intent::FileDialog{intent::FileDialogKind::SaveProject, "Save Project As"}));
  f.state.document.source_path = "/tmp/a.qrb";
  f.run(EditorAction::Save);
  EXPECT_EQ(std::get<intent::ProjectFile>(f.state.intents[2]).action,
            (editor_state::ProjectFileAction{editor_state::project_file::Save{"/tmp/a.qrb"}}));
  f.run(EditorAction::OpenProject);
  f.run(EditorAction::ImportMedia);
  f.run(EditorAction::NewProject);
  EXPECT_EQ(std::get<intent::FileDialog>(f.state.intents[3]).kind, intent::FileDialogKind::OpenProject);
  EXPECT_EQ(std::get<intent::FileDialog>(f.state.intents[4]).kind, intent::FileDialogKind::ImportMedia);
  EXPECT_EQ(std::get<intent::ProjectFile>(f.state.intents[5]).action,
            (editor_state::ProjectFileAction{editor_state::project_file::New{}}));
}

core::ProjectAsset test_asset(std::uint64_t id, core::AssetType type, std::optional<std::string> path) {
  core::ProjectAsset asset;
  asset.id = id;
  asset.name = "asset" + std::to_string(id);
  asset.asset_type = type;
  asset.file_path = std::move(path);
  return asset;
}

TEST(FileActions, NewCompositionProposesTheNextNumberAndSaveForSharingSkipsMissingFiles) {
  EditFixture f;
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "file_actions_share";
  std::filesystem::create_directories(dir);
  const std::filesystem::path present = dir / "present.png";
  std::ofstream(present) << "x";
  f.composition.asset_manager = core::ProjectAssetManager::create();
  f.composition.asset_manager->insert(test_asset(1, core::AssetType::Composition, std::nullopt));
  f.composition.asset_manager->insert(test_asset(2, core::AssetType::Composition, std::nullopt));
  f.composition.asset_manager->insert(test_asset(3, core::AssetType::Image, present.string()));
  f.composition.asset_manager->insert(test_asset(4, core::AssetType::Image, (dir / "moved_away.png").string()));
  f.run(EditorAction::NewComposition);
  EXPECT_EQ(f.state.project_panel.new_composition_name, "Comp 3");
  EXPECT_TRUE(f.state.project_panel.new_composition_dialog_open);
  f.state.share_status = "old";
  f.run(EditorAction::SaveForSharing);
  EXPECT_TRUE(f.state.show_share_dialog);
  EXPECT_EQ(f.state.share_embedded_assets, (std::set<std::uint64_t>{3}));
  EXPECT_FALSE(f.state.share_status.has_value());
}

TEST(FileActions, ProjectResetStopsAtZeroAndForgetsSelectionAndClipboard) {
  EditFixture f;
  const core::EntityId a = f.layer("A");
  f.state.current_time = 4.0;
  f.state.selection.layers = {a};
  f.state.selection.primary = a;
  f.state.selection.property = "opacity";
  f.state.timeline.selected_keyframes = {KeyframeRef{a, "opacity", 0}};
  f.state.timeline.pixels_per_second = 250.0f;
  f.state.timeline.in_out_range = std::pair{1.0, 2.0};
  f.state.viewport.zoom = 3.0f;
  f.state.viewport.snapping_enabled = false;
  f.state.project_panel.list_view = true;
  f.state.project_panel.selected_assets = {5};
  f.state.clipboard.copy_layers(f.composition, {a});
  f.state.show_share_dialog = true;
  f.state.show_precompose_dialog = true;
  reset_project_ui_context(f.state);
  ASSERT_EQ(f.state.playback_intents.size(), 3u);
  EXPECT_EQ(std::get<session::intent::Seek>(f.state.playback_intents[0]).time, 0.0);
  EXPECT_FALSE(std::get<session::intent::SetPlaying>(f.state.playback_intents[1]).playing);
  EXPECT_TRUE(std::holds_alternative<session::intent::ClearLoopRange>(f.state.playback_intents[2]));
  EXPECT_TRUE(f.state.selection.layers.empty());
  EXPECT_FALSE(f.state.selection.primary.has_value());
  EXPECT_FALSE(f.state.selection.property.has_value());
  EXPECT_TRUE(f.state.timeline.selected_keyframes.empty());
  EXPECT_FALSE(f.state.timeline.in_out_range.has_value());
  EXPECT_EQ(f.state.timeline.pixels_per_second, 250.0f);
  EXPECT_EQ(f.state.viewport.zoom, 1.0f);
  EXPECT_FALSE(f.state.viewport.snapping_enabled);
  EXPECT_TRUE(f.state.project_panel.list_view);
  EXPECT_TRUE(f.state.project_panel.selected_assets.empty());
  EXPECT_FALSE(f.state.clipboard.content.has_value());
  EXPECT_FALSE(f.state.show_share_dialog);
  EXPECT_FALSE(f.state.show_precompose_dialog);
}

}  // namespace
}  // namespace quorble::ui::actions
