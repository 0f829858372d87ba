// A layer's effects run in stack order over its content: the working
// texture grows where an effect reaches past the layer, results are cached
// by effect hash, and a kind without a handler is reported, not cached.
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "render/effect_pipeline.h"
#include "render/effects/transform.h"
#include "render/prepare/instance.h"
#include "render/prepare/prepare_context.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

class EffectPipelineTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    ASSERT_TRUE(transform.init(context->device, gpu::TextureFormat::Rgba8Unorm));
    pass.allocation_output_aabb = [this](const core::Effect& e, const Bounds& b, double t) {
      return transform.allocation_output_aabb(e, b, t);
    };
    pass.apply = [this](const EffectContext& ctx, const core::Effect& e) { return transform.apply(ctx, e); };
    start(4, 2);
    layer = composition.create_entity("Moved");
    core::TransformEffect t;
    t.position = core::Vec3Property(core::Vec3{1, 0, 0});
    composition.add_effect(layer, core::Effect(std::move(t)));
    effects = *composition.get_render_effects_at(layer, 0.0);
    std::vector<std::uint8_t> px(32, 0);
    for (int i = 0; i < 4; ++i) px[std::size_t(i) * 4 + 0] = px[std::size_t(i) * 4 + 3] = 255;  // top row red
    input = texture_of(4, 2, px);
  }

  std::optional<ProcessedLayerTexture> run(const EffectPassLookup& lookup) {
    ApplyEffectsRequest request;
    request.layer = layer;
    request.effects = effects;
    request.base_version = 11;
    request.input = {input, view_of(input), {-2, -1, 2, 1}};
    auto e = encoder();
    auto out = apply_effects(*renderer, composition, e, request, lookup);
    submit(e);
    return out;
  }

  TransformHandler transform;
  EffectPass pass;
  core::EntityId layer;
  std::vector<core::Effect> effects;
  gpu::Texture input;
};

TEST_F(EffectPipelineTest, GrowsRunsAndCachesTheStack) {
  const EffectPassLookup lookup = [this](std::string_view name) -> const EffectPass* {
    return name == core::effect_static_data(core::EffectKind::Transform).type_name ? &pass : nullptr;
  };
  const auto first = run(lookup);
  ASSERT_TRUE(first);
  EXPECT_EQ(renderer->frame_counters.effect_apply_calls, 1u);
  // The bounds grew to the right, where the moved picture reaches.
  EXPECT_GT(first->bounds[2], 2.0f);
  const auto image = read(first->texture);
  int red = 0;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) red += image.pixels[i] > 200 && image.pixels[i + 3] > 200;
  EXPECT_EQ(red, 4);
  const auto again = run(lookup);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->texture, first->texture);
  EXPECT_EQ(again->effect_hash, first->effect_hash);
  EXPECT_EQ(renderer->frame_counters.effect_apply_calls, 1u);
}

TEST_F(EffectPipelineTest, MissingHandlerIsReportedAndNotCached) {
  const EffectPassLookup none = [](std::string_view) -> const EffectPass* { return nullptr; };
  const auto out = run(none);
  ASSERT_TRUE(out);
  EXPECT_TRUE(renderer->visual_input_unresolved);
  ASSERT_EQ(renderer->unresolved_visual_inputs.size(), 1u);
  EXPECT_NE(renderer->unresolved_visual_inputs[0].find("effect handler missing:"), std::string::npos);
  EXPECT_EQ(renderer->texture_cache.processed_count(), 0u);
}

TEST_F(EffectPipelineTest, LayerContentIsDrawnOnceThenServedFromTheCache) {
  RenderData data;
  const auto quad = centered_textured_quad(2, 2);
  append_batch(data, quad.vertices, quad.indices,
               InstanceRaw::solid(frame_projection(4, 2), core::Color{0, 0, 1, 1}, 1.0f));
  LayerContentRequest request;
  request.layer = layer;
  request.data = &data;
  auto e = encoder();
  auto first = render_layer_content(*renderer, composition, e, request, nullptr);
  ASSERT_TRUE(first) << first.error().message;
  const auto draws = renderer->frame_counters.draw_calls;
  auto second = render_layer_content(*renderer, composition, e, request, nullptr);
  ASSERT_TRUE(second) << second.error().message;
  submit(e);
  EXPECT_EQ(renderer->frame_counters.draw_calls, draws);
  EXPECT_EQ(second->texture, first->texture);
  EXPECT_TRUE(near(pixel_at(read(first->texture), 2, 1), {0, 0, 255, 255}, 0));
  // Nothing prepared: a transparent 1 x 1 stand-in.
  request.data = nullptr;
  auto e2 = encoder();
  auto none = render_layer_content(*renderer, composition, e2, request, nullptr);
  ASSERT_TRUE(none);
  submit(e2);
  EXPECT_EQ(none->texture.width(), 1u);
  EXPECT_EQ(none->bounds, (Bounds{0, 0, 0, 0}));
}

}  // namespace
}  // namespace quorble::render::testing
