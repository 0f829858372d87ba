#include <gtest/gtest.h>

#include <cmath>

#include "command/history.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "editor_state/editor_state.h"
#include "ui/viewport/entity_drag.h"
#include "ui/viewport/interaction.h"

namespace quorble::ui::viewport {
namespace {

using editor_state::EditorState;
using editor_state::ViewportTool;

constexpr std::uint32_t kDragW = 800;
constexpr std::uint32_t kDragH = 600;
constexpr editor_state::ViewportRect kDragArea = {0.0f, 0.0f, 800.0f, 600.0f};

std::array<float, 2> drag_screen(float cx, float cy) { return {cx + 400.0f, 300.0f - cy}; }

struct EntityDragFixture {
  core::Composition comp;
  EditorState state;
  command::CommandHistory history;

  EntityDragFixture() {
    comp.config.width = kDragW;
    comp.config.height = kDragH;
    comp.config.frame_rate = 30;
    state.viewport.panel_rect = kDragArea;
    state.viewport.canvas_rect = kDragArea;
  }
  core::EntityId rect_layer(const char* name, float x, float y, float size) {
    const core::EntityId layer = comp.create_entity(name);
    core::ShapeContent s;
    s.width.set_base(size);
    s.height.set_base(size);
    comp.set_content(layer, core::Content(std::move(s)));
    core::Transform t;
    t.position_x = x;
    t.position_y = y;
    comp.set_transform(layer, t);
    return layer;
  }
  void key(core::EntityId layer, const char* name, double time, float value, core::Vec2 ease_out = {0.5f, 0.5f}) {
    core::Keyframe k;
    k.time = time;
    k.value = value;
    k.ease_out = ease_out;
    k.interpolation = core::InterpolationType::Bezier;
    comp.apply_keyframe_address_internal(comp.require_property_address(layer, name), k);
  }
  float pos(core::EntityId layer, const char* axis, double t) const {
    const core::CompositionContext ctx(comp, t);
    return comp.evaluate_at_ctx(ctx, layer, axis, t);
  }
  PointerFrameInput frame(std::array<float, 2> c, bool shift, bool command) {
    PointerFrameInput in;
    in.hovered = true;
    in.pointer = drag_screen(c[0], c[1]);
    in.hover_position = in.pointer;
    in.shift = shift;
    in.ctrl = command;
    return in;
  }
  void step(const PointerFrameInput& in) {
    update_pointer_records(state.viewport, in, ViewportTool::Select, false, kDragArea, kDragW, kDragH);
    handle_entity_dragging(comp, state, history, kDragW, kDragH, nullptr);
  }
  // Press at `from`, move through `path`, and release unless `release` is
  // false.
  void drag(std::array<float, 2> from, std::vector<std::array<float, 2>> path, bool shift = false,
            bool release = true, bool command = false) {
    PointerFrameInput press = frame(from, shift, command);
    press.primary_pressed = press.primary_down = true;
    press.press_position = drag_screen(from[0], from[1]);
    step(press);
    for (const auto& p : path) {
      PointerFrameInput move = frame(p, shift, command);
      move.primary_down = true;
      step(move);
    }
    if (!release) return;
    PointerFrameInput up = frame(path.empty() ? from : path.back(), shift, command);
    up.primary_released = true;
    step(up);
  }
};

TEST(ViewportEntityDrag, AStaticLayerMovesAndTheReleaseLeavesOneTransformStep) {
  EntityDragFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 100);
  f.state.viewport.snapping_enabled = false;
  f.drag({0, 0}, {{20, 10}, {37, 15}});
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_x, 37.0f);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_y, 15.0f);
  ASSERT_EQ(f.history.undo_count(), 1u);
  EXPECT_EQ(f.history.undo_entries().back()->id(), "SetTransform");
  EXPECT_FALSE(f.state.selection.dragging);
  ASSERT_TRUE(f.state.gesture.last_finished);
  EXPECT_EQ(f.state.gesture.last_finished->phase, editor_state::GesturePhase::Committed);
  ASSERT_TRUE(f.history.undo(f.comp).has_value());
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_x, 0.0f);
}

TEST(ViewportEntityDrag, ADragThatReturnsToThePressPointLeavesNoHistory) {
  EntityDragFixture f;
  f.rect_layer("A", 0, 0, 100);
  f.drag({0, 0}, {{30, 30}, {0, 0}});
  EXPECT_EQ(f.history.undo_count(), 0u);
  ASSERT_TRUE(f.state.gesture.last_finished);
  EXPECT_EQ(f.state.gesture.last_finished->phase, editor_state::GesturePhase::Committed);
}

