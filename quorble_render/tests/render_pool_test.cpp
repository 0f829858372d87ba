// The scratch pool: keys, budgets, buffer reuse delay, and requests beyond
// the device's texture limit.
#include "render/pool.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

constexpr gpu::TextureUsageFlags kUsage =
    gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;

class PoolTest : public RendererTest {
 protected:
  gpu::Texture take(std::uint32_t w, std::uint32_t h) {
    auto t = pool.get_texture(context->device, w, h, gpu::TextureFormat::Rgba8Unorm, kUsage, 1, "Scratch");
    EXPECT_TRUE(t) << t.error().message;
    return t ? *t : gpu::Texture{};
  }
  // Lets the GPU finish everything recorded so far (new textures are
  // cleared by a queued command), then advances the pool's frame.
  void settle() {
    auto e = encoder();
    submit(e);
    (void)context->device.poll(gpu::PollMode::Wait);
    pool.advance_frame();
  }
  ResourcePool pool;
};

TEST_F(PoolTest, BuffersAreRoundedTo256AndWaitThreeFrames) {
  const auto usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst;
  auto one = pool.get_buffer_with_status(context->device, 1, usage, "B");
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->second);
  EXPECT_EQ(one->first.size(), 256u);
  EXPECT_EQ(pool.get_buffer_with_status(context->device, 257, usage, "B")->first.size(), 512u);
  pool.frame_index = 10;
  pool.return_buffer(one->first);
  for (std::uint64_t frame = 10; frame < 13; ++frame) {
    pool.frame_index = frame;
    auto again = pool.get_buffer_with_status(context->device, 256, usage, "B");
    EXPECT_TRUE(again->second) << "handed out at frame " << frame;
  }
  pool.frame_index = 13;
  auto reused = pool.get_buffer_with_status(context->device, 200, usage, "B");
  EXPECT_FALSE(reused->second);
  EXPECT_EQ(reused->first, one->first);
}

TEST_F(PoolTest, TexturesPooledAtMostTwoPerKeyAndNotWhileHeld) {
  auto a = take(16, 16), b = take(16, 16), c = take(16, 16);
  auto held = a;  // another holder: not pooled
  pool.return_texture(a);
  EXPECT_EQ(pool.idle_texture_count(), 0u);
  settle();
  EXPECT_EQ(pool.idle_texture_count(), 0u);
  held = {};
  a = take(16, 16);
  pool.return_texture(std::move(a));
  pool.return_texture(std::move(b));
  pool.return_texture(std::move(c));
  settle();
  EXPECT_EQ(pool.idle_texture_count(), 2u);
  EXPECT_EQ(pool.pending_texture_count(), 0u);
  EXPECT_EQ(pool.pooled_texture_bytes, 2u * 16 * 16 * 4);
}

TEST_F(PoolTest, BudgetEvictsIdleTexturesBeforePoolingAnother) {
  pool.max_pooled_texture_bytes = 64u << 20;
  // 15 idle textures of 4 MiB: 60 MiB pooled.
  std::vector<gpu::Texture> taken;
  for (std::uint32_t i = 0; i < 15; ++i) taken.push_back(take(1024, 1024 + i));
  for (auto& t : taken) pool.return_texture(std::move(t));
  settle();
  ASSERT_GE(pool.pooled_texture_bytes, 60u << 20);
  pool.return_texture(take(2048, 1024));  // 8 MiB
  settle();
  EXPECT_LE(pool.pooled_texture_bytes, 64u << 20);
  // Larger than the whole budget: never pooled.
  const auto before = pool.idle_texture_count();
  pool.return_texture(take(4096, 4096 + 1));
  settle();
  EXPECT_EQ(pool.idle_texture_count(), before);
}

TEST_F(PoolTest, ClearDropsEverythingAndResetsTheFrame) {
  pool.frame_index = 7;
  pool.return_buffer(pool.get_buffer_with_status(context->device, 8, gpu::BufferUsage::Vertex, "B")->first);
  pool.return_texture(take(4, 4));
  pool.clear();
  EXPECT_EQ(pool.frame_index, 0u);
  EXPECT_EQ(pool.pending_buffer_count(), 0u);
  EXPECT_EQ(pool.idle_texture_count(), 0u);
  EXPECT_EQ(pool.pooled_texture_bytes, 0u);
}

TEST_F(PoolTest, RequestsBeyondTheDeviceLimitAreScaledDown) {
  const auto max = context->max_texture_dimension_2d();
  const auto t = take(max * 4, max);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.width(), max);
  EXPECT_EQ(t.height(), max / 4);
}

TEST(FitTextureSize, ScalesUniformlyAndKeepsAtLeastOne) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(fit_texture_size(100, 50, 8192), (P{100, 50}));
  EXPECT_EQ(fit_texture_size(0, 0, 8192), (P{1, 1}));
  EXPECT_EQ(fit_texture_size(16384, 100, 8192), (P{8192, 50}));
  EXPECT_EQ(fit_texture_size(100000, 1, 8192), (P{8192, 1}));
  EXPECT_EQ(fit_texture_size(UINT32_MAX, UINT32_MAX, 8192), (P{8192, 8192}));
}

TEST(TextureEstimate, BytesPerPixelByFormat) {
  EXPECT_EQ(texture_byte_estimate(10, 10, gpu::TextureFormat::Rgba16Float, 4), 3200u);
  EXPECT_EQ(texture_byte_estimate(10, 10, gpu::TextureFormat::R8Unorm, 1), 100u);
}

}  // namespace
}  // namespace quorble::render::testing
