// The key of a layer's processed texture follows every input its effects
// read, including layers a displacement map reads by name.
#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/transform.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "render/effect_hash.h"

namespace quorble::render {
namespace {

struct Scene {
  core::Composition composition;
  core::EntityId layer = composition.create_entity("Displaced");
  core::EntityId map = composition.create_entity("Map");
  std::vector<core::Effect> effects;

  explicit Scene(std::string reference = "Map") {
    core::DisplacementMapEffect d;
    d.map_layer.set_base(std::move(reference));
    composition.add_effect(layer, core::Effect(std::move(d)));
    effects = *composition.get_effects(layer);
    set_map_width(100.0f);
  }
  void set_map_width(float width) {
    core::ShapeContent s;
    s.width = core::Property<float>(width);
    composition.set_content(map, core::Content(s));
  }
  std::uint64_t hash(const EffectInputs& inputs = {}) const {
    const core::CompositionContext ctx(composition, 0.0);
    return compute_effect_hash(composition, ctx, layer, effects, 0, {}, 7, 0.0, inputs,
                               core::Mat4::identity());
  }
};

TEST(EffectHash, ChangesWhenTheMapLayerChangesEvenWithoutAFrameInput) {
  Scene scene;
  const std::uint64_t before = scene.hash();
  EXPECT_EQ(scene.hash(), before);
  scene.set_map_width(300.0f);
  EXPECT_NE(scene.hash(), before);
}

TEST(EffectHash, UsesTheVersionTheFrameDrewForTheMapLayer) {
  Scene scene;
  LayerInputMap layers;
  layers["Map"].version = 1;
  const std::uint64_t one = scene.hash({&layers, nullptr});
  layers["Map"].version = 2;
  EXPECT_NE(scene.hash({&layers, nullptr}), one);
}

TEST(EffectHash, AMapLayerNamedWithQuotesResolvesByItsBareName) {
  Scene quoted("  \"Map\" ");
  const std::uint64_t before = quoted.hash();
  quoted.set_map_width(250.0f);
  EXPECT_NE(quoted.hash(), before);
}

TEST(EffectHash, FollowsTheInputVersionAndTheLayer) {
  Scene scene;
  const core::CompositionContext ctx(scene.composition, 0.0);
  const auto base = compute_effect_hash(scene.composition, ctx, scene.layer, scene.effects, 0, {}, 7, 0.0, {},
                                        core::Mat4::identity());
  EXPECT_NE(compute_effect_hash(scene.composition, ctx, scene.layer, scene.effects, 0, {}, 8, 0.0, {},
                                core::Mat4::identity()),
            base);
  EXPECT_NE(compute_effect_hash(scene.composition, ctx, scene.map, scene.effects, 0, {}, 7, 0.0, {},
                                core::Mat4::identity()),
            base);
}

TEST(EffectHash, InputVersionOfAStackWithoutParticlesIsTheBase) {
  Scene scene;
  EXPECT_EQ(effect_cache_input_version(scene.composition, scene.layer, scene.effects, 42, 1.0), 42u);
}

TEST(LayerReference, TrimsAndDropsOnePairOfQuotes) {
  EXPECT_EQ(normalise_layer_reference("  'Map ' "), "Map");
  EXPECT_EQ(normalise_layer_reference("\"Map'"), "\"Map'");
  EXPECT_EQ(normalise_layer_reference("\""), "\"");
}

}  // namespace
}  // namespace quorble::render
