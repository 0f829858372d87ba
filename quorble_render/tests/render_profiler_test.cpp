// GPU node timings: slots per node within the query capacity, durations
// from resolved ticks, and the asynchronous read-back that pairs each
// frame's ticks with that frame's nodes only.
#include <map>

#include "render/passes/execute_graph.h"
#include "render/profiler.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

using core::EffectOutputNode;
using core::FinalCompositionNode;
using core::LayerContentNode;
using core::LayerOutputNode;

core::EntityId entity(std::uint32_t index) { return core::EntityId{index, 1}; }

TEST(ProfilerDurations, OnlyIncreasingTicksUnderASecond) {
  const GpuProfiler::Slots slots{{LayerContentNode{entity(1), 0}, {0, 1}},
                                 {LayerContentNode{entity(2), 0}, {2, 3}},
                                 {LayerContentNode{entity(3), 0}, {4, 5}}};
  const std::uint64_t ticks[] = {100, 2100, 50, 50, 0, 2000000000000ull};
  const auto d = GpuProfiler::durations(slots, ticks, 1.0f);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_DOUBLE_EQ(d.at(LayerContentNode{entity(1), 0}), 0.002);
}

TEST(LayerGpuTimes, EachLayerSumsItsNodesAndTheFinalCompositionBelongsToNone) {
  const GpuProfiler::Results results{
      {LayerContentNode{entity(1), 0}, 0.5},
      {EffectOutputNode{entity(1), 0, 0}, 0.25},
      {EffectOutputNode{entity(1), 1, 0}, 0.125},
      {LayerOutputNode{entity(1), 0}, 0.0625},
      {LayerOutputNode{entity(2), 0}, 1.0},
      {LayerContentNode{entity(2), -40}, 2.0},
      {FinalCompositionNode{}, 8.0}};
  // Whatever an earlier frame left is replaced.
  std::map<core::EntityId, double> times{{entity(3), 4.0}};
  harvest_layer_gpu_times(results, times);
  const std::map<core::EntityId, double> expected{{entity(1), 0.9375}, {entity(2), 3.0}};
  EXPECT_EQ(times, expected);
}

class ProfilerTest : public RendererTest {
 protected:
  void SetUp() override { make_renderer(1, true); }

  // One node around a clear of the composition texture.
  void timed_clear(GpuProfiler& profiler, gpu::CommandEncoder& e, const core::RenderNodeId& node) {
    profiler.start_node(e, node);
    gpu::RenderPassColorAttachment a{renderer->resources.composition->view};
    auto pass = e.begin_render_pass({"Timed Clear", {a}});
    ASSERT_TRUE(pass);
    pass->end();
    profiler.end_node(e, node);
  }
};

TEST_F(ProfilerTest, TimesNodesWithinCapacityAndReadsThemBack) {
  GpuProfiler profiler(context, 8);
  if (!profiler.enabled()) GTEST_SKIP() << "the device has no timestamp queries inside encoders";
  auto e = encoder();
  profiler.reset_frame();
  for (std::uint32_t i = 0; i < 4; ++i) timed_clear(profiler, e, LayerContentNode{entity(i), 0});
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
  EXPECT_EQ(results.count(LayerContentNode{entity(3), 0}), 0u);
  for (const auto& [node, ms] : results) EXPECT_GE(ms, 0.0);
}

TEST_F(ProfilerTest, AFrameWhoseCopyWasSkippedIsNeverReadWithEarlierTicks) {
  GpuProfiler profiler(context, 8);
  if (!profiler.enabled()) GTEST_SKIP() << "the device has no timestamp queries inside encoders";
  const core::RenderNodeId first = LayerContentNode{entity(1), 0};
  const core::RenderNodeId second = LayerContentNode{entity(2), 0};
  auto e1 = encoder();
  profiler.reset_frame();
  timed_clear(profiler, e1, first);
  profiler.resolve(e1);
  submit(e1);
  profiler.start_mapping();
  ASSERT_TRUE(profiler.mapping());

  // The second frame resolves while the first read-back is in flight, so
  // its ticks never reach the read-back buffer.
  auto e2 = encoder();
  profiler.reset_frame();
  timed_clear(profiler, e2, second);
  profiler.resolve(e2);
  submit(e2);
  (void)context->device.poll(gpu::PollMode::Wait);
  ASSERT_FALSE(profiler.mapping());
  profiler.start_mapping();
  EXPECT_FALSE(profiler.mapping());
  (void)context->device.poll(gpu::PollMode::Wait);
  const auto results = profiler.get_latest_results();
  EXPECT_EQ(results.count(second), 0u);
  EXPECT_LE(results.size(), 1u);
}

TEST_F(ProfilerTest, WithoutTimestampsItRecordsNothing) {
  RendererTest::SetUp();  // a device created without timestamp queries
  GpuProfiler profiler(context, 8);
  EXPECT_FALSE(profiler.enabled());
  auto e = encoder();
  profiler.reset_frame();
  timed_clear(profiler, e, LayerContentNode{entity(1), 0});
  EXPECT_EQ(profiler.next_query(), 0u);
  profiler.resolve(e);
  submit(e);
  profiler.start_mapping();
  EXPECT_FALSE(profiler.mapping());
  EXPECT_TRUE(profiler.get_latest_results().empty());
}

}  // namespace
}  // namespace quorble::render::testing
