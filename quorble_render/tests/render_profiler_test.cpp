// GPU node timings: slots per node within the query capacity, durations
// from resolved ticks, and the asynchronous read-back.
#include "render/profiler.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

TEST(ProfilerDurations, OnlyIncreasingTicksUnderASecond) {
  const std::map<ProfilerNodeId, std::pair<std::uint32_t, std::uint32_t>> slots{
      {1, {0, 1}}, {2, {2, 3}}, {3, {4, 5}}};
  const std::uint64_t ticks[] = {100, 2100, 50, 50, 0, 2000000000000ull};
  const auto d = GpuProfiler::durations(slots, ticks, 1.0f);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_DOUBLE_EQ(d.at(1), 0.002);
}

class ProfilerTest : public RendererTest {};

TEST_F(ProfilerTest, TimesNodesWithinCapacityAndReadsThemBack) {
  renderer.reset();
  auto timed = GpuContext::create_headless(64, 64, {.validation = true, .timestamps = true});
  ASSERT_TRUE(timed) << timed.error();
  context = *timed;
  auto made = Renderer::create(context, 1);
  ASSERT_TRUE(made) << made.error();
  renderer = std::move(*made);
  GpuProfiler profiler(context, 8);
  if (!profiler.enabled()) GTEST_SKIP() << "the device has no timestamp queries inside encoders";
  auto e = encoder();
  profiler.reset_frame();
  for (ProfilerNodeId node = 0; node < 4; ++node) {
    profiler.start_node(e, node);
    gpu::RenderPassColorAttachment a{renderer->resources.composition->view};
    auto pass = e.begin_render_pass({"Timed Clear", {a}});
    ASSERT_TRUE(pass);
    pass->end();
    profiler.end_node(e, node);
  }
  // Pairs start at 0, 2 and 4; the fourth node would need queries 6 and 7
  // of 8, which the capacity rule keeps free.
  EXPECT_EQ(profiler.next_query(), 6u);
  profiler.resolve(e);
  submit(e);
  profiler.start_mapping();
  EXPECT_TRUE(profiler.mapping());
  (void)context->device.poll(gpu::PollMode::Wait);
  EXPECT_FALSE(profiler.mapping());
  const auto results = profiler.get_latest_results();
  EXPECT_LE(results.size(), 3u);
  EXPECT_EQ(results.count(3), 0u);
  for (const auto& [node, ms] : results) EXPECT_GE(ms, 0.0);
}

}  // namespace
}  // namespace quorble::render::testing
