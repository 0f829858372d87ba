#include <gtest/gtest.h>

#include "command/actions/effect.h"
#include "command/actions/layer_value.h"
#include "command/actions/paste_component.h"
#include "command_fixture.h"
#include "core/components/content/null.h"
#include "core/components/content/shape.h"

namespace quorble::command {
namespace {

using namespace std::chrono_literals;
using testing::capture;
using testing::CommandTest;
using testing::expect_same;
using testing::key;

class EffectCommandTest : public CommandTest {
 protected:
  core::EntityId l = layer("A");
  core::Effect effect(std::string_view id) { return *core::Effect::create_default(id); }
  std::vector<core::Effect> effects(std::initializer_list<std::string_view> ids) {
    std::vector<core::Effect> out;
    for (std::string_view id : ids) out.push_back(effect(id));
    return out;
  }
  std::vector<std::string> effect_ids() {
    std::vector<std::string> out;
    const auto list = comp.resolved_processing_effects_at(l, 0.0);
    for (const auto& e : *list) {
      out.emplace_back(e.static_data().id);
    }
    return out;
  }
};

TEST_F(EffectCommandTest, LegacyKindsAreRefused) {
  const struct {
    const char* id;
    const char* message;
  } cases[] = {
      {"blend", "blend: Use the layer Mask or Blend settings instead of adding an effect"},
      {"angle_control",
       "angle_control: This effect is kept only for existing projects and cannot be added to a "
       "new stack"},
      {"text_selector",
       "text_selector: This effect is kept only for existing projects and cannot be added to a "
       "new stack"},
      {"particle", "particle: Create Particle Content instead of adding an effect"},
      {"rect",
       "rect: Legacy shape effects are only supported in existing projects; create Shape "
       "Content instead"},
  };
  const auto before = capture(comp);
  for (const auto& c : cases) {
    const CommandResult added = run(std::make_unique<AddEffectCommand>(l, effect(c.id)));
    ASSERT_FALSE(added) << c.id;
    EXPECT_EQ(added.error().message, c.message);
    EXPECT_FALSE(
        run(std::make_unique<AddComponentCommand>(l, core::LayerComponent(effect(c.id)))));
  }
  expect_same(before, capture(comp), "after refusals");
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_TRUE(run(std::make_unique<AddComponentCommand>(
      l, core::LayerComponent(core::DirectMaskEffect{}))));
}

TEST_F(EffectCommandTest, AddBeforeMotionBlurUndoLeavesMotionBlur) {
  comp.add_effect(l, effect("blur"));
  comp.set_motion_blur(l, core::MotionBlurComponent{});
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<AddEffectCommand>(l, effect("glow"))));
  EXPECT_EQ(comp.entity_manager.store.stack(l)->back().kind(), core::LayerComponentKind::MotionBlur);
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of add effect");
}

// The undo of a removed direct mask puts back the stored mask with its
// keyframes, not a copy resolved at the current time.
TEST_F(EffectCommandTest, RemovedEffectComesBackUnresolved) {
  core::Effect blur = effect("blur");
  blur.apply_keyframe("Blur.radius", key(0.0, 1.0f));
  blur.apply_keyframe("Blur.radius", key(2.0, 9.0f));
  comp.add_effect(l, blur);
  comp.add_component(l, core::LayerComponent(core::DirectMaskEffect{}));
  comp.current_time = 1.0;
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<RemoveEffectCommand>(l, 0)));
  ASSERT_TRUE(run(std::make_unique<RemoveComponentCommand>(l, 2)));
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of removals");

  ASSERT_TRUE(run(std::make_unique<RemoveEffectCommand>(l, 2)));  // past the end
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after out-of-range remove");
}

TEST_F(EffectCommandTest, AddedComponentsAreRemovedAgainByUndo) {
  const core::EntityId bare = layer("Bare");
  comp.set_component_stack(bare, {});
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<AddComponentCommand>(
      bare, core::LayerComponent(core::Content(core::ShapeContent::new_circle())))));
  ASSERT_TRUE(run(std::make_unique<AddComponentCommand>(
      bare, core::LayerComponent(core::TransformEffect{}))));
  ASSERT_TRUE(run(std::make_unique<AddComponentCommand>(
      bare, core::LayerComponent(core::MotionBlurComponent{}))));
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of adds to a bare stack");
}

