// The transform effect's GPU pass and its bounds operations.
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "render/effects/transform.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

core::Effect transform_with(core::Vec3 position, core::Vec3 scale = {1, 1, 1}, float rotation_z = 0,
                            float opacity = 1.0f) {
  core::TransformEffect t;
  t.position = core::Vec3Property(position);
  t.scale = core::Vec3Property(scale);
  t.rotation = core::Vec3Property(core::Vec3{0, 0, rotation_z});
  t.opacity = core::Property<float>(opacity);
  return core::Effect(std::move(t));
}

class TransformPassTest : public RendererTest {
 protected:
  // A 4 x 4 image with one opaque white texel at (1, 1), drawn through the
  // transform; the logical region is the image's own size.
  RgbaImage run(const core::Effect& effect) {
    std::vector<std::uint8_t> px(64, 0);
    px[(1 * 4 + 1) * 4 + 0] = px[(1 * 4 + 1) * 4 + 1] = px[(1 * 4 + 1) * 4 + 2] = 255;
    px[(1 * 4 + 1) * 4 + 3] = 255;
    const auto input = texture_of(4, 4, px);
    auto e = encoder();
    const EffectContext ctx = effect_context(e, view_of(input), 4, 4);
    auto out = handler.apply(ctx, effect);
    EXPECT_TRUE(out.has_value());
    submit(e);
    return out ? read(*out) : RgbaImage{};
  }

  void SetUp() override {
    RendererTest::SetUp();
    ASSERT_TRUE(handler.init(context->device, gpu::TextureFormat::Rgba8Unorm));
  }

  TransformHandler handler;
};

int lit_count(const RgbaImage& image) {
  int n = 0;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) n += image.pixels[i] > 0;
  return n;
}

TEST_F(TransformPassTest, DefaultTransformKeepsTheImage) {
  const auto image = run(transform_with({0, 0, 0}));
  EXPECT_TRUE(near(pixel_at(image, 1, 1), {255, 255, 255, 255}, 0));
  EXPECT_EQ(lit_count(image), 1);
}

TEST_F(TransformPassTest, PositionShiftsRightAndOpacityScalesAlpha) {
  const auto image = run(transform_with({2, 0, 0}, {1, 1, 1}, 0, 0.5f));
  EXPECT_TRUE(near(pixel_at(image, 3, 1), {255, 255, 255, 128}, 1));
  EXPECT_EQ(lit_count(image), 1);
}

TEST_F(TransformPassTest, ZeroScaleDrawsNothing) {
  const auto image = run(transform_with({0, 0, 0}, {0, 1, 1}));
  EXPECT_EQ(image.pixels.size(), 64u);
  EXPECT_EQ(lit_count(image), 0);
}

TEST_F(TransformPassTest, RotationTurnsAboutTheCentreOfTheRegion) {
  // The texel at (1, 1) lies half a texel up-left of the centre (2, 2); a
  // quarter turn carries it to the texel beside the centre, not off the
  // image as a turn about the corner would.
  const auto image = run(transform_with({0, 0, 0}, {1, 1, 1}, 90));
  EXPECT_TRUE(near(pixel_at(image, 2, 1), {255, 255, 255, 255}, 1));
  EXPECT_EQ(lit_count(image), 1);
}

TEST_F(TransformPassTest, AnotherEffectKindOrAHandlerNotInitialisedDrawsNothing) {
  EffectContext ctx;
  EXPECT_FALSE(handler.apply(ctx, core::Effect(core::BlendEffect{})).has_value());
  const auto input = texture_of(1, 1, {255, 255, 255, 255});
  auto e = encoder();
  ctx = effect_context(e, view_of(input), 1, 1);
  EXPECT_FALSE(TransformHandler{}.apply(ctx, transform_with({0, 0, 0})).has_value());
  submit(e);
}

TEST(TransformPassBounds, AllocationAndPadding) {
  TransformHandler handler;
  const std::array<float, 4> box{0, 0, 100, 100};
  EXPECT_EQ(handler.allocation_output_aabb(transform_with({0, 0, 0}), box, 0.0), box);
  EXPECT_EQ(handler.allocation_output_aabb(transform_with({5, 0, 0}), box, 0.0),
            (std::array<float, 4>{0, 0, 107, 100}));
  EXPECT_EQ(handler.required_padding_for_aabb(transform_with({0, 0, 0}, {0.5f, 0.5f, 1}), box, 0.0), 0.0f);
  EXPECT_EQ(handler.required_padding_for_aabb(transform_with({10, 0, 0}), box, 0.0), 12.0f);
  const core::Effect other(core::BlendEffect{});
  EXPECT_EQ(handler.allocation_output_aabb(other, box, 0.0), box);
  EXPECT_EQ(handler.visual_output_aabb(other, box, 0.0), box);
  EXPECT_EQ(handler.required_padding_for_aabb(other, box, 0.0), 0.0f);
}

TEST(TransformPassBounds, UniformsRefuseASingularMatrix) {
  const core::Effect singular = transform_with({0, 0, 0}, {0, 0, 1});
  EXPECT_FALSE(TransformHandler::uniforms_for(*singular.get_if<core::TransformEffect>(), 0.0, 4, 4).has_value());
  const core::Effect shifted = transform_with({3, 0, 0});
  const auto u = TransformHandler::uniforms_for(*shifted.get_if<core::TransformEffect>(), 0.0, 8, 2);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->matrix[12], -3.0f);  // inverse translation
  EXPECT_EQ(u->tex_width, 8.0f);
  EXPECT_EQ(u->tex_height, 2.0f);
}

}  // namespace
}  // namespace quorble::render::testing
