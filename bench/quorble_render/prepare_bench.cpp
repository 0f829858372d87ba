// Per-frame cost of preparing a shape layer once its meshes are cached:
// render shape resolution, geometry hash and cache copy, paint evaluation
// and batch assembly. Tessellation itself is measured in tess_bench.

#include <benchmark/benchmark.h>

#include <string>

#include "core/components/content/shape.h"
#include "core/types/color.h"
#include "prepare_bench_support.h"
#include "render/geometry/geometry_generator.h"
#include "render/impls/content_prepare.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_cache.h"

namespace {

using namespace quorble;

// A 12-point star with a stroke and an animated fill colour (paint changes
// keep the cached meshes).
void BM_PrepareShapeWarmCache(benchmark::State& state) {
  core::ShapeContent shape = core::ShapeContent::new_star(12, 0.45f);
  shape.width = core::Property<float>(400.0f);
  shape.height = core::Property<float>(400.0f);
  shape.stroke_width = core::Property<float>(6.0f);
  shape.fill_color.add_keyframe(core::ColorValue::make_solid({1, 0, 0, 1}), 0.0);
  shape.fill_color.add_keyframe(core::ColorValue::make_solid({0, 0, 1, 1}), 10.0);

  render::RenderCache cache;
  render::geometry::GeometryGenerator generator;
  bench::FixedHooks hooks(render::Bounds{-200.0f, -200.0f, 200.0f, 200.0f});
  render::PrepareContext ctx;
  ctx.render_cache = &cache;
  ctx.geometry = &generator;
  ctx.hooks = &hooks;
  ctx.render_width = 1920;
  ctx.render_height = 1080;
  const render::Mat4 projection = render::frame_projection(1920, 1080);
  const core::EntityId layer(1, 1);

  int frame = 0;
  for (auto _ : state) {
    ctx.time = static_cast<double>(frame++ % 300) / 30.0;
    auto data = render::prepare_shape(shape, ctx, layer, projection);
    benchmark::DoNotOptimize(data);
  }
  state.counters["tessellations"] = static_cast<double>(generator.tessellate_count());
}
BENCHMARK(BM_PrepareShapeWarmCache);

}  // namespace
