#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "core/text/text_to_path.h"

namespace quorble::core {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

EntityId add_text_layer(Composition& comp) {
  TextContent text;
  text.text.set_base("Quarterly results");
  text.font_path.set_base(kFont);
  const EntityId layer = comp.create_entity("Title");
  comp.set_content(layer, Content(std::move(text)));
  return layer;
}

// A viewport drag asks the same layer many times per frame: after the first
// ask the text bounds come from the cache.
void BM_HitTestTextCached(benchmark::State& state) {
  if (!std::filesystem::exists(kFont)) {
    state.SkipWithError("fonts-dejavu-core is not installed");
    return;
  }
  Composition comp;
  const EntityId layer = add_text_layer(comp);
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(comp.hit_test(layer, 1920, 1080, x, 10.0f));
    x = x > 200.0f ? 0.0f : x + 1.0f;
  }
}
BENCHMARK(BM_HitTestTextCached);

// The first ask at a new time or frame size, which the bounds cache cannot
// answer: the layer's layout properties are gathered and the box of its
// unchanged text is found by them (text_bounds_bench.cpp measures new
// texts). With `font_held` a renderer's font cache also holds the font, as
// in the editor; either way no call after the first reads the file.
void text_local_bounds_uncached(benchmark::State& state, bool font_held) {
  if (!std::filesystem::exists(kFont)) {
    state.SkipWithError("fonts-dejavu-core is not installed");
    return;
  }
  text::FontCache renderer_fonts;
  if (font_held) {
    text::TextProps props;
    props.text = "Q";
    props.font_path = kFont;
    benchmark::DoNotOptimize(text::text_to_path(props, renderer_fonts, 0.0f));
  }
  Composition comp;
  const EntityId layer = add_text_layer(comp);
  const CompositionContext ctx(comp, 0.0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(compute_layer_local_aabb_at(ctx, layer, 0.0));
  }
}

void BM_TextLocalBoundsUncached(benchmark::State& state) { text_local_bounds_uncached(state, false); }
BENCHMARK(BM_TextLocalBoundsUncached);

void BM_TextLocalBoundsUncachedFontHeld(benchmark::State& state) {
  text_local_bounds_uncached(state, true);
}
BENCHMARK(BM_TextLocalBoundsUncachedFontHeld);

void BM_HitTestRectangle(benchmark::State& state) {
  Composition comp;
  const EntityId layer = comp.create_entity("Box");
  comp.set_content(layer, Content(ShapeContent{}));
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(comp.hit_test(layer, 1920, 1080, x, 10.0f));
    x = x > 200.0f ? 0.0f : x + 1.0f;
  }
}
BENCHMARK(BM_HitTestRectangle);

}  // namespace
}  // namespace quorble::core
