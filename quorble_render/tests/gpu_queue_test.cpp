// Submission order, completion, mapping, timestamps and resource lifetimes.
#include <cstring>

#include "gpu_fixture.h"

namespace quorble::render::gpu::testing {
namespace {

std::vector<uint32_t> words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

class GpuQueueTest : public GpuTest {
 protected:
  Buffer buffer(const std::string& label, uint64_t size, BufferUsageFlags usage) {
    auto b = device.create_buffer({label, size, usage});
    EXPECT_TRUE(b) << b.error().message;
    return b ? *b : Buffer{};
  }

  Buffer readback(uint64_t size) { return buffer("Readback", size, BufferUsage::MapRead | BufferUsage::CopyDst); }

  void copy_and_submit(const Buffer& from, const Buffer& to, uint64_t size) {
    auto encoder = device.create_command_encoder("Copy");
    ASSERT_TRUE(encoder);
    auto copied = encoder->copy_buffer_to_buffer(from, 0, to, 0, size);
    ASSERT_TRUE(copied) << copied.error().message;
    auto cb = encoder->finish();
    ASSERT_TRUE(cb);
    ASSERT_TRUE(queue.submit(*cb));
  }
};

TEST_F(GpuQueueTest, QueuedWritesLandBeforeTheNextSubmission) {
  // The second write is queued after the first copy was submitted: the first
  // copy must still see the first write, the second copy the second.
  auto source = buffer("Source", 16, BufferUsage::CopySrc | BufferUsage::CopyDst);
  auto first = readback(16);
  auto second = readback(16);
  const std::vector<uint32_t> ones(4, 1), twos(4, 2);
  ASSERT_TRUE(queue.write_buffer(source, 0, bytes_of(ones)));
  copy_and_submit(source, first, 16);
  ASSERT_TRUE(queue.write_buffer(source, 0, bytes_of(twos)));
  copy_and_submit(source, second, 16);
  EXPECT_EQ(words(read_buffer(first)), ones);
  EXPECT_EQ(words(read_buffer(second)), twos);
}

TEST_F(GpuQueueTest, NewBuffersAndTexturesReadAsZero) {
  // Device-local memory that was used and freed before must not show through.
  for (int round = 0; round < 2; ++round) {
    auto scratch = buffer("Scratch", 1 << 16, BufferUsage::Vertex | BufferUsage::CopySrc | BufferUsage::CopyDst);
    std::vector<uint32_t> noise(1 << 14, 0xDEADBEEF);
    if (round == 0) {
      ASSERT_TRUE(queue.write_buffer(scratch, 0, bytes_of(noise)));
    }
    auto out = readback(1 << 16);
    copy_and_submit(scratch, out, 1 << 16);
    const auto bytes = read_buffer(out);
    if (round == 1) {
      ASSERT_EQ(bytes.size(), 1u << 16);
      EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
    }
  }
  auto texture = make_texture(8, 8, TextureFormat::Rgba16Float, TextureUsage::CopySrc | TextureUsage::TextureBinding);
  const auto texels = read_texture(texture, 8);
  ASSERT_EQ(texels.size(), 8u * 8u * 8u);
  EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(GpuQueueTest, MappingCompletesOnlyThroughPoll) {
  auto source = buffer("Source", 256, BufferUsage::CopySrc | BufferUsage::CopyDst);
  std::vector<uint32_t> data(64);
  for (uint32_t i = 0; i < 64; ++i) data[i] = i * 3;
  ASSERT_TRUE(queue.write_buffer(source, 0, bytes_of(data)));
  auto out = readback(256);
  copy_and_submit(source, out, 256);

  int calls = 0;
  ASSERT_TRUE(out.map_async(MapMode::Read, 64, 128, [&](Result<void> r) {
    EXPECT_TRUE(r);
    ++calls;
  }));
  EXPECT_EQ(calls, 0);  // callbacks run only inside poll
  EXPECT_EQ(out.map_state(), MapState::Pending);
  EXPECT_FALSE(out.mapped_range());
  // A second request while one is pending is refused without a callback.
  EXPECT_FALSE(out.map_async(MapMode::Read, 0, 0, [&](Result<void>) { ++calls; }));

  auto polled = device.poll(PollMode::Wait, std::chrono::seconds(15));
  ASSERT_TRUE(polled) << polled.error().message;
  EXPECT_TRUE(polled->queue_empty);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(out.map_state(), MapState::Mapped);
  auto range = out.mapped_range(64, 128);
  ASSERT_TRUE(range) << range.error().message;
  std::vector<uint32_t> got(32);
  std::memcpy(got.data(), range->data(), 128);
  EXPECT_EQ(got, std::vector<uint32_t>(data.begin() + 16, data.begin() + 48));
  EXPECT_FALSE(out.mapped_range(0, 64));  // outside the mapped range
  // Work that uses a mapped buffer cannot be submitted.
  auto encoder = device.create_command_encoder();
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(encoder->copy_buffer_to_buffer(source, 0, out, 0, 4));
  auto cb = encoder->finish();
  ASSERT_TRUE(cb);
  auto refused = queue.submit(*cb);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Validation);
  out.unmap();
  EXPECT_EQ(calls, 1);
  // Non-blocking polls report progress without waiting.
  auto quick = device.poll(PollMode::Poll);
  EXPECT_TRUE(quick);
}

TEST_F(GpuQueueTest, WorkDoneCallbackFollowsSubmission) {
  auto source = buffer("Source", 1 << 20, BufferUsage::CopySrc | BufferUsage::CopyDst);
  auto target = buffer("Target", 1 << 20, BufferUsage::CopyDst);
  copy_and_submit(source, target, 1 << 20);
  bool done = false;
  queue.on_submitted_work_done([&] { done = true; });
  ASSERT_TRUE(device.poll(PollMode::Wait));
  EXPECT_TRUE(done);
}

TEST_F(GpuQueueTest, DroppedResourcesLiveUntilTheirWorkCompletes) {
  // Every handle is dropped right after submission; the validation layer
  // reports any object destroyed while a pending submission uses it.
  auto out = readback(4 * 64 * 64);
  {
    auto target = make_target(64, 64);
    auto source = make_texture(64, 64, TextureFormat::Rgba8Unorm,
                               TextureUsage::TextureBinding | TextureUsage::CopyDst | TextureUsage::CopySrc);
    std::vector<uint8_t> texels(64 * 64 * 4, 0);
    for (size_t i = 0; i < texels.size(); i += 4) texels[i + 1] = 200;
    ASSERT_TRUE(queue.write_texture({source}, bytes_of(texels), {0, 256, 64}, {64, 64, 1}));
    auto encoder = device.create_command_encoder("In Flight");
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(encoder->copy_texture_to_texture({source}, {target}, {64, 64, 1}));
    ASSERT_TRUE(encoder->copy_texture_to_buffer({target}, {out, {0, 256, 64}}, {64, 64, 1}));
    auto cb = encoder->finish();
    ASSERT_TRUE(cb);
    ASSERT_TRUE(queue.submit(*cb));
  }
  const auto bytes = read_buffer(out);
  ASSERT_EQ(bytes.size(), 4u * 64u * 64u);
  for (size_t i = 0; i < bytes.size(); i += 4) ASSERT_EQ(bytes[i + 1], 200) << "texel " << i / 4;
}

TEST_F(GpuQueueTest, BindGroupsAreRecycledAcrossFrames) {
  // Effects create hundreds of bind groups per frame; the pools behind them
  // must be reused once frames complete, not grow without end.
  BindGroupLayoutDescriptor ld{"Uniform Layout", {}};
  ld.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(ld);
  ASSERT_TRUE(layout);
  auto uniforms = buffer("Uniforms", 256, BufferUsage::Uniform);
  for (int frame = 0; frame < 20; ++frame) {
    std::vector<BindGroup> groups;
    for (int i = 0; i < 300; ++i) {
      BindGroupDescriptor bd{"Frame Group", *layout, {}};
      bd.entries.push_back({.binding = 0, .buffer = BufferBinding{uniforms}});
      auto g = device.create_bind_group(bd);
      ASSERT_TRUE(g) << g.error().message;
      groups.push_back(*g);
    }
    ASSERT_TRUE(device.poll(PollMode::Wait));
  }
  // 6,000 sets in all; a pool holds 256, so without reuse there would be 24.
  EXPECT_LE(device.stats().descriptor_pools, 3u);
}

TEST_F(GpuQueueTest, TimestampsIncreaseAndUnwrittenQueriesReadZero) {
  if (!device.features().contains(Feature::TimestampQueryInsideEncoders)) {
    auto refused = device.create_query_set({"Timestamps", QueryType::Timestamp, 4});
    if (!device.features().contains(Feature::TimestampQuery)) {
      EXPECT_FALSE(refused);
    }
    GTEST_SKIP() << "adapter " << adapter.info().name << " has no timestamps inside encoders";
  }
  EXPECT_GT(queue.get_timestamp_period(), 0.0f);
  auto queries = device.create_query_set({"Gpu Profiler Query Set", QueryType::Timestamp, 4});
  ASSERT_TRUE(queries) << queries.error().message;
  auto resolve = buffer("Gpu Profiler Resolve Buffer", 32, BufferUsage::QueryResolve | BufferUsage::CopySrc);
  auto out = readback(32);
  auto target = make_target(256, 256);
  auto encoder = device.create_command_encoder("Timed");
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(encoder->write_timestamp(*queries, 0));
  {
    auto pass = encoder->begin_render_pass({"Timed Pass", {RenderPassColorAttachment{view_of(target)}}});
    ASSERT_TRUE(pass);
  }
  ASSERT_TRUE(encoder->write_timestamp(*queries, 1));
  ASSERT_TRUE(encoder->copy_texture_to_buffer({target}, {readback(256 * 256 * 4), {0, 1024, 256}}, {256, 256, 1}));
  ASSERT_TRUE(encoder->write_timestamp(*queries, 2));
  // Query 3 is never written.
  ASSERT_TRUE(encoder->resolve_query_set(*queries, 0, 4, resolve, 0));
  ASSERT_TRUE(encoder->copy_buffer_to_buffer(resolve, 0, out, 0, 32));
  EXPECT_FALSE(encoder->resolve_query_set(*queries, 2, 4, resolve, 0));  // past the set's end
  auto cb = encoder->finish();
  ASSERT_FALSE(cb);  // the refused resolve fails the encoder
  EXPECT_EQ(cb.error().kind, ErrorKind::Validation);

  auto again = device.create_command_encoder("Timed Again");
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->write_timestamp(*queries, 0));
  {
    auto pass = again->begin_render_pass({"Timed Pass", {RenderPassColorAttachment{view_of(target)}}});
    ASSERT_TRUE(pass);
  }
  ASSERT_TRUE(again->write_timestamp(*queries, 1));
  ASSERT_TRUE(again->write_timestamp(*queries, 2));
  ASSERT_TRUE(again->resolve_query_set(*queries, 0, 4, resolve, 0));
  ASSERT_TRUE(again->copy_buffer_to_buffer(resolve, 0, out, 0, 32));
  auto cb2 = again->finish();
  ASSERT_TRUE(cb2) << cb2.error().message;
  ASSERT_TRUE(queue.submit(*cb2));
  const auto bytes = read_buffer(out);
  ASSERT_EQ(bytes.size(), 32u);
  uint64_t t[4];
  std::memcpy(t, bytes.data(), 32);
  EXPECT_GT(t[0], 0u);
  EXPECT_LE(t[0], t[1]);
  EXPECT_LE(t[1], t[2]);
  EXPECT_LT(t[0], t[2]);
  EXPECT_EQ(t[3], 0u);
}

}  // namespace
}  // namespace quorble::render::gpu::testing
