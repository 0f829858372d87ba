#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/generate.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "core/types/path.h"

namespace quorble::core {
namespace {

PathStack composition_stack_reads_rect(float w, float h) { return PathStack::from_path(Path::rectangle(w, h)); }

std::vector<EffectKind> kinds(const std::vector<Effect>& effects) {
  std::vector<EffectKind> out;
  for (const Effect& e : effects) out.push_back(e.kind());
  return out;
}

const PathStack& mask_paths(const Effect& e) { return e.get_if<DirectMaskEffect>()->paths.base(); }

class StackReadsTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId layer = comp.create_entity("Shape");

  EntityId path_layer(std::string name, PathStack paths) {
    const EntityId id = comp.create_entity(std::move(name));
    PathContent path;
    path.paths.set_base(std::move(paths));
    comp.set_content(id, Content(std::move(path)));
    return id;
  }
  void add_mask(EntityId id, PathStack paths) {
    DirectMaskEffect mask;
    mask.paths.set_base(std::move(paths));
    comp.add_component(id, LayerComponent(std::move(mask)));
  }
  std::string link_to(EntityId id) {
    return *comp.format_layer_property_reference(id, "Content.paths");
  }
};

TEST_F(StackReadsTest, DirectMasksAreListedAsEffectsWithTheirLinkedPathsResolved) {
  const EntityId b = path_layer("B", composition_stack_reads_rect(40.0f, 20.0f));
  const EntityId c = path_layer("C", composition_stack_reads_rect(30.0f, 30.0f));
  comp.set_effects(layer, {});
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  add_mask(layer, composition_stack_reads_rect(5.0f, 5.0f));
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  add_mask(layer, composition_stack_reads_rect(6.0f, 6.0f));
  comp.set_motion_blur(layer, MotionBlurComponent{});
  comp.set_expression(layer, "DirectMask[0].paths", link_to(b));
  comp.set_expression(layer, "DirectMask[1].paths", link_to(c));

  const auto effects = comp.resolved_processing_effects_at(layer, 0.0);
  ASSERT_TRUE(effects.has_value());
  ASSERT_EQ(kinds(*effects), (std::vector{EffectKind::Blur, EffectKind::DirectMask,
                                          EffectKind::Blur, EffectKind::DirectMask}));
  EXPECT_EQ(mask_paths((*effects)[1]), composition_stack_reads_rect(40.0f, 20.0f));
  EXPECT_EQ(mask_paths((*effects)[3]), composition_stack_reads_rect(30.0f, 30.0f));
  // The stack keeps its own values.
  EXPECT_EQ(comp.entity_manager.store.stack(layer)->at(3).direct_mask()->paths.base(),
            composition_stack_reads_rect(5.0f, 5.0f));
}

TEST_F(StackReadsTest, AResolvedLinkHoldsAtEveryTimeOfTheCopy) {
  // A mask with keyframes of its own and a link: the copy shows the linked
  // path, which its own keyframes would otherwise hide.
  const EntityId b = path_layer("B", composition_stack_reads_rect(40.0f, 20.0f));
  DirectMaskEffect mask;
  mask.paths.add_keyframe(composition_stack_reads_rect(1.0f, 1.0f), 0.0);
  mask.paths.add_keyframe(composition_stack_reads_rect(2.0f, 2.0f), 1.0);
  comp.add_component(layer, LayerComponent(std::move(mask)));
  comp.set_expression(layer, "DirectMask[0].paths", link_to(b));

  const auto effects = comp.resolved_processing_effects_at(layer, 1.0);
  ASSERT_TRUE(effects.has_value());
  const auto& paths = effects->back().get_if<DirectMaskEffect>()->paths;
  EXPECT_EQ(paths.evaluate(0.0), composition_stack_reads_rect(40.0f, 20.0f));
  EXPECT_EQ(paths.evaluate(1.0), composition_stack_reads_rect(40.0f, 20.0f));

  // The same for a path layer's content linked to another layer.
  const EntityId d = path_layer("D", composition_stack_reads_rect(3.0f, 3.0f));
  comp.entity_manager.store.stack(d)->front().content()->get_if<PathContent>()->paths.add_keyframe(
      composition_stack_reads_rect(4.0f, 4.0f), 1.0);
  comp.set_expression(d, "paths", link_to(b));
  const auto content = comp.get_content_at(d, 1.0);
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->get_if<PathContent>()->paths.evaluate(1.0), composition_stack_reads_rect(40.0f, 20.0f));
}

