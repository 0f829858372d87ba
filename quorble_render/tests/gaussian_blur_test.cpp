// The Gaussian blur's pass decomposition and resolution choice, and what a
// blur does to pixels on the GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "render/effects/blur.h"
#include "render/effects/gaussian_blur.h"
#include "render_fixture.h"

namespace quorble::render {
namespace {

TEST(GaussianBlurPlan, RadiiSplitIntoPassesWhoseVariancesAddUp) {
  struct Case {
    float radius;
    std::vector<float> passes;
  };
  const float rest300 = std::sqrt(90000.0f - 12 * 3969.0f);
  std::vector<float> twelve(12, 63.0f);
  twelve.push_back(rest300);
  for (const auto& c : {Case{0, {0}}, Case{-3, {0}}, Case{63, {63}}, Case{63.001f, {63.001f}},
                        Case{64, {63, std::sqrt(127.0f)}}, Case{300, twelve},
                        Case{std::nanf(""), {63}}}) {
    const auto got = decompose_gaussian_blur_radius(c.radius);
    ASSERT_EQ(got.size(), c.passes.size()) << c.radius;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.passes[i], 1e-3) << c.radius;
  }
  // Unbounded radii stay at thirteen passes.
  EXPECT_EQ(decompose_gaussian_blur_radius(INFINITY).size(), 13u);
}

TEST(GaussianBlurPlan, LargeRadiiBlurAtReducedResolution) {
  struct Case {
    float radius;
    std::uint32_t shift;
    float reduced;
  };
  for (const auto& c : {Case{24, 0, 24}, Case{24.5f, 1, 12.25f}, Case{64, 1, 32},
                        Case{64.5f, 2, 16.125f}, Case{160, 2, 40}, Case{161, 3, 20.125f}}) {
    const auto level = gaussian_blur_level(c.radius);
    EXPECT_EQ(level.shift, c.shift) << c.radius;
    EXPECT_FLOAT_EQ(level.radius, c.reduced) << c.radius;
  }
  EXPECT_EQ(gaussian_blur_level(std::nanf("")).shift, 3u);
  EXPECT_EQ(gaussian_blur_level(100, false).shift, 0u);
}

class BlurPassTest : public testing::RendererTest {
 protected:
  // A w x h image, transparent but for an opaque white square in the middle,
  // blurred by the "Blur" handler at `radius` texels.
  RgbaImage blur(std::uint32_t w, std::uint32_t h, float radius) {
    std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, 0);
    for (std::uint32_t y = h / 2 - 4; y < h / 2 + 4; ++y)
      for (std::uint32_t x = w / 2 - 4; x < w / 2 + 4; ++x)
        for (int ch = 0; ch < 4; ++ch) pixels[(std::size_t{y} * w + x) * 4 + ch] = 255;
    const auto input = texture_of(w, h, pixels);
    BlurHandler handler;
    handler.init(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
    auto e = encoder();
    const EffectContext ctx = effect_context(e, view_of(input), w, h);
    core::BlurEffect b;
    b.radius.set_base(radius);
    const auto out = handler.apply(ctx, core::Effect(b));
    EXPECT_TRUE(out.has_value());
    submit(e);
    return out ? read(*out) : RgbaImage{};
  }
};

TEST_F(BlurPassTest, SpreadsAndKeepsTheTotal) {
  // The kernel stays clear of the edges, where renormalising would keep
  // mass inside the image.
  for (float radius : {8.0f, 40.0f}) {
    const auto image = blur(128, 128, radius);
    ASSERT_EQ(image.width, 128u);
    double total = 0;
    for (std::uint32_t y = 0; y < 128; ++y)
      for (std::uint32_t x = 0; x < 128; ++x) total += image.pixel(x, y)[3];
    // 64 opaque texels before; rounding of the many faint texels costs a
    // little, more at reduced resolution.
    EXPECT_NEAR(total / 255.0, 64.0, radius > 24 ? 10.0 : 4.0) << radius;
    EXPECT_LT(image.pixel(64, 64)[3], 128) << radius;
    EXPECT_GT(image.pixel(64 + 8, 64)[3], 0) << radius;
  }
}

TEST_F(BlurPassTest, RadiusZeroCopiesThrough) {
  const auto image = blur(32, 32, 0.0f);
  EXPECT_EQ(image.pixel(16, 16)[3], 255);
  EXPECT_EQ(image.pixel(4, 4)[3], 0);
}

// One pass of the blur computed on the CPU: taps at whole texels along one
// axis, weights exp(-d^2 / 2 sigma^2) with sigma = radius / 2, renormalised
// over the taps inside the image, the result stored as 8-bit.
std::vector<std::uint8_t> cpu_blur_pass(const std::vector<std::uint8_t>& in, int w, int h,
                                        float radius, bool vertical) {
  std::vector<std::uint8_t> out(in.size());
  const int half = std::min(63, int(std::ceil(radius)));
  const double sigma = radius / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        double sum = 0, total = 0;
        for (int i = -half; i <= half; ++i) {
          const int sx = vertical ? x : x + i, sy = vertical ? y + i : y;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          const double wt = std::exp(-double(i) * i / (2 * sigma * sigma));
          sum += wt * in[(std::size_t(sy) * w + sx) * 4 + ch] / 255.0;
          total += wt;
        }
        out[(std::size_t(y) * w + x) * 4 + ch] = std::uint8_t(std::lround(sum / total * 255.0));
      }
  return out;
}

