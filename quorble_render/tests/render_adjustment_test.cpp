// Adjustment layers: effects applied to what lies below, inside the area the
// adjustment layer covers, replacing or laid over the target.
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/transform.h"
#include "render/adjustment_layer.h"
#include "render/effects/transform.h"
#include "render/uniforms.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

class AdjustmentTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    ASSERT_TRUE(transform.init(context->device, gpu::TextureFormat::Rgba8Unorm));
    pass.apply = [this](const EffectContext& ctx, const core::Effect& e) { return transform.apply(ctx, e); };
    run = [this](std::string_view name) -> const EffectPass* {
      return name == core::effect_static_data(core::EffectKind::Transform).type_name ? &pass : nullptr;
    };
  }

  // A 4 x 1 composition of red, green, blue, white.
  void fill() {
    start(4, 1);
    fill_composition({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  }

  std::vector<core::Effect> shift_right(float pixels, bool enabled = true) {
    core::TransformEffect t;
    t.position = core::Vec3Property(core::Vec3{pixels, 0, 0});
    core::Effect e(std::move(t));
    e.is_enabled() = core::Property<bool>(enabled);
    std::vector<core::Effect> out;
    out.push_back(std::move(e));
    return out;
  }

  TransformHandler transform;
  EffectPass pass;
  EffectPassLookup run;
};

TEST_F(AdjustmentTest, ReplacesTheCompositionWithTheAdjustedSnapshot) {
  fill();
  const auto layer = composition.create_entity("Adjust");
  const auto effects = shift_right(1);
  AdjustmentApply request;
  request.layer = layer;
  request.effects = effects;
  request.composite_original = false;
  request.replace = true;
  request.source = renderer->resources.composition->texture;
  auto e = encoder();
  ASSERT_TRUE(apply_adjustment_layer(*renderer, composition, e, request, run));
  submit(e);
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 0, 0), {0, 0, 0, 0}, 0));
  EXPECT_TRUE(near(pixel_at(image, 1, 0), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixel_at(image, 3, 0), {0, 0, 255, 255}, 0));
  EXPECT_EQ(renderer->frame_counters.effect_apply_calls, 1u);
  EXPECT_EQ(renderer->render_cache.texture_cache.processed_count(), 1u);
}

TEST_F(AdjustmentTest, AdjustsOnlyTheHalfOfTheFrameItCovers) {
  fill();
  const auto layer = composition.create_entity("Adjust");
  core::Transform moved;
  moved.position_x = 2.0f;  // half the 4-pixel frame to the right
  composition.set_transform(layer, moved);
  const auto effects = shift_right(1);
  AdjustmentApply request{layer, effects, 1.0f, 0.0, false, renderer->resources.composition->texture, true};
  auto e = encoder();
  ASSERT_TRUE(apply_adjustment_layer(*renderer, composition, e, request, run));
  submit(e);
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 0, 0), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixel_at(image, 1, 0), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(pixel_at(image, 2, 0), {0, 255, 0, 255}, 0));  // shifted in from the left
  EXPECT_TRUE(near(pixel_at(image, 3, 0), {0, 0, 255, 255}, 0));
}

TEST_F(AdjustmentTest, OverTheOriginalAtHalfOpacity) {
  fill();
  const auto layer = composition.create_entity("Adjust");
  const auto effects = shift_right(1);
  AdjustmentApply request{layer, effects, 0.5f, 0.0, true, renderer->resources.composition->texture, false};
  auto e = encoder();
  ASSERT_TRUE(apply_adjustment_layer(*renderer, composition, e, request, run));
  submit(e);
  const auto image = read_composition();
  // Green under half of the shifted red: (128, 128, 0, 255).
  EXPECT_TRUE(near(pixel_at(image, 1, 0), {128, 128, 0, 255}, 1));
  EXPECT_TRUE(near(pixel_at(image, 0, 0), {255, 0, 0, 255}, 0));
}

TEST_F(AdjustmentTest, AnEffectWithoutAHandlerIsPassedOverUncounted) {
  fill();
  const auto layer = composition.create_entity("Adjust");
  core::BlurEffect blur;  // the lookup here knows only the transform
  blur.radius.set_base(3.0f);
  std::vector<core::Effect> effects;
  effects.push_back(core::Effect(blur));
  for (auto& e : shift_right(1)) effects.push_back(std::move(e));
  AdjustmentApply request{layer, effects, 1.0f, 0.0, false, renderer->resources.composition->texture, true};
  auto e = encoder();
  ASSERT_TRUE(apply_adjustment_layer(*renderer, composition, e, request, run));
  submit(e);
  EXPECT_EQ(renderer->frame_counters.effect_apply_calls, 1u);
  EXPECT_FALSE(renderer->visual_input_unresolved);
  EXPECT_TRUE(near(pixel_at(read_composition(), 1, 0), {255, 0, 0, 255}, 0));
}

TEST_F(AdjustmentTest, WithoutAnActiveEffectNothingIsDrawn) {
  fill();
  const auto layer = composition.create_entity("Adjust");
  const auto disabled = shift_right(1, false);
  const auto noop = shift_right(0);
  for (const auto* effects : {&disabled, &noop}) {
    AdjustmentApply request{layer, *effects, 1.0f, 0.0, false, renderer->resources.composition->texture, true};
    auto e = encoder();
    EXPECT_FALSE(apply_adjustment_layer(*renderer, composition, e, request, run));
    submit(e);
  }
  EXPECT_EQ(renderer->frame_counters.texture_copies, 0u);
  EXPECT_TRUE(near(pixel_at(read_composition(), 0, 0), {255, 0, 0, 255}, 0));
}

