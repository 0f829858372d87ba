#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/types/path.h"
#include "core/types/text_style.h"

namespace {

using quorble::core::Animatable;
using quorble::core::Path;
using quorble::core::TextStyleOverride;
using quorble::core::TextStyleRun;
using quorble::core::TextStyleRuns;

// `count` alternating-size runs of `width` characters, shifted by `offset`.
TextStyleRuns make_runs(std::int64_t count, std::uint64_t width, std::uint64_t offset, float size) {
  TextStyleRuns r;
  for (std::int64_t i = 0; i < count; ++i) {
    TextStyleOverride s;
    s.font_size = size + static_cast<float>(i % 2);
    if (i % 3 == 0) s.bold = true;
    const std::uint64_t start = offset + static_cast<std::uint64_t>(i) * width;
    r.runs.push_back(TextStyleRun{start, start + width, s});
  }
  return r;
}

// Keyframe blending of two run lists; the cost follows the run count, not
// the width the runs span (second argument: characters per run).
void BM_TextStyleLerp(benchmark::State& state) {
  const std::uint64_t width = static_cast<std::uint64_t>(state.range(1));
  const TextStyleRuns a = make_runs(state.range(0), width, 0, 10.0f);
  const TextStyleRuns b = make_runs(state.range(0), width, width / 2, 20.0f);
  for (auto _ : state) benchmark::DoNotOptimize(Animatable<TextStyleRuns>::lerp(a, b, 0.3f));
}
BENCHMARK(BM_TextStyleLerp)->Args({8, 16})->Args({64, 16})->Args({512, 16})->Args({64, 1u << 30});

// Typing one character into the middle of a text of `n` characters styled
// in runs of 16.
void BM_RemapForTextEdit(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string old_text(static_cast<std::size_t>(n), 'a');
  std::string new_text = old_text;
  new_text.insert(static_cast<std::size_t>(n / 2), 1, 'b');
  const TextStyleRuns base = make_runs(n / 16, 16, 0, 12.0f);
  for (auto _ : state) {
    TextStyleRuns r = base;
    r.remap_for_text_edit(old_text, new_text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RemapForTextEdit)->Arg(1 << 10)->Arg(1 << 14);

void BM_ApplyPatch(benchmark::State& state) {
  const TextStyleRuns base = make_runs(state.range(0), 16, 0, 12.0f);
  TextStyleOverride patch;
  patch.italic = true;
  for (auto _ : state) {
    TextStyleRuns r = base;
    r.apply_patch(5, static_cast<std::uint64_t>(state.range(0)) * 8, patch);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ApplyPatch)->Arg(16)->Arg(256);

// The largest star a stored point count can ask for.
void BM_RadialPolygonCapped(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Path::radial_polygon(4294967295u, true, 200.0f, 100.0f, 0.5f));
}
BENCHMARK(BM_RadialPolygonCapped);

// Compound path evaluation splits every evaluated stack into connected
// pieces and names them, each frame; an outline of text has many subpaths.
void BM_NormalizeConnectedPaths(benchmark::State& state) {
  Path outline;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const float x = static_cast<float>(i);
    outline.segments.push_back(quorble::core::PathSegment::move_to({x, 0}));
    outline.segments.push_back(quorble::core::PathSegment::line_to({x, 1}));
    outline.segments.push_back(quorble::core::PathSegment::close());
  }
  const quorble::core::PathStack stack = quorble::core::PathStack::from_path(outline);
  for (auto _ : state) {
    quorble::core::PathStack s = stack;
    benchmark::DoNotOptimize(s.normalize_connected_paths());
  }
}
BENCHMARK(BM_NormalizeConnectedPaths)->Arg(16)->Arg(1024);

}  // namespace