TEST_F(EffectCommandTest, SetEffectsMergesAndDetectsNoop) {
  comp.add_effect(l, effect("blur"));
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<SetEffectsCommand>(l, effects({"glow"}))));
  advance(200ms);
  ASSERT_TRUE(run(std::make_unique<SetEffectsCommand>(l, effects({"glow", "blur"}))));
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(effect_ids(), (std::vector<std::string>{"glow", "blur"}));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of set effects");
  // The current list (the layer's default blend, then the blur) again.
  ASSERT_TRUE(run(std::make_unique<SetEffectsCommand>(
      l, *comp.resolved_processing_effects_at(l, comp.current_time))));
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(EffectCommandTest, MaskAndMotionBlurUndoRemoveWhatWasAdded) {
  const auto before = capture(comp);
  core::MaskEffect mask;
  mask.inverted.set_base(true);
  auto set_mask = std::make_unique<SetMaskEffectCommand>(l, mask);
  const auto* recorded = set_mask.get();
  ASSERT_TRUE(run(std::move(set_mask)));
  EXPECT_EQ(recorded->had_effect, false);
  EXPECT_FALSE(recorded->old_effect);
  advance(2s);
  ASSERT_TRUE(run(std::make_unique<SetMotionBlurComponentCommand>(l, core::MotionBlurComponent{})));
  EXPECT_TRUE(comp.get_mask_effect(l));
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of mask and motion blur");
}

TEST_F(EffectCommandTest, TransformDragMergesAndEqualValueIsNoop) {
  core::Transform t = *comp.get_transform_raw(l);
  ASSERT_TRUE(run(std::make_unique<SetTransformCommand>(l, t)));
  EXPECT_EQ(history.undo_count(), 0u);
  const auto before = capture(comp);
  t.position_x = 10.0f;
  ASSERT_TRUE(run(std::make_unique<SetTransformCommand>(l, t)));
  advance(100ms);
  t.position_x = 20.0f;
  ASSERT_TRUE(run(std::make_unique<SetTransformCommand>(l, t)));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of transform drag");
}

TEST_F(EffectCommandTest, PastedBlurMovesItsExpressionsToTheNewScope) {
  comp.add_effect(l, effect("blur"));
  const core::EntityId source = layer("Source");
  comp.add_effect(source, effect("blur"));
  // The source's list is its default blend, then the blur.
  ComponentClipboardData data{1, core::LayerComponent(effect("blur")), {{"Blur[0].radius", "7"}}};
  comp.set_expression(l, "Blur[0].radius", "3");
  const auto before = capture(comp);
  auto paste = std::make_unique<PasteComponentCommand>(l, data);
  paste->source_entity_id = source;
  ASSERT_TRUE(run(std::move(paste)));
  EXPECT_EQ(comp.get_expression(l, "Blur[1].radius"), "7");
  EXPECT_EQ(comp.get_expression(l, "Blur[0].radius"), "3");
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of component paste");
}

TEST_F(EffectCommandTest, LinkQuotesTheSourceName) {
  const struct {
    const char* name;
    std::optional<std::string> opacity;
  } cases[] = {
      {"Plain", "Layer(\"Plain\").LayerTransform.opacity"},
      {"Say \"hi\"", "Layer('Say \"hi\"').LayerTransform.opacity"},
      {"Both \" and '", std::nullopt},
  };
  for (const auto& c : cases) {
    const core::EntityId source = layer(c.name);
    ComponentClipboardData data{std::nullopt, core::LayerComponent(core::TransformEffect{}), {}};
    auto paste = std::make_unique<PasteComponentCommand>(l, data);
    paste->source_entity_id = source;
    paste->link_to_source = true;
    const auto before = capture(comp);
    const CommandResult result = run(std::move(paste));
    if (!c.opacity) {
      EXPECT_FALSE(result) << c.name;
      expect_same(before, capture(comp), "after refused link");
      continue;
    }
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(comp.get_transform_effect(l)->opacity.expression(), c.opacity);
    EXPECT_FALSE(comp.get_transform_effect(l)->lock_scale.expression());
  }
}

TEST_F(EffectCommandTest, LinkSkipsPropertiesWithoutRowsAndNullContent) {
  core::LayerComponent shape{core::Content(core::ShapeContent{})};
  ASSERT_TRUE(link_component_properties_to_layer(comp, l, shape));
  EXPECT_FALSE(shape.content()->get_if<core::ShapeContent>()->fill_color.expression());
  core::LayerComponent null_content{core::Content(core::NullContent{})};
  const core::LayerComponent untouched = null_content;
  ASSERT_TRUE(link_component_properties_to_layer(comp, l, null_content));
  EXPECT_TRUE(testing::same_component(null_content, untouched));
}

TEST_F(EffectCommandTest, LinkedMotionBlurReachesOnlyTheShutterAngle) {
  core::LayerComponent blur{core::MotionBlurComponent{}};
  ASSERT_TRUE(link_component_properties_to_layer(comp, l, blur));
  EXPECT_EQ(blur.motion_blur()->shutter_angle.expression(), "Layer(\"A\").shutter_angle");
  EXPECT_FALSE(blur.motion_blur()->samples.expression());
}

}  // namespace
}  // namespace quorble::command
