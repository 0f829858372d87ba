// Sharpening pushes a pixel away from its four neighbours' mean and keeps
// its own alpha.
#include <gtest/gtest.h>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "render/effects/sharpen.h"
#include "render_fixture.h"

namespace quorble::render {
namespace {

class SharpenPassTest : public testing::RendererTest {};

TEST_F(SharpenPassTest, BrightDotOnGreyGetsBrighterAndItsNeighboursDarker) {
  // 8 x 8 opaque grey (100) with one brighter texel (140) at (4, 4).
  std::vector<std::uint8_t> px(8 * 8 * 4);
  for (int i = 0; i < 64; ++i) {
    const std::uint8_t v = i == 4 * 8 + 4 ? 140 : 100;
    px[i * 4 + 0] = px[i * 4 + 1] = px[i * 4 + 2] = v;
    px[i * 4 + 3] = 255;
  }
  const auto input = texture_of(8, 8, px);
  SharpenHandler handler;
  handler.init(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
  auto e = encoder();
  FrameCounters counters;
  EffectContext ctx = effect_context(e, view_of(input), 8, 8);
  ctx.stats = &counters;
  core::SharpenEffect sharpen;
  sharpen.amount.set_base(1.0f);
  const auto out = handler.apply(ctx, core::Effect(sharpen));
  ASSERT_TRUE(out.has_value());
  EXPECT_FALSE(handler.apply(ctx, core::Effect(core::BlurEffect{})).has_value());
  submit(e);
  // One pass, one draw and the 24 uniform bytes; the refused kind adds nothing.
  EXPECT_EQ(counters.render_passes, 1u);
  EXPECT_EQ(counters.draw_calls, 1u);
  EXPECT_EQ(counters.buffer_write_calls, 1u);
  EXPECT_EQ(counters.buffer_write_bytes, 24u);
  const auto image = read(*out);
  // 140 + (140 - 100) = 180; a neighbour: 100 + (100 - 110) = 90.
  EXPECT_NEAR(image.pixel(4, 4)[0], 180, 1);
  EXPECT_NEAR(image.pixel(5, 4)[0], 90, 1);
  EXPECT_EQ(image.pixel(4, 4)[3], 255);
  EXPECT_NEAR(image.pixel(1, 1)[0], 100, 1);
}

}  // namespace
}  // namespace quorble::render
