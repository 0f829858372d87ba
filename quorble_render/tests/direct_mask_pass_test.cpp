// The direct mask's GPU pass on lavapipe: the layer's pixels scaled by the
// mask, read back.
#include <array>
#include <cstdlib>

#include "core/components/effect/impls/transition.h"
#include "gpu_fixture.h"
#include "render/effects/direct_mask.h"

namespace quorble::render::gpu::testing {
namespace {

using core::DirectMaskEffect;
using core::Path;
using core::PathItem;
using core::PathSegment;
using core::PathStack;

constexpr std::uint32_t kSize = 32;
constexpr std::array<std::uint8_t, 4> kLayerColour{200, 100, 50, 255};

// The renderer's full-target quad: clip position, then texture coordinate,
// 32 bytes a vertex; texture row 0 at the top.
constexpr float kQuad[6][8] = {
    {-1, 1, 0, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 0, 0},  {-1, -1, 0, 1, 0, 1, 0, 0},
    {-1, -1, 0, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0, 0, 0}, {1, -1, 0, 1, 1, 1, 0, 0},
};

Path left_half() {
  Path p;
  p.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({50, 0}),
                PathSegment::line_to({50, 100}), PathSegment::line_to({0, 100}),
                PathSegment::close()};
  return p;
}

DirectMaskEffect mask_of(Path path, float strength = 1.0f, bool inverted = false) {
  DirectMaskEffect m;
  PathItem item;
  item.name = "Path 1";
  item.path = std::move(path);
  m.paths.set_base(PathStack{{item}});
  m.strength.set_base(strength);
  m.inverted.set_base(inverted);
  return m;
}

class DirectMaskPassTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    layer = make_texture(kSize, kSize, TextureFormat::Rgba8Unorm,
                         TextureUsage::TextureBinding | TextureUsage::CopyDst);
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) pixels.insert(pixels.end(), kLayerColour.begin(), kLayerColour.end());
    ASSERT_TRUE(queue.write_texture({layer, 0, {}}, bytes_of(pixels), {0, 4 * kSize, kSize}, {kSize, kSize, 1}));
    auto quad_buffer = device.create_buffer_init(
        {"Quad", bytes_of(kQuad, sizeof(kQuad)), BufferUsage::Vertex});
    ASSERT_TRUE(quad_buffer);
    quad = *quad_buffer;
    auto s = device.create_sampler();
    ASSERT_TRUE(s);
    sampler = *s;
    ASSERT_TRUE(handler.init(device, TextureFormat::Rgba8Unorm));
  }

  // Runs the pass; empty when it answered nothing.
  std::vector<std::uint8_t> run(const DirectMaskEffect& effect, bool with_quad = true,
                                const DirectMaskHandler* use = nullptr) {
    return run_effect(core::Effect(effect), with_quad, use);
  }

  std::vector<std::uint8_t> run_effect(const core::Effect& effect, bool with_quad = true,
                                       const DirectMaskHandler* use = nullptr) {
    auto encoder = device.create_command_encoder("Direct Mask Test");
    EXPECT_TRUE(encoder);
    EffectContext ctx;
    ctx.device = &device;
    ctx.queue = &queue;
    ctx.encoder = &*encoder;
    ctx.pool = &pool;
    ctx.input = view_of(layer);
    ctx.sampler = sampler;
    ctx.logical_width = ctx.output_width = kSize;
    ctx.logical_height = ctx.output_height = kSize;
    ctx.layer_bounds = {0.0f, 0.0f, 100.0f, 100.0f};
    if (with_quad) ctx.quad_vertices = &quad;
    auto out = (use ? use : &handler)->apply(ctx, effect);
    auto cb = encoder->finish();
    EXPECT_TRUE(cb) << cb.error().message;
    EXPECT_TRUE(queue.submit(*cb));
    if (!out) return {};
    EXPECT_EQ(out->width(), kSize);
    return read_texture(*out);
  }

  std::array<int, 4> px(const std::vector<std::uint8_t>& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * kSize + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }

  void expect_scaled(const std::vector<std::uint8_t>& p, std::uint32_t x, float factor) {
    for (std::uint32_t y : {0u, kSize / 2, kSize - 1}) {
      const auto got = px(p, x, y);
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(got[c], kLayerColour[c] * factor, 1.01) << "x " << x << " y " << y << " channel " << c;
      }
    }
  }

  ResourcePool pool;
  Texture layer;
  Buffer quad;
  Sampler sampler;
  DirectMaskHandler handler;
};

