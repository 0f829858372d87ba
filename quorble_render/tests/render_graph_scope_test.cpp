// How much of a composition's render graph the driver may keep across
// frames, judged from the composition's structure.
#include <gtest/gtest.h>

#include <functional>

#include "core/components/content/content.h"
#include "core/components/content/particle.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/stylize.h"
#include "core/components/effect/impls/transform.h"
#include "core/composition/composition.h"
#include "render/passes/graph_cache_scope.h"

namespace quorble::render {
namespace {

using Scope = RenderGraphCacheScope;

struct Layer {
  double start = 0.0;
  double duration = 30.0;
  bool visible = true;
  std::optional<std::string> mask_layer;
  std::vector<core::Effect> effects;
  bool particle = false;
};

core::Effect blur() { return core::Effect(core::BlurEffect{}); }
core::Effect echo() { return core::Effect(core::EchoEffect{}); }

core::Effect blur_switched_by_keyframe() {
  core::Effect e = blur();
  core::PropertyKeyframe<bool> k;
  k.time = 1.0;
  k.value = false;
  e.is_enabled().set_keyframes({k});
  return e;
}

core::Effect blur_with_switch_expression(std::string text) {
  core::Effect e = blur();
  e.is_enabled().set_expression(std::move(text));
  return e;
}

core::Composition composition_of(double duration, const std::vector<Layer>& layers) {
  core::Composition c;
  c.config.duration = duration;
  int n = 0;
  for (const Layer& l : layers) {
    const auto id = c.create_entity("Layer " + std::to_string(++n));
    if (l.particle) c.set_content(id, core::Content(core::ParticleContent{}));
    else c.set_content(id, core::Content(core::ShapeContent{}));
    core::LayerMetadata meta = *c.get_layer(id);
    meta.start_time = l.start;
    meta.duration = l.duration;
    meta.visible = l.visible;
    meta.mask_layer = l.mask_layer;
    EXPECT_TRUE(c.set_layer(id, meta));
    if (!l.effects.empty()) c.set_effects(id, l.effects);
  }
  return c;
}

struct Case {
  const char* what;
  double duration;
  std::vector<Layer> layers;
  Scope expected;
};

TEST(RenderGraphCacheScopeTest, ClassifiesCompositionsByWhatCanChangeTheirGraph) {
  const std::vector<Case> cases = {
      {"no layers", 30.0, {}, Scope::Static},
      {"layers spanning the whole composition", 30.0, {{}, {.effects = {blur()}}}, Scope::Static},
      {"a visible layer starting late", 30.0, {{.start = 0.5, .duration = 10}}, Scope::VisibleLayerOrder},
      {"the same layer hidden", 30.0, {{.start = 0.5, .duration = 10, .visible = false}}, Scope::Static},
      {"a layer ending early", 30.0, {{.duration = 29.5}}, Scope::VisibleLayerOrder},
      {"a layer reaching past both ends", 30.0, {{.start = -1.0, .duration = 40.0}}, Scope::Static},
      {"a negative duration counts as 0", -5.0, {{.duration = 0.0}}, Scope::Static},
      {"a NaN duration counts as 0", std::nan(""), {{.duration = 0.0}}, Scope::Static},
      {"an empty matte name", 30.0, {{.mask_layer = std::string()}}, Scope::Static},
      {"a matte on a hidden layer", 30.0, {{.visible = false, .mask_layer = "Layer 2"}, {}},
       Scope::StaticPlanOnly},
      {"an echo outranks a late layer", 30.0, {{.effects = {echo()}}, {.start = 3.0, .duration = 5}},
       Scope::StaticPlanOnly},
      {"a particle layer", 30.0, {{.particle = true}}, Scope::StaticPlanOnly},
      {"a keyframed switch after a plan-only layer", 30.0,
       {{.effects = {echo()}}, {.effects = {blur_switched_by_keyframe()}}}, Scope::Uncached},
      {"a blank switch expression", 30.0, {{.effects = {blur_with_switch_expression("   ")}}},
       Scope::Static},
      {"a switch expression", 30.0, {{.effects = {blur_with_switch_expression("time > 1")}}},
       Scope::Uncached},
      {"a keyframed switch on a hidden layer", 30.0,
       {{.visible = false, .effects = {blur_switched_by_keyframe()}}}, Scope::Uncached},
      {"a transform effect", 30.0, {{.effects = {core::Effect(core::TransformEffect{})}}},
       Scope::Static},
  };
  for (const Case& c : cases) {
    const core::Composition composition = composition_of(c.duration, c.layers);
    EXPECT_EQ(render_graph_cache_scope(composition), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quorble::render