TEST_F(AdjustmentTest, ScopedLayersBatchNormalOnesAndDrawOthersAlone) {
  start(4, 1, 6);
  const auto white = texture_of(1, 1, {255, 255, 255, 255});
  std::vector<LayerCompositeRecord> layers(6);
  for (std::uint32_t i = 0; i < 6; ++i) {
    layers[i].layer = composition.create_entity("L" + std::to_string(i));
    layers[i].slot = i;
    layers[i].texture = view_of(white);
    layers[i].bounds = {-2, -0.5f, 2, 0.5f};
    layers[i].opacity = 0.1f;
  }
  layers[5].blend_mode = 3;  // Screen
  auto e = encoder();
  composite_scoped_layers(*renderer, composition, e, layers);
  submit(e);
  EXPECT_EQ(renderer->frame_counters.normal_batch_flushes, 1u);
  EXPECT_EQ(renderer->frame_counters.render_passes, 2u);
  EXPECT_EQ(renderer->frame_counters.draw_calls, 6u);
}

TEST_F(AdjustmentTest, SameKindEffectsAreEvaluatedUnderTheirOrderAmongTheirKind) {
  fill();
  const auto layer = composition.create_entity("Adjust");
  std::vector<core::Effect> effects;
  for (float px : {1.0f, 2.0f})
    for (auto& e : shift_right(px)) effects.push_back(std::move(e));
  core::BlurEffect blur;
  blur.radius.set_base(3.0f);
  effects.insert(effects.begin() + 1, core::Effect(blur));
  std::vector<std::string> keys;
  EffectPass recording;
  recording.apply = [&](const EffectContext& ctx, const core::Effect&) -> std::optional<gpu::Texture> {
    keys.push_back(ctx.instance_key);
    return std::nullopt;
  };
  const EffectPassLookup every = [&](std::string_view) -> const EffectPass* { return &recording; };
  AdjustmentApply request{layer, effects, 1.0f, 0.0, false, renderer->resources.composition->texture, true};
  auto e = encoder();
  ASSERT_TRUE(apply_adjustment_layer(*renderer, composition, e, request, every));
  submit(e);
  EXPECT_EQ(keys, (std::vector<std::string>{"Transform[0]", "Blur[0]", "Transform[1]"}));
}

// The adjusted picture (blue) replaces the original (red) only where the
// matte lets it: the matte's left pixel is white and opaque, its right one
// black (luminance modes) or transparent (alpha modes).
TEST_F(AdjustmentTest, TrackMatteModesGateTheAdjustedPicture) {
  const Rgba8 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  const struct {
    core::MaskMode mode;
    Rgba8 left, right;
  } cases[] = {{core::MaskMode::Alpha, blue, red},
               {core::MaskMode::Luminance, blue, red},
               {core::MaskMode::InverseAlpha, red, blue},
               {core::MaskMode::InverseLuminance, red, blue}};
  for (const auto& c : cases) {
    start(2, 1);
    const bool luminance = c.mode == core::MaskMode::Luminance || c.mode == core::MaskMode::InverseLuminance;
    const auto matte = texture_of(2, 1, {255, 255, 255, 255, 0, 0, 0, std::uint8_t(luminance ? 255 : 0)});
    const auto adjusted = texture_of(2, 1, {0, 0, 255, 255, 0, 0, 255, 255});
    const auto original = texture_of(2, 1, {255, 0, 0, 255, 255, 0, 0, 255});
    AdjustmentMatte m;
    m.view = view_of(matte);
    m.bounds = {-1, -0.5f, 1, 0.5f};
    m.mask_mode = static_cast<std::uint8_t>(c.mode);
    m.projection = orthographic_frame_projection(2, 1);
    auto e = encoder();
    blend_fullscreen_texture_with_region(*renderer, e, view_of(adjusted), "Adjustment Region", 1.0f, true,
                                         std::nullopt,
                                         OriginalInput{view_of(original), false, m});
    submit(e);
    const auto image = read_composition();
    EXPECT_TRUE(near(pixel_at(image, 0, 0), c.left, 1)) << int(c.mode);
    EXPECT_TRUE(near(pixel_at(image, 1, 0), c.right, 1)) << int(c.mode);
  }
}

TEST(AdjustmentPlane, InverseRefusesSingularAndNonFinitePlanes) {
  const PlaneMatrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(inverse_plane(identity, 1e-8f), identity);
  const PlaneMatrix moved{1, 0, 0, 0, 1, 0, 5, -3, 1};
  const auto inv = inverse_plane(moved, 1e-8f);
  EXPECT_FLOAT_EQ(inv[6], -5.0f);
  EXPECT_FLOAT_EQ(inv[7], 3.0f);
  EXPECT_EQ(inverse_plane({0, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-8f), PlaneMatrix{});
  EXPECT_EQ(inverse_plane({NAN, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-8f), PlaneMatrix{});
}

}  // namespace
}  // namespace quorble::render::testing
