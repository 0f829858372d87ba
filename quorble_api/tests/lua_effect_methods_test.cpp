// The effect group of the script handle, driven from Lua.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"
#include "core/composition/entity_manager.h"
#include "lua_method_harness.h"
#include "session_fixture.h"

namespace quorble::api::lua {
namespace {

using test::MethodHarness;

// One layer (handle 1) whose stack is a shape, a layer transform, the
// given effects and, with `samples`, a motion blur of that many samples.
session::Application stacked(std::vector<core::Effect> effects, std::optional<std::uint32_t> samples) {
  session::Application app = session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(1);
  const core::EntityId layer = api::test::add_layer(composition, "L");
  core::ComponentStack stack;
  stack.emplace_back(core::Content(core::ShapeContent{}));
  stack.emplace_back(core::TransformEffect{});
  for (core::Effect& effect : effects) {
    if (auto* mask = effect.get_if<core::DirectMaskEffect>()) stack.emplace_back(*mask);
    else stack.emplace_back(std::move(effect));
  }
  composition.entity_manager.store.components.insert_or_assign(layer, std::move(stack));
  if (samples) {
    core::MotionBlurComponent motion_blur;
    motion_blur.samples.set_base(*samples);
    composition.set_motion_blur(layer, std::move(motion_blur));
  }
  return app;
}

core::Effect kind(core::EffectKind k) { return core::Effect::create_default(k); }

std::vector<std::string> entries(MethodHarness& harness) {
  std::vector<std::string> out;
  const core::EntityId layer = harness.composition().all_entities().front();
  for (const core::LayerComponent& c : *harness.composition().entity_manager.store.stack(layer)) {
    out.emplace_back(c.display_name());
  }
  return out;
}

std::string types(MethodHarness& harness) {
  return harness.run("local t = {} for _, e in ipairs(app:list_effects(1)) do t[#t + 1] = e.type end"
                     " local s = '' for i, v in ipairs(t) do s = s .. (i > 1 and ',' or '') .. v end return s");
}

TEST(LuaEffectMethods, AdditionsGoBeforeTheMotionBlur) {
  MethodHarness harness(stacked({kind(core::EffectKind::Exposure)}, 8));
  ASSERT_EQ(harness.run("app:add_effect_blur(1, 12.5)"), "ok");
  EXPECT_EQ(entries(harness),
            (std::vector<std::string>{"Shape", "LayerTransform", "Exposure", "Blur", "Motion Blur"}));
  const core::Effect blur = (*harness.composition().get_effects(harness.composition().all_entities().front()))[1];
  EXPECT_EQ(blur.get_if<core::BlurEffect>()->radius.base(), 12.5f);
  ASSERT_EQ(harness.run("app:add_effect_mosaic(1, 8)"), "ok");
  const core::Effect mosaic = (*harness.composition().get_effects(harness.composition().all_entities().front()))[2];
  EXPECT_EQ(mosaic.get_if<core::MosaicEffect>()->block_size.base(), (core::Vec2{8, 8}));
  const std::size_t steps = harness.undo_count();
  EXPECT_EQ(harness.run("app:add_effect_posterize(1, -1)"),
            "bad argument #3 to `ApplicationHandle.add_effect_posterize`: error converting Lua integer to u32 "
            "(out of range)");
  EXPECT_EQ(harness.undo_count(), steps);
  ASSERT_EQ(harness.run("app:add_effect_vignette(1, 1, 1) app:add_effect_vignette(1, 2, 2)"), "ok");
  EXPECT_EQ(harness.undo_count(), steps + 2);
}

TEST(LuaEffectMethods, AddByName) {
  MethodHarness harness(stacked({}, std::nullopt));
  for (const char* name : {"drop-shadow", "DropShadow", "drop_shadow", "Drop Shadow"}) {
    EXPECT_EQ(harness.run(std::string("app:add_effect(1, '") + name + "', nil)")
                  .rfind("runtime error: Failed to parse effect 'DropShadow' parameters: ", 0),
              0u)
        << name;
  }
  EXPECT_EQ(harness.run("app:add_effect(99, 'Nope', nil)"), "runtime error: Unknown effect 'Nope'");
  EXPECT_EQ(harness.run("app:add_effect(99, 'blur', {})"), "runtime error: Entity 99 not found");
  EXPECT_EQ(harness.run("app:add_effect(1, 'particle', {})"),
            "runtime error: particle: Create Particle Content instead of adding an effect");
  EXPECT_EQ(harness.undo_count(), 0u);
  ASSERT_EQ(harness.run("app:add_effect(1, 'GLOW', {radius = 3})"), "ok");
  EXPECT_EQ(types(harness), "ok glow");
  EXPECT_EQ(harness.run("local n = app:get_available_effects() return #n .. ' ' .. n[1] .. ' ' .. n[#n]"),
            "ok 79 Blur TextControl");
}

TEST(LuaEffectMethods, IndexedEdits) {
  MethodHarness harness(stacked({kind(core::EffectKind::Blur), kind(core::EffectKind::Glow),
                                 kind(core::EffectKind::Invert), kind(core::EffectKind::Sepia)},
                                std::nullopt));
  ASSERT_EQ(harness.run("app:reorder_effect(1, 4, 1)"), "ok");
  EXPECT_EQ(types(harness), "ok sepia,blur,glow,invert");
  EXPECT_EQ(harness.run("app:reorder_effect(1, 2, 5)"), "runtime error: effect index exceeds effect count");
  EXPECT_EQ(harness.run("app:reorder_effect(1, 0, 1)"), "runtime error: effect indexes are 1-based");
  EXPECT_EQ(harness.run("app:set_effect_enabled(1, 2, nil) return tostring(app:list_effects(1)[2].enabled)"),
            "ok false");
  EXPECT_EQ(harness.run("app:set_effect_enabled(1, 9, true)"), "runtime error: effect index 9 not found");
  EXPECT_EQ(harness.run("app:remove_effect(1, 0)"), "runtime error: effect index is 1-based");
  ASSERT_EQ(harness.run("app:remove_effect(1, 4) app:remove_effect(1, 3)"), "ok");
  EXPECT_EQ(harness.run("app:remove_effect(1, 3)"), "runtime error: effect index 3 exceeds effect count 2");
}

TEST(LuaEffectMethods, Components) {
  MethodHarness harness(stacked({kind(core::EffectKind::DirectMask), kind(core::EffectKind::Blur),
                                 kind(core::EffectKind::DirectMask), kind(core::EffectKind::Glow)},
                                4));
  EXPECT_EQ(harness.run("app:remove_component(1, 'effect')"),
            "runtime error: component 'effect' cannot be removed by type");
  const auto before = entries(harness);
  ASSERT_EQ(harness.run("app:remove_component(1, 'direct_mask')"), "ok");
  EXPECT_EQ(types(harness), "ok blur,glow");
  harness.undo();
  EXPECT_EQ(entries(harness), before);

  EXPECT_EQ(harness.run("return app:get_layer_info(1).motion_blur_samples"), "ok 4");
  ASSERT_EQ(harness.run("app:add_motion_blur(1)"), "ok");
  EXPECT_EQ(harness.run("local i = app:get_layer_info(1) return i.motion_blur_samples .. ' ' .."
                        " i.motion_blur_shutter_angle"),
            "ok 16 180.0");
  harness.undo();
  EXPECT_EQ(harness.run("return app:get_layer_info(1).motion_blur_samples"), "ok 4");
  const core::EntityId layer = harness.composition().all_entities().front();
  const auto& stack = *harness.composition().entity_manager.store.stack(layer);
  EXPECT_EQ(stack.back().motion_blur()->samples.base(), 4u);

  ASSERT_EQ(harness.run("app:remove_component(1, 'Motion Blur')"), "ok");
  EXPECT_NE(entries(harness).back(), "Motion Blur");
  ASSERT_EQ(harness.run("app:add_direct_mask(1) app:add_direct_mask(1)"), "ok");
  EXPECT_EQ(types(harness), "ok direct_mask,blur,direct_mask,glow,direct_mask,direct_mask");
}

// Toggling, reordering or clearing other effects keeps a particle effect
// that an older project holds.
TEST(LuaEffectMethods, ParticleEffectsSurviveRewrites) {
  MethodHarness harness(stacked({kind(core::EffectKind::Blur), kind(core::EffectKind::Particle),
                                 kind(core::EffectKind::Glow)},
                                std::nullopt));
  ASSERT_EQ(harness.run("app:set_effect_enabled(1, 1, false)"), "ok");
  EXPECT_EQ(types(harness), "ok blur,particle,glow");
  ASSERT_EQ(harness.run("app:reorder_effect(1, 3, 1)"), "ok");
  EXPECT_EQ(types(harness), "ok glow,blur,particle");
  ASSERT_EQ(harness.run("app:clear_effects(1)"), "ok");
  EXPECT_EQ(types(harness), "ok ");
  // The three rewrites of one layer merged into one step.
  harness.undo();
  EXPECT_EQ(types(harness), "ok blur,particle,glow");
}

// A NaN or an infinity never reaches an effect.
TEST(LuaEffectMethods, NonFiniteNumbersAreRefused) {
  MethodHarness harness(stacked({}, std::nullopt));
  for (const char* chunk :
       {"app:add_effect_blur(1, 0/0)", "app:add_effect_glow(1, 1, 10, 0.5, 1, 1, 1, math.huge)",
        "app:add_effect_fractal_noise(1, 20, 6, 0/0, 2, 10, -4, 0, 1)", "app:add_effect_mosaic(1, -math.huge)",
        "app:add_effect_threshold(1, 0.5, 0, 0, 0, 1, 1, 1, 0/0, 1)", "app:add_effect_echo(1, 1, 2, 3, 0/0)"}) {
    EXPECT_EQ(harness.run(chunk).rfind("runtime error: ", 0), 0u) << chunk;
  }
  EXPECT_EQ(harness.undo_count(), 0u);
  EXPECT_EQ(harness.run("app:add_effect_invert(1, 2) app:add_effect_blur(1, -5)"), "ok");
}

}  // namespace
}  // namespace quorble::api::lua
