// A layer's effects run in stack order over its content: the working
// texture grows where an effect reaches past the layer, results are cached
// by effect hash, and a kind without a handler is reported, not cached.
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/solid.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/generate.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/evaluation/composition_context.h"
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
  EXPECT_EQ(renderer->render_cache.texture_cache.processed_count(), 0u);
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
}

TEST_F(EffectPipelineTest, ContentThatCannotBePreparedDrawsATransparentStandIn) {
  // An image whose asset cannot be resolved fails its preparation and has
  // no drawing, each reported once however often it is drawn; audio
  // prepares nothing and is never reported.
  core::ImageContent image;
  image.asset_id = core::Property<std::string>(std::string("99"));
  const auto pictured = composition.create_entity("Missing Picture");
  composition.set_content(pictured, core::Content(image));
  const auto sound = composition.create_entity("Sound");
  composition.set_content(sound, core::Content(core::AudioContent{}));
  for (int round = 0; round < 2; ++round) {
    LayerContentRequest request;
    request.layer = pictured;
    auto e = encoder();
    auto none = render_layer_content(*renderer, composition, e, request, nullptr);
    ASSERT_TRUE(none) << none.error().message;
    request.layer = sound;
    auto silent = render_layer_content(*renderer, composition, e, request, nullptr);
    ASSERT_TRUE(silent) << silent.error().message;
    submit(e);
    EXPECT_EQ(none->texture.width(), 1u);
    EXPECT_EQ(none->bounds, (Bounds{0, 0, 0, 0}));
  }
  const std::uint64_t version = composition.compute_layer_content_version_hash_ctx(
      core::CompositionContext(composition, 0.0), pictured, 0.0);
  const std::string at = "composition=" + std::to_string(composition.id) +
                         ", entity=" + pictured.to_string();
  EXPECT_EQ(renderer->unresolved_visual_inputs,
            (std::vector<std::string>{"content prepare failed: " + at + ", content=Image",
                                      "layer render data missing: " + at +
                                          ", version=" + std::to_string(version)}));
}

// A layer without content draws its first rectangle or circle generator:
// its own size bounds it (the rectangle with half its stroke, sizes at
// least 1 across), keyframed values taken at the layer's time. Without a
// generator the bounds are the frame's.
TEST_F(EffectPipelineTest, ALayerWithoutContentIsBoundedByItsGenerator) {
  core::CircleEffect small;
  small.radius.set_base(0.2f);
  core::CircleEffect wide;
  wide.radius.set_base(-30.0f);
  core::RectEffect rect;
  rect.width.set_base(100.0f);
  rect.height.set_base(50.0f);
  rect.stroke_width.set_base(4.0f);
  core::RectEffect animated;
  animated.width.add_keyframe(0.0f, 0.0);
  animated.width.add_keyframe(20.0f, 1.0);
  animated.height.set_base(0.25f);
  animated.stroke_width.set_base(-8.0f);
  struct Case {
    std::vector<core::Effect> effects;
    double time;
    Bounds bounds;
  };
  const Case cases[] = {
      {{core::Effect(small)}, 0.0, {-0.5f, -0.5f, 0.5f, 0.5f}},
      {{core::Effect(wide), core::Effect(rect)}, 0.0, {-30.0f, -30.0f, 30.0f, 30.0f}},
      {{core::Effect(rect), core::Effect(small)}, 0.0, {-52.0f, -27.0f, 52.0f, 27.0f}},
      {{core::Effect(animated)}, 0.5, {-5.0f, -0.5f, 5.0f, 0.5f}},
      {{core::Effect(core::BlurEffect{})}, 0.0, {-2.0f, -1.0f, 2.0f, 1.0f}},
      {{}, 0.0, {-2.0f, -1.0f, 2.0f, 1.0f}},
  };
  std::uint64_t version = 100;
  for (const Case& c : cases) {
    const core::EntityId bare = composition.create_entity("Generated");
    core::ComponentStack stack;
    stack.emplace_back(core::TransformEffect{});
    for (const core::Effect& e : c.effects) stack.emplace_back(e);
    composition.set_component_stack(bare, std::move(stack));
    ASSERT_FALSE(composition.get_content_raw(bare));
    renderer->generate_render_data_on_demand(composition, bare, ++version, c.time);
    const RenderData* data = renderer->layer_render_data.peek({bare, version});
    ASSERT_NE(data, nullptr) << version;
    EXPECT_EQ(data->aabb, c.bounds) << version;
    EXPECT_TRUE(data->vertices.empty());
  }
}

