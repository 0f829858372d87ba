// Text render preparation of a 20-character animated title per frame: the
// layout (fonts read once through the render cache), one position animator
// whose range sweeps across the title, and every glyph tessellated afresh by
// the real tessellator, as an animated layer is. The static variant shows
// the same title with its meshes cached, and the long static text a
// paragraph of 2,520 glyph copies (more than an entry-counted cache of 2,048
// held) re-prepared every frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/composition/composition.h"
#include "core/types/color.h"
#include "prepare_bench_support.h"
#include "render/geometry/geometry_generator.h"
#include "render/impls/content_prepare.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_cache.h"

namespace {

using namespace quorble;

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

core::TextContent title() {
  core::TextContent c;
  c.text = core::Property<std::string>("Quorble Motion Title");  // 20 characters
  c.font_path = core::Property<std::string>(kFont);
  c.font_size = core::Property<float>(72.0f);
  c.stroke_width = core::Property<float>(3.0f);
  return c;
}

core::TextContent long_text() {
  core::TextContent c = title();
  std::string text;
  for (int i = 0; i < 120; ++i) text += "Quorble Motion Title ";  // 2,520 characters
  c.text = core::Property<std::string>(text);
  c.font_size = core::Property<float>(12.0f);
  return c;
}

void run(benchmark::State& state, bool animated, const core::TextContent& content = title()) {
  if (!std::filesystem::is_regular_file(kFont)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  core::Composition composition;
  const core::EntityId layer = composition.create_entity("Title");
  if (animated) {
    core::TextAnimatorEffect rise;
    rise.apply_position.set_base(true);
    rise.anim_position_y.set_base(40.0f);
    rise.apply_rotation.set_base(true);
    rise.anim_rotation.set_base(15.0f);
    rise.range_start.add_keyframe(0.0f, 0.0);
    rise.range_start.add_keyframe(100.0f, 2.0);
    composition.add_effect(layer, core::Effect(std::move(rise)));
  }

  render::RenderCache cache;
  render::geometry::GeometryGenerator generator;
  bench::FixedHooks hooks(render::Bounds{-400.0f, -60.0f, 400.0f, 60.0f});
  render::PrepareContext ctx;
  ctx.composition = &composition;
  ctx.render_cache = &cache;
  ctx.geometry = &generator;
  ctx.hooks = &hooks;
  ctx.render_width = 1920;
  ctx.render_height = 1080;
  const render::Mat4 projection = render::frame_projection(1920, 1080);

  // A static text is measured re-prepared: its first preparation, which
  // fills the geometry cache, runs before the clock starts.
  std::uint64_t warm_up = 0;
  if (!animated) {
    if (!render::prepare_text(content, ctx, layer, projection)) {
      state.SkipWithError("text preparation gave no result");
      return;
    }
    warm_up = generator.tessellate_count();
  }
  int frame = 0;
  for (auto _ : state) {
    ctx.time = static_cast<double>(frame++ % 60) / 30.0;
    auto data = render::prepare_text(content, ctx, layer, projection);
    if (!data) {
      state.SkipWithError("text preparation gave no result");
      return;
    }
    benchmark::DoNotOptimize(data);
  }
  state.counters["tessellations/frame"] = benchmark::Counter(
      static_cast<double>(generator.tessellate_count() - warm_up) / static_cast<double>(frame));
}

void BM_PrepareAnimatedTitle(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PrepareAnimatedTitle)->Unit(benchmark::kMicrosecond);

void BM_PrepareStaticTitle(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_PrepareStaticTitle)->Unit(benchmark::kMicrosecond);

void BM_PrepareLongStaticText(benchmark::State& state) { run(state, false, long_text()); }
BENCHMARK(BM_PrepareLongStaticText)->Unit(benchmark::kMillisecond);

}  // namespace
