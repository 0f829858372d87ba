// The radial blur's sample count is bounded, one sample copies the input,
// and a zoom blur smears an edge along the rays from the centre.
#include <gtest/gtest.h>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "render/effects/radial_blur.h"
#include "render_fixture.h"

namespace quorble::render {
namespace {

TEST(RadialBlurUniforms, QualityIsClampedToOneThrough256) {
  for (const auto& [asked, used] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 1}, {1, 1}, {16, 16}, {256, 256}, {257, 256}, {4000000000u, 256}}) {
    core::RadialBlurEffect e;
    e.quality.set_base(asked);
    EXPECT_EQ(RadialBlurHandler::uniforms_for(e, 0.0, 10, 20).quality, used) << asked;
  }
  core::RadialBlurEffect spin;
  spin.blur_type.set_base(core::RadialBlurType::Spin);
  const auto u = RadialBlurHandler::uniforms_for(spin, 0.0, 10, 20);
  EXPECT_EQ(u.blur_type, 1u);
  EXPECT_EQ(u.texture_size[0], 10.0f);
  EXPECT_EQ(u.texture_size[1], 20.0f);
}

class RadialBlurPassTest : public testing::RendererTest {
 protected:
  // 32 x 32: the left half opaque red, the right half transparent.
  RgbaImage run(std::uint32_t quality, float amount) {
    std::vector<std::uint8_t> px(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 16; ++x) {
        px[(y * 32 + x) * 4 + 0] = 255;
        px[(y * 32 + x) * 4 + 3] = 255;
      }
    const auto input = texture_of(32, 32, px);
    RadialBlurHandler handler;
    handler.init(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
    auto e = encoder();
    const EffectContext ctx = effect_context(e, view_of(input), 32, 32);
    core::RadialBlurEffect blur;
    blur.quality.set_base(quality);
    blur.amount.set_base(amount);
    blur.center_x.set_base(-1.0f);  // the left edge: rays run along x
    auto out = handler.apply(ctx, core::Effect(blur));
    EXPECT_TRUE(out.has_value());
    submit(e);
    return out ? read(*out) : RgbaImage{};
  }
};

TEST_F(RadialBlurPassTest, OneSampleCopiesAndMoreSamplesSmearTheEdge) {
  for (std::uint32_t q : {0u, 1u}) {
    const auto copy = run(q, 50.0f);
    EXPECT_EQ(copy.pixel(14, 16)[3], 255) << q;
    EXPECT_EQ(copy.pixel(18, 16)[3], 0) << q;
  }
  const auto smeared = run(32, 50.0f);
  EXPECT_LT(smeared.pixel(14, 16)[3], 255);
  EXPECT_GT(smeared.pixel(18, 16)[3], 0);
}

}  // namespace
}  // namespace quorble::render
