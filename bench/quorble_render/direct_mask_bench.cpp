// The direct mask at 1080p: the CPU coverage raster of a 20-path mask with
// a 20-pixel soft edge, and the whole GPU pass (raster, upload, draw, read
// back) to set beside gpu_bench's plain full-screen pass with read-back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "core/components/effect/impls/transition.h"
#include "render/effects/direct_mask.h"
#include "render/effects/direct_mask_coverage.h"

namespace quorble::render {
namespace {

constexpr std::uint32_t kDirectMaskWidth = 1920;
constexpr std::uint32_t kDirectMaskHeight = 1080;
// One layer unit per pixel.
constexpr MaskBounds kBounds{0.0f, 0.0f, float(kDirectMaskWidth), float(kDirectMaskHeight)};

// Twenty shapes across the frame: ellipses (cubic arcs) and rectangles of a
// few hundred pixels, mostly added, some subtracted or intersected.
core::PathStack twenty_paths() {
  core::PathStack stack;
  for (int i = 0; i < 20; ++i) {
    const float cx = 120.0f + float((i * 379) % 1680);
    const float cy = 100.0f + float((i * 211) % 880);
    const float w = 180.0f + float((i * 53) % 260);
    const float h = 140.0f + float((i * 71) % 220);
    core::Path p = (i % 3 == 0) ? core::Path::rectangle(w, h) : core::Path::ellipse(w, h);
    for (auto& s : p.segments)
      for (auto& pt : s.points) pt = {pt.x + cx, pt.y + cy};
    core::PathItem item;
    item.name = "Path";
    item.path = std::move(p);
    item.operation = (i % 7 == 5) ? core::PathOperation::Subtract
                                  : (i == 19 ? core::PathOperation::Intersect : core::PathOperation::Add);
    stack.items.push_back(std::move(item));
  }
  // The last item keeps most of the frame so the intersection leaves work.
  core::PathItem frame;
  frame.name = "Frame";
  frame.path = core::Path::rectangle(1800.0f, 1000.0f);
  for (auto& s : frame.path.segments)
    for (auto& pt : s.points) pt = {pt.x + 960.0f, pt.y + 540.0f};
  frame.operation = core::PathOperation::Intersect;
  stack.items.back() = std::move(frame);
  return stack;
}

void BM_DirectMaskCoverage20Paths1080p(benchmark::State& state) {
  const core::PathStack stack = twenty_paths();
  const float soft_edge = float(state.range(0));
  for (auto _ : state) {
    auto coverage = rasterize_mask_coverage(stack, kBounds, kDirectMaskWidth, kDirectMaskHeight, soft_edge);
    benchmark::DoNotOptimize(coverage.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectMaskCoverage20Paths1080p)->Arg(20)->Arg(0)->Unit(benchmark::kMillisecond);

template <class T>
T direct_mask_must(gpu::Result<T> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().message.c_str());
    std::abort();
  }
  return std::move(*r);
}

void direct_mask_must(gpu::Result<void> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().message.c_str());
    std::abort();
  }
}

constexpr float kQuad[6][8] = {
    {-1, 1, 0, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 0, 0},  {-1, -1, 0, 1, 0, 1, 0, 0},
    {-1, -1, 0, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0, 0, 0}, {1, -1, 0, 1, 1, 1, 0, 0},
};

// The pass on a 1080p layer, copied out and mapped like gpu_bench's
// BM_FullscreenPass1080pWithReadback.
void BM_DirectMaskPass1080pWithReadback(benchmark::State& state) {
  using namespace gpu;
  auto instance = direct_mask_must(Instance::create(), "instance");
  auto adapter = direct_mask_must(instance.request_adapter({.power_preference = PowerPreference::HighPerformance}), "adapter");
  auto device = direct_mask_must(adapter.request_device({"Bench Device"}), "device");
  auto queue = device.queue();
  auto source = direct_mask_must(device.create_texture({.label = "Bench Layer",
                                            .size = {kDirectMaskWidth, kDirectMaskHeight, 1},
                                            .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst}),
                     "layer");
  std::vector<std::uint8_t> texels(std::size_t{kDirectMaskWidth} * kDirectMaskHeight * 4);
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i * 31);
  direct_mask_must(queue.write_texture({source}, std::as_bytes(std::span(texels)), {0, kDirectMaskWidth * 4, kDirectMaskHeight},
                           {kDirectMaskWidth, kDirectMaskHeight, 1}),
       "layer write");
  auto quad = direct_mask_must(device.create_buffer_init({"Bench Quad", std::as_bytes(std::span(&kQuad[0][0], 48)),
                                              BufferUsage::Vertex}),
                   "quad");
  DirectMaskHandler handler;
  direct_mask_must(handler.init(device, TextureFormat::Rgba8Unorm), "init");
  auto readback = direct_mask_must(device.create_buffer({"Bench Readback", std::uint64_t{kDirectMaskWidth} * 4 * kDirectMaskHeight,
                                             BufferUsage::MapRead | BufferUsage::CopyDst}),
                       "readback");
  core::DirectMaskEffect mask;
  mask.paths.set_base(twenty_paths());
  mask.soft_edge.set_base(20.0f);
  const core::Effect effect(mask);
  ResourcePool pool;
  const auto sampler = direct_mask_must(device.create_sampler(), "sampler");
  EffectContext ctx;
  ctx.device = &device;
  ctx.queue = &queue;
  ctx.pool = &pool;
  ctx.input = direct_mask_must(source.create_view(), "layer view");
  ctx.sampler = sampler;
  ctx.logical_width = ctx.output_width = kDirectMaskWidth;
  ctx.logical_height = ctx.output_height = kDirectMaskHeight;
  ctx.layer_bounds = {kBounds.min_x, kBounds.min_y, kBounds.max_x, kBounds.max_y};
  ctx.quad_vertices = &quad;
  for (auto _ : state) {
    auto encoder = direct_mask_must(device.create_command_encoder("Bench Encoder"), "encoder");
    ctx.encoder = &encoder;
    auto out = handler.apply(ctx, effect);
    if (!out) {
      state.SkipWithError("the pass drew nothing");
      break;
    }
    direct_mask_must(encoder.copy_texture_to_buffer({*out}, {readback, {0, kDirectMaskWidth * 4, kDirectMaskHeight}}, {kDirectMaskWidth, kDirectMaskHeight, 1}),
         "copy");
    direct_mask_must(queue.submit(direct_mask_must(encoder.finish(), "finish")), "submit");
    bool mapped = false;
    direct_mask_must(readback.map_async(MapMode::Read, 0, 0, [&](Result<void> r) { mapped = bool(r); }), "map");
    direct_mask_must(device.poll(PollMode::Wait), "poll");
    auto range = direct_mask_must(readback.mapped_range(), "range");
    benchmark::DoNotOptimize(range.data()[range.size() / 2]);
    readback.unmap();
    pool.return_texture(std::move(*out));
    pool.advance_frame();
    if (!mapped) state.SkipWithError("mapping failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectMaskPass1080pWithReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorble::render