TEST_F(StackReadsTest, DisabledEffectsAreListedEverywhere) {
  Effect blur = Effect::create_default(EffectKind::Blur);
  blur.is_enabled().set_base(false);
  comp.set_effects(layer, {blur});
  for (const auto& list : {comp.resolved_processing_effects_at(layer, 0.0),
                           comp.get_render_effects_at(layer, 0.0), comp.get_effects(layer)}) {
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_FALSE(list->front().is_enabled().base());
  }
}

TEST_F(StackReadsTest, EmptyListsAndParticleLayers) {
  comp.set_effects(layer, {});
  EXPECT_EQ(comp.resolved_processing_effects_at(layer, 0.0), std::vector<Effect>{});
  EXPECT_EQ(comp.get_render_effects_at(layer, 0.0), std::nullopt);
  EXPECT_EQ(comp.get_effects(layer), std::nullopt);

  // A particle effect stored on a shape layer is listed, never drawn.
  comp.entity_manager.store.stack(layer)->push_back(LayerComponent(Effect(ParticleEffect{})));
  EXPECT_EQ(kinds(*comp.resolved_processing_effects_at(layer, 0.0)),
            std::vector{EffectKind::Particle});
  EXPECT_EQ(comp.get_render_effects_at(layer, 0.0), std::nullopt);

  // A particle layer draws its own emitter first, and only that one.
  ParticleContent emitter;
  emitter.birth_rate.set_base(42.0f);
  comp.set_content(layer, Content(emitter));
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  const auto drawn = comp.get_render_effects_at(layer, 0.0);
  ASSERT_TRUE(drawn.has_value());
  ASSERT_EQ(kinds(*drawn), (std::vector{EffectKind::Particle, EffectKind::Blur}));
  EXPECT_EQ(drawn->front().get_if<ParticleEffect>()->birth_rate.base(), 42.0f);

  comp.set_effects(layer, {});
  EXPECT_EQ(kinds(*comp.get_render_effects_at(layer, 0.0)), std::vector{EffectKind::Particle});

  const EntityId gone(500, 1);
  EXPECT_EQ(comp.resolved_processing_effects_at(gone, 0.0), std::nullopt);
  EXPECT_EQ(comp.get_render_effects_at(gone, 0.0), std::nullopt);
  EXPECT_EQ(comp.get_content_at(gone, 0.0), std::nullopt);
}

TEST_F(StackReadsTest, GetEffectsReadsAtTheCurrentTime) {
  DirectMaskEffect mask;
  mask.paths.add_keyframe(composition_stack_reads_rect(1.0f, 1.0f), 0.0);
  mask.paths.add_keyframe(composition_stack_reads_rect(2.0f, 2.0f), 1.0);
  comp.add_component(layer, LayerComponent(std::move(mask)));
  comp.current_time = 1.0;
  const auto effects = comp.get_effects(layer);
  ASSERT_TRUE(effects.has_value());
  EXPECT_EQ(mask_paths(effects->back()), composition_stack_reads_rect(2.0f, 2.0f));
}

TEST_F(StackReadsTest, ContentIsBakedAtTheTime) {
  auto* shape = comp.entity_manager.store.stack(layer)->front().content()->get_if<ShapeContent>();
  ASSERT_NE(shape, nullptr);
  shape->width.add_keyframe(0.0f, 0.0);
  shape->width.add_keyframe(100.0f, 1.0);

  // No custom path, no keyframes, no expression: the paths stay as stored
  // (no parametric outline is put in their place).
  const auto plain = comp.get_content_at(layer, 1.0);
  ASSERT_TRUE(plain.has_value());
  const ShapeContent* baked = plain->get_if<ShapeContent>();
  ASSERT_NE(baked, nullptr);
  EXPECT_EQ(baked->width.base(), 100.0f);
  EXPECT_FALSE(baked->width.has_keyframes());
  EXPECT_TRUE(baked->paths.base().items.empty());

  const EntityId b = path_layer("B", composition_stack_reads_rect(40.0f, 20.0f));
  comp.set_expression(layer, "paths", link_to(b));
  EXPECT_EQ(comp.get_content_at(layer, 1.0)->get_if<ShapeContent>()->paths.base(),
            composition_stack_reads_rect(40.0f, 20.0f));
}

TEST_F(StackReadsTest, AnimatedTextIsTheStringAtTheTime) {
  TextContent text;
  text.text.add_keyframe(std::string("Hello"), 0.0);
  text.text.add_keyframe(std::string("World"), 1.0);
  comp.set_content(layer, Content(text));
  for (const auto& [t, shown] : {std::pair{0.0, "Hello"}, std::pair{1.0, "World"}}) {
    const auto content = comp.get_content_at(layer, t);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->get_if<TextContent>()->text.base(), shown) << t;
  }
}

}  // namespace
}  // namespace quorble::core