// Against the CPU passes on noisy images whose sides differ, so a swapped
// axis, a lost or doubled tap, or weights renormalised wrongly at the edges
// all show. Both forms of a pass pair run: the compute passes (8-bit
// working textures) and, with those dropped, the fragment passes. The
// larger image has pixels whose whole kernel lies inside (the loops without
// bounds tests) and widths that end in part of a compute run; the largest
// radius chains two pass pairs.
TEST_F(BlurPassTest, MatchesTheKernelComputedOnTheCpu) {
  struct Size {
    int w, h;
  };
  GaussianBlurShaders both;
  ASSERT_TRUE(both.init(context->device, gpu::TextureFormat::Rgba8Unorm, "Test"));
  ASSERT_TRUE(both.horizontal_compute && both.vertical_compute);
  GaussianBlurShaders fragment = both;
  fragment.horizontal_compute = {};
  fragment.vertical_compute = {};
  std::mt19937 rng(5);
  for (const Size size : {Size{53, 31}, Size{141, 75}}) {
    std::vector<std::uint8_t> pixels(std::size_t(size.w) * size.h * 4);
    for (auto& p : pixels) p = std::uint8_t(rng() & 0xff);
    const auto input = texture_of(size.w, size.h, pixels);
    for (const auto* shaders : {&both, &fragment}) {
      const char* form = shaders == &both ? "compute" : "fragment";
      // 70 takes two pass pairs (63 and the rest).
      for (float radius : {0.1f, 1.0f, 3.5f, 20.0f, 40.0f, 63.0f, 70.0f}) {
        auto e = encoder();
        const EffectContext ctx = effect_context(e, view_of(input), size.w, size.h);
        auto out = apply_separable_gaussian_blur_at_size(ctx, *shaders, view_of(input), size.w,
                                                         size.h, "Test", radius);
        ASSERT_TRUE(out.has_value()) << radius;
        submit(e);
        const RgbaImage got = read(*out);
        renderer->pool.return_texture(std::move(*out));
        auto want = pixels;
        for (float pass : decompose_gaussian_blur_radius(radius))
          want = cpu_blur_pass(cpu_blur_pass(want, size.w, size.h, pass, false), size.w, size.h,
                               pass, true);
        int worst = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
          worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want[i])));
        EXPECT_LE(worst, 1) << form << " " << size.w << "x" << size.h << " radius " << radius;
      }
    }
  }
}

