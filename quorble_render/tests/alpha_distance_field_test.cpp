// The nearest outline pixel of an alpha matte, by jump flooding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/effects/alpha_distance_field.h"
#include "render_fixture.h"

namespace quorble::render {
namespace {

TEST(RefinedJumpSequenceTest, HalvesFromTheLargestPowerOfTwoAndEndsWithAnExtraStepOfOne) {
  using Steps = std::vector<std::uint32_t>;
  const std::vector<std::pair<std::uint32_t, Steps>> cases = {
      {0, {}},
      {1, {1, 1}},
      {2, {2, 1, 1}},
      {3, {2, 1, 1}},
      {7, {4, 2, 1, 1}},
      {8, {8, 4, 2, 1, 1}},
      {100, {64, 32, 16, 8, 4, 2, 1, 1}},
  };
  for (const auto& [n, steps] : cases) EXPECT_EQ(refined_jump_sequence(n), steps) << n;
  const Steps from_top = refined_jump_sequence(0x80000000u);
  EXPECT_EQ(from_top.front(), 0x80000000u);
  EXPECT_EQ(from_top.size(), 33u);
}

class AlphaDistanceFieldTest : public testing::RendererTest {
 protected:
  // The decoded coordinate of a texel; (-1, -1) when empty.
  static std::pair<int, int> decoded(const std::array<std::uint8_t, 4>& t) {
    const int x = t[0] * 256 + t[1], y = t[2] * 256 + t[3];
    if (x == 0 || y == 0) return {-1, -1};
    return {x - 1, y - 1};
  }

  // The map of a w x h input whose only inside pixel (alpha 128) is at
  // (sx, sy).
  RgbaImage map_of_lone_pixel(std::uint32_t w, std::uint32_t h, std::uint32_t sx,
                              std::uint32_t sy, float radius, std::uint8_t alpha = 128) {
    std::vector<std::uint8_t> px(w * h * 4, 0);
    px[(sy * w + sx) * 4 + 3] = alpha;
    const auto input = texture_of(w, h, px);
    AlphaDistanceField field;
    field.init(context->device);
    auto e = encoder();
    const auto map = field.generate(effect_context(e, view_of(input), w, h), radius);
    EXPECT_TRUE(map.has_value());
    submit(e);
    return map ? read(*map) : RgbaImage{};
  }
};

TEST_F(AlphaDistanceFieldTest, EveryPixelWithinReachFindsTheLoneSeed) {
  // Steps 4, 2, 1, 1 reach 8 pixels in each direction.
  const RgbaImage map = map_of_lone_pixel(24, 24, 3, 5, 5.0f);
  ASSERT_EQ(map.width, 24u);
  for (std::uint32_t y = 0; y < 24; ++y)
    for (std::uint32_t x = 0; x < 24; ++x) {
      const bool reached = x <= 3 + 8 && y <= 5 + 8;
      const auto want = reached ? std::pair{3, 5} : std::pair{-1, -1};
      ASSERT_EQ(decoded(map.pixel(x, y)), want) << x << "," << y;
    }
}

TEST_F(AlphaDistanceFieldTest, AlphaBelowOneHalfIsOutside) {
  const RgbaImage map = map_of_lone_pixel(8, 8, 2, 2, 4.0f, 127);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) ASSERT_EQ(decoded(map.pixel(x, y)), std::pair(-1, -1));
}

TEST_F(AlphaDistanceFieldTest, AnyRadiusReachesAcrossTheWholeTexture) {
  // An unbounded radius is held to the texture's size instead of turning
  // into an endless (or, wrapped, a uselessly short) list of passes.
  for (const float radius : {1.0e30f, std::numeric_limits<float>::infinity()}) {
    const RgbaImage map = map_of_lone_pixel(40, 12, 0, 0, radius);
    EXPECT_EQ(decoded(map.pixel(39, 11)), std::pair(0, 0)) << radius;
  }
}

TEST_F(AlphaDistanceFieldTest, OneSeedPassThenOnePassPerJumpStep) {
  AlphaDistanceField field;
  field.init(context->device);
  const auto input = texture_of(128, 4, std::vector<std::uint8_t>(128 * 4 * 4, 255));
  // Radius 1 and below: [1, 1]; 5: [4, 2, 1, 1]; 100: eight steps from 64.
  for (const auto& [radius, passes] : {std::pair{0.0f, 3u}, std::pair{4.2f, 5u}, std::pair{100.0f, 9u}}) {
    FrameCounters counters;
    auto e = encoder();
    EffectContext ctx = effect_context(e, view_of(input), 128, 4);
    ctx.stats = &counters;
    const auto map = field.generate(ctx, radius);
    submit(e);
    ASSERT_TRUE(map.has_value()) << radius;
    EXPECT_EQ(counters.render_passes, passes) << radius;
    EXPECT_EQ(counters.draw_calls, passes) << radius;
    EXPECT_EQ(counters.buffer_write_bytes, 16u * passes) << radius;
  }
}

TEST_F(AlphaDistanceFieldTest, SidesBeyondThePackingAreRefused) {
  AlphaDistanceField field;
  field.init(context->device);
  const auto input = texture_of(1, 1, {0, 0, 0, 255});
  auto e = encoder();
  EffectContext ctx = effect_context(e, view_of(input), 65536, 1);
  EXPECT_FALSE(field.generate(ctx, 1.0f).has_value());
  AlphaDistanceField uninitialised;
  EXPECT_FALSE(uninitialised.generate(effect_context(e, view_of(input), 1, 1), 1.0f));
  submit(e);
}

}  // namespace
}  // namespace quorble::render
