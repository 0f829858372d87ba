// Edges of a luma step: Sobel strength tinted by the edge colour, flat
// regions black (white when inverted), alpha kept.
#include <gtest/gtest.h>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"
#include "render/effects/find_edges.h"
#include "render_fixture.h"

namespace quorble::render {
namespace {

class FindEdgesPassTest : public testing::RendererTest {
 protected:
  // 16 x 16 opaque: the left half black, the right half white.
  RgbaImage run(const core::FindEdgesEffect& effect) {
    std::vector<std::uint8_t> px(16 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        std::uint8_t* p = &px[(y * 16 + x) * 4];
        p[0] = p[1] = p[2] = x < 8 ? 0 : 255;
        p[3] = 255;
      }
    const auto input = texture_of(16, 16, px);
    FindEdgesHandler handler;
    handler.init(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
    auto e = encoder();
    const auto out = handler.apply(effect_context(e, view_of(input), 16, 16), core::Effect(effect));
    EXPECT_TRUE(out.has_value());
    submit(e);
    return out ? read(*out) : RgbaImage{};
  }
};

TEST_F(FindEdgesPassTest, StepBecomesATintedLineAndInvertFlipsFlatRegions) {
  core::FindEdgesEffect red;
  red.edge_color.set_base(core::ColorValue::make_solid({1, 0, 0, 1}));
  const auto tinted = run(red);
  EXPECT_TRUE(testing::near(testing::pixel_at(tinted, 8, 8), {255, 0, 0, 255}, 1));
  EXPECT_TRUE(testing::near(testing::pixel_at(tinted, 3, 8), {0, 0, 0, 255}, 1));
  core::FindEdgesEffect inverted;
  inverted.invert.set_base(1.0f);
  const auto flipped = run(inverted);
  EXPECT_TRUE(testing::near(testing::pixel_at(flipped, 3, 8), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(testing::near(testing::pixel_at(flipped, 8, 8), {0, 0, 0, 255}, 1));
  core::FindEdgesEffect half;
  half.blend_with_original.set_base(50.0f);
  const auto mixed = run(half);
  EXPECT_TRUE(testing::near(testing::pixel_at(mixed, 13, 8), {128, 128, 128, 255}, 1));
}

}  // namespace
}  // namespace quorble::render