TEST_F(EffectPipelineTest, HandlersLearnTheirInstanceKeyAndWhereTheLayerStands) {
  // Two effects of one type are keyed Transform[0] and Transform[1].
  core::TransformEffect t;
  t.position = core::Vec3Property(core::Vec3{0, 1, 0});
  effects.push_back(core::Effect(std::move(t)));
  std::vector<std::string> keys;
  std::vector<std::optional<std::array<float, 2>>> positions;
  EffectPass recorder;
  recorder.apply = [&](const EffectContext& ctx, const core::Effect&) -> std::optional<gpu::Texture> {
    keys.push_back(ctx.instance_key);
    positions.push_back(ctx.layer_position);
    EXPECT_EQ(ctx.layer, layer);
    EXPECT_EQ(ctx.input_bounds, (std::array<float, 4>{-2, -1, 2, 1}));
    EXPECT_NE(ctx.texture_provider, nullptr);
    return std::nullopt;
  };
  const EffectPassLookup lookup = [&](std::string_view) -> const EffectPass* { return &recorder; };
  ApplyEffectsRequest request;
  request.layer = layer;
  request.effects = effects;
  request.input = {input, view_of(input), {-2, -1, 2, 1}};
  request.layer_position = std::array<float, 2>{3, 4};
  auto e = encoder();
  ASSERT_TRUE(apply_effects(*renderer, composition, e, request, lookup));
  submit(e);
  EXPECT_EQ(keys, (std::vector<std::string>{"Transform[0]", "Transform[1]"}));
  for (const auto& p : positions) EXPECT_EQ(p, (std::array<float, 2>{3, 4}));
}

TEST_F(EffectPipelineTest, LayersReadingEachOtherStopAtTheRecursionGuard) {
  // Each layer's effect reads the other layer through the provider: the
  // first layer is rendered on demand once more, then the guard refuses.
  core::SolidContent solid;
  const auto other = composition.create_entity("Other");
  composition.set_content(other, core::Content(solid));
  composition.set_content(layer, core::Content(solid));
  core::TransformEffect t;
  t.position = core::Vec3Property(core::Vec3{1, 0, 0});
  composition.add_effect(other, core::Effect(std::move(t)));
  std::vector<std::pair<core::EntityId, bool>> reads;  // (reader, got a picture)
  std::size_t self_reads = 0;
  EffectPass reader;
  reader.apply = [&](const EffectContext& ctx, const core::Effect&) -> std::optional<gpu::Texture> {
    if ((*ctx.texture_provider)(ctx.layer, ctx.time)) ++self_reads;
    const auto partner = ctx.layer == layer ? other : layer;
    reads.emplace_back(ctx.layer, (*ctx.texture_provider)(partner, ctx.time).has_value());
    return std::nullopt;
  };
  const EffectPassLookup lookup = [&](std::string_view) -> const EffectPass* { return &reader; };
  const auto out = run(lookup);
  ASSERT_TRUE(out);
  // layer -> other (on demand) -> layer (on demand) -> other: refused.
  // Reads are recorded innermost first.
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0], std::make_pair(layer, false));
  EXPECT_EQ(reads[1], std::make_pair(other, true));
  EXPECT_EQ(reads[2], std::make_pair(layer, true));
  EXPECT_EQ(self_reads, 0u);
  EXPECT_TRUE(renderer->recursive_render_stack.empty());
  EXPECT_EQ(renderer->layer_reference_pairs,
            (std::set<std::pair<core::EntityId, core::EntityId>>{{layer, other}, {other, layer}}));
}

}  // namespace
}  // namespace quorble::render::testing