// A pass pair that cannot be recorded (here: the encoder already has a pass
// open) fails the blur, and every texture it took goes back to the pool:
// the output and, for the fragment passes, the " Temp" texture (the compute
// passes' temporary is a buffer).
TEST_F(BlurPassTest, AFailedPassPairReturnsItsTexturesToThePool) {
  GaussianBlurShaders both;
  ASSERT_TRUE(both.init(context->device, gpu::TextureFormat::Rgba8Unorm, "Test"));
  GaussianBlurShaders fragment = both;
  fragment.horizontal_compute = {};
  fragment.vertical_compute = {};
  const auto input = texture_of(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 200));
  struct Case {
    const GaussianBlurShaders* shaders;
    std::size_t textures_taken;
  };
  for (const Case c : {Case{&both, 1}, Case{&fragment, 2}}) {
    renderer->pool.clear();
    auto e = encoder();
    auto open = e.begin_compute_pass("Open");
    ASSERT_TRUE(open);
    const EffectContext ctx = effect_context(e, view_of(input), 16, 16);
    EXPECT_FALSE(apply_separable_gaussian_blur_at_size(ctx, *c.shaders, view_of(input), 16, 16,
                                                       "Test", 5.0f));
    EXPECT_EQ(renderer->pool.idle_texture_count() + renderer->pool.pending_texture_count(),
              c.textures_taken);
  }
}

// One pass pair in the format asked for, at the radius given: 70 texels is
// one kernel of the shader's full reach, where the other entries would
// chain a second pair or blur at reduced resolution (either of which moves
// texels by far more than the tolerance).
TEST_F(BlurPassTest, AGivenFormatBlursInOnePassPairAtTheRadiusGiven) {
  const int w = 150, h = 40;
  const float radius = 70.0f;
  std::mt19937 rng(9);
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
  for (auto& p : pixels) p = std::uint8_t(rng() & 0xff);
  const auto input = texture_of(w, h, pixels);
  const auto want = cpu_blur_pass(cpu_blur_pass(pixels, w, h, radius, false), w, h, radius, true);
  struct Case {
    gpu::TextureFormat format;
    int tolerance;  // BGRA targets come back through one more conversion
  };
  for (const Case c :
       {Case{gpu::TextureFormat::Rgba8Unorm, 1}, Case{gpu::TextureFormat::Bgra8Unorm, 3}}) {
    GaussianBlurShaders shaders;
    ASSERT_TRUE(shaders.init(context->device, c.format, "Test"));
    auto e = encoder();
    const EffectContext ctx = effect_context(e, view_of(input), w, h);
    auto out = apply_separable_gaussian_blur_with_format(ctx, shaders, view_of(input), c.format,
                                                         "Test", radius);
    ASSERT_TRUE(out.has_value());
    submit(e);
    EXPECT_EQ(out->format(), c.format);
    ASSERT_EQ(out->width(), std::uint32_t(w));
    ASSERT_EQ(out->height(), std::uint32_t(h));
    const RgbaImage got = read(*out);
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
      worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want[i])));
    EXPECT_LE(worst, c.tolerance) << int(c.format);
  }
}

TEST(BlurHandlerBounds, GrowByThreeRadiiUnlessInsideOnly) {
  BlurHandler handler;
  core::BlurEffect b;
  b.radius.set_base(10.0f);
  const Bounds box{0, 0, 100, 100};
  EXPECT_EQ(handler.allocation_output_aabb(core::Effect(b), nullptr, {}, box, 0),
            (Bounds{-30, -30, 130, 130}));
  b.inside_only.set_base(true);
  EXPECT_EQ(handler.allocation_output_aabb(core::Effect(b), nullptr, {}, box, 0), box);
}

}  // namespace
}  // namespace quorble::render