TEST_F(DirectMaskPassTest, LeftHalfKeepsItsPixelsRightHalfBecomesTransparent) {
  const auto p = run(mask_of(left_half()));
  ASSERT_EQ(p.size(), std::size_t{kSize} * kSize * 4);
  expect_scaled(p, 0, 1.0f);
  expect_scaled(p, kSize / 2 - 1, 1.0f);
  expect_scaled(p, kSize / 2, 0.0f);
  expect_scaled(p, kSize - 1, 0.0f);
}

TEST_F(DirectMaskPassTest, InvertedSwapsTheHalves) {
  const auto p = run(mask_of(left_half(), 1.0f, true));
  ASSERT_FALSE(p.empty());
  expect_scaled(p, 0, 0.0f);
  expect_scaled(p, kSize - 1, 1.0f);
}

TEST_F(DirectMaskPassTest, StrengthBlendsTowardTheMaskAndIsClamped) {
  struct Case {
    float strength;
    float uncovered;
  };
  for (const Case c : {Case{0.5f, 0.5f}, Case{0.0f, 1.0f}, Case{-2.0f, 1.0f}, Case{3.0f, 0.0f}}) {
    const auto p = run(mask_of(left_half(), c.strength));
    ASSERT_FALSE(p.empty());
    SCOPED_TRACE(c.strength);
    expect_scaled(p, 0, 1.0f);
    expect_scaled(p, kSize - 1, c.uncovered);
  }
}

TEST_F(DirectMaskPassTest, NothingToDrawAnswersNothing) {
  // No item, a disabled item, an item without segments: the layer passes on.
  EXPECT_TRUE(run(DirectMaskEffect{}).empty());
  DirectMaskEffect disabled = mask_of(left_half());
  PathStack stack = disabled.paths.base();
  stack.items[0].enabled = false;
  stack.items.push_back(PathItem{});
  disabled.paths.set_base(stack);
  EXPECT_TRUE(run(disabled).empty());
  // Without the renderer's quad, even with a valid mask.
  EXPECT_TRUE(run(mask_of(left_half()), false).empty());
  // Before init.
  const DirectMaskHandler empty;
  EXPECT_FALSE(empty.ready());
  EXPECT_TRUE(run(mask_of(left_half()), true, &empty).empty());
  // Another effect kind.
  EXPECT_TRUE(run_effect(core::Effect::create_default(core::EffectKind::Blend)).empty());
}

TEST_F(DirectMaskPassTest, KeyframedPathsAreReadAtTheFrameTime) {
  // The handler reads the evaluated copy's keyframes at the context's time
  // (0): the first keyframe, the left half.
  DirectMaskEffect m = mask_of(left_half());
  const PathStack half = m.paths.base();
  m.paths.set_base(PathStack{});
  ASSERT_TRUE(m.paths.set_keyframes(
      {{.time = 0.0, .value = half, .interpolation = core::InterpolationType::Hold},
       {.time = 1.0, .value = PathStack{}, .interpolation = core::InterpolationType::Hold}}));
  const auto p = run(m);
  ASSERT_FALSE(p.empty());
  expect_scaled(p, 0, 1.0f);
  expect_scaled(p, kSize - 1, 0.0f);
}

}  // namespace
}  // namespace quorble::render::gpu::testing