TEST(ViewportEntityDrag, ShiftLocksTheAxisFromTheWholeOffsetAndItHolds) {
  EntityDragFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 100);
  f.state.viewport.snapping_enabled = false;
  f.drag({0, 0}, {{40, 12}, {60, 50}}, /*shift=*/true);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_x, 60.0f);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_y, 0.0f);
  EXPECT_EQ(f.history.undo_count(), 1u);
}

TEST(ViewportEntityDrag, AnAnimatedAndAStaticLayerGiveAGroupOfThreeCommands) {
  EntityDragFixture f;
  const core::EntityId a = f.rect_layer("A", -150, 0, 100);
  const core::EntityId b = f.rect_layer("B", 150, 0, 100);
  f.key(a, "LayerTransform.position_x", 0.0, -150.0f);
  f.key(a, "LayerTransform.position_x", 2.0, 0.0f);
  f.key(a, "LayerTransform.position_y", 0.0, 0.0f);
  f.key(a, "LayerTransform.position_y", 2.0, 0.0f);
  f.state.selection.layers = {a, b};
  f.state.viewport.snapping_enabled = false;
  f.drag({150, 0}, {{170, 20}, {173, 23}});
  ASSERT_EQ(f.history.undo_count(), 1u);
  const auto* entry = dynamic_cast<const command::ContextualCommand*>(f.history.undo_entries().back().get());
  ASSERT_NE(entry, nullptr);
  const auto* group = dynamic_cast<const command::CommandGroup*>(entry->command.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "DragTransform");
  EXPECT_EQ(group->commands.size(), 3u);
  EXPECT_FLOAT_EQ(f.pos(a, "position_x", 0.0), -127.0f);
  EXPECT_FLOAT_EQ(f.pos(a, "position_y", 0.0), 23.0f);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(b)->position_x, 173.0f);
  ASSERT_TRUE(f.history.undo(f.comp).has_value());
  EXPECT_FLOAT_EQ(f.pos(a, "position_x", 0.0), -150.0f);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(b)->position_x, 150.0f);
}

TEST(ViewportEntityDrag, AKeyframeJustOffTheFrameKeepsItsEasingAndOneFurtherAwayGetsANewKeyThatCancelRemoves) {
  for (const double offset : {0.0005, 0.002}) {
    EntityDragFixture f;
    const core::EntityId a = f.rect_layer("A", 0, 0, 100);
    f.key(a, "LayerTransform.position_x", 1.0 + offset, 0.0f, {0.3f, 0.7f});
    f.key(a, "LayerTransform.position_x", 3.0, 100.0f);
    f.state.current_time = 1.0;
    f.state.viewport.snapping_enabled = false;
    f.drag({0, 0}, {{25, 0}}, false, /*release=*/false);
    const auto keys = *f.comp.get_keyframes(a, "LayerTransform.position_x");
    if (offset < 0.001) {
      ASSERT_EQ(keys.size(), 2u) << offset;
      EXPECT_EQ(keys[0].ease_out.x, 0.3f);
      EXPECT_EQ(keys[0].interpolation, core::InterpolationType::Bezier);
      EXPECT_FLOAT_EQ(keys[0].value, 25.0f);
    } else {
      ASSERT_EQ(keys.size(), 3u) << offset;
      EXPECT_EQ(keys[0].time, 1.0);
      EXPECT_EQ(keys[0].interpolation, core::InterpolationType::Linear);
    }
    cancel_entity_drag(f.comp, f.state);
    const auto after = *f.comp.get_keyframes(a, "LayerTransform.position_x");
    ASSERT_EQ(after.size(), 2u) << offset;
    EXPECT_EQ(after[0].time, 1.0 + offset);
    EXPECT_EQ(after[0].value, 0.0f);
    EXPECT_EQ(after[0].ease_out.x, 0.3f);
    EXPECT_EQ(f.history.undo_count(), 0u);
  }
}

TEST(ViewportEntityDrag, TheDragWritesAtTheTimeItStartedAndAnUnmovedAnimatedAxisIsRestored) {
  EntityDragFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 100);
  f.key(a, "LayerTransform.position_x", 0.0, 0.0f);
  f.key(a, "LayerTransform.position_x", 2.0, 200.0f);
  f.key(a, "LayerTransform.position_y", 0.0, 0.0f);
  f.key(a, "LayerTransform.position_y", 2.0, 0.0f);
  f.state.current_time = f.comp.current_time = 1.0;
  f.state.viewport.snapping_enabled = false;
  f.drag({100, 0}, {{130, 0}}, false, false);
  // The playhead moves on while the button is held.
  f.state.current_time = f.comp.current_time = 1.5;
  PointerFrameInput move = f.frame({140, 0}, false, false);
  move.primary_down = true;
  f.step(move);
  PointerFrameInput up = f.frame({140, 0}, false, false);
  up.primary_released = true;
  f.step(up);
  const auto xs = *f.comp.get_keyframes(a, "LayerTransform.position_x");
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_EQ(xs[1].time, 1.0);
  EXPECT_FLOAT_EQ(xs[1].value, 140.0f);
  ASSERT_EQ(f.history.undo_count(), 1u);
  EXPECT_EQ(f.history.undo_entries().back()->id(), "AddKeyframe");
  // No keyframe the drag wrote stays behind without a history entry.
  ASSERT_TRUE(f.history.undo(f.comp).has_value());
  EXPECT_EQ(f.comp.get_keyframes(a, "LayerTransform.position_x")->size(), 2u);
  EXPECT_EQ(f.comp.get_keyframes(a, "LayerTransform.position_y")->size(), 2u);

  // A drag out and back changes nothing and leaves no keyframe at its time.
  f.drag({150, 0}, {{200, 40}, {150, 0}}, false, false);
  EXPECT_TRUE(f.state.selection.dragging);
  PointerFrameInput back = f.frame({150, 0}, false, false);
  back.primary_released = true;
  f.step(back);
  EXPECT_EQ(f.comp.get_keyframes(a, "LayerTransform.position_x")->size(), 2u);
  EXPECT_EQ(f.comp.get_keyframes(a, "LayerTransform.position_y")->size(), 2u);
  EXPECT_EQ(f.history.undo_count(), 0u);
}

TEST(ViewportEntityDrag, SnappingPullsTheLayerToAnotherAndPublishesAGuide) {
  EntityDragFixture f;
  const core::EntityId a = f.rect_layer("A", -200, 0, 100);
  f.rect_layer("B", 100, 150, 100);
  // A's left edge -250 moves to 47 (B's left edge is 50): 3 points away.
  f.drag({-200, 0}, {{97, -170}}, false, false);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_x, 100.0f);
  ASSERT_FALSE(f.state.viewport.snap_guides.empty());
  EXPECT_EQ(f.state.viewport.snap_guides[0].kind, editor_state::SnapGuideKind::Vertical);
  ASSERT_TRUE(f.state.viewport.drag_readout);
  EXPECT_FLOAT_EQ(f.state.viewport.drag_readout->offset[0], 300.0f);
}

TEST(ViewportEntityDrag, AChildOrA3DLayerAmongTheDraggedDisablesSnapping) {
  for (const bool child : {true, false}) {
    EntityDragFixture f;
    const core::EntityId a = f.rect_layer("A", -200, 0, 100);
    const core::EntityId p = f.rect_layer("B", 100, 150, 100);
    if (child) {
      ASSERT_TRUE(f.comp.set_parent(a, p).has_value());
    } else {
      core::LayerMetadata m = *f.comp.get_layer(a);
      m.is_3d_layer = true;
      ASSERT_TRUE(f.comp.set_layer(a, m).has_value());
    }
    const float start = f.comp.get_transform_raw(a)->position_x;
    // Press on the layer where it is drawn.
    const core::CompositionContext ctx(f.comp, 0.0);
    const core::Box b = core::evaluate_layer_aabb_at(ctx.with_frame_size(kDragW, kDragH), a, 0.0);
    const std::array<float, 2> c = {(b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f};
    f.drag(c, {{c[0] + 297.0f, c[1] - 170.0f}}, false, false);
    EXPECT_TRUE(f.state.viewport.snap_guides.empty()) << child;
    EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_x, start + 297.0f) << child;
  }
}

TEST(ViewportEntityDrag, EscapeRestoresEverythingAndTheRestOfThePressDoesNothing) {
  EntityDragFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 100);
  f.drag({0, 0}, {{50, 50}}, false, false);
  EXPECT_TRUE(f.state.selection.dragging);
  cancel_entity_drag(f.comp, f.state);
  f.state.gesture.cancel(editor_state::GestureOwner::ViewportTransform, editor_state::GestureCancelReason::Escape);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_x, 0.0f);
  PointerFrameInput move = f.frame({80, 80}, false, false);
  move.primary_down = true;
  f.step(move);
  PointerFrameInput up = f.frame({80, 80}, false, false);
  up.primary_released = true;
  f.step(up);
  EXPECT_FLOAT_EQ(f.comp.get_transform_raw(a)->position_x, 0.0f);
  EXPECT_EQ(f.history.undo_count(), 0u);
}

}  // namespace
}  // namespace quorble::ui::viewport
