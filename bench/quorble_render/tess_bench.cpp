#include <cmath>

#include <benchmark/benchmark.h>

#include "core/types/shape.h"
#include "render/geometry/fill_tessellator.h"
#include "render/geometry/geometry_generator.h"
#include "render/geometry/stroke_tessellator.h"

namespace {

using namespace quorble::render::geometry;

// A closed wavy ring of `n` segments, alternating lines and cubics with
// gentle bumps, that crosses itself nowhere: a detailed outline such as a
// glyph run or a traced shape.
TessPath wavy_ring(int n) {
    TessPath p;
    auto at = [](float a, float r) { return Point2{r * std::cos(a), r * std::sin(a)}; };
    const float step = 6.2831855f / static_cast<float>(n);
    p.move_to(at(0.0f, 400.0f));
    for (int i = 1; i <= n; ++i) {
        const float a = step * static_cast<float>(i);
        const float r = i % 2 == 0 ? 400.0f : 390.0f;
        if (i % 2 == 0) {
            p.line_to(at(a, r));
        } else {
            p.cubic_to(at(a - step * 0.66f, r + 4.0f), at(a - step * 0.33f, r - 4.0f), at(a, r));
        }
    }
    p.close();
    return p;
}

void BM_Fill1000Segments(benchmark::State& state) {
    const TessPath path = wavy_ring(1000);
    FillTessellator tess;
    FillMesh mesh;
    for (auto _ : state) {
        auto ok = tess.tessellate(path, {0.1f, FillRule::EvenOdd}, mesh);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.indices.size() / 3);
}
BENCHMARK(BM_Fill1000Segments)->Unit(benchmark::kMicrosecond);

// Star polygon {n/(n-1)/2}: each edge crosses almost every other one.
TessPath crossing_star(int n) {
    TessPath p;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831855f * static_cast<float>((i * (n / 2)) % n) / static_cast<float>(n);
        const Point2 q{400.0f * std::cos(a), 400.0f * std::sin(a)};
        if (i == 0) {
            p.move_to(q);
        } else {
            p.line_to(q);
        }
    }
    p.close();
    return p;
}

// 101 edges, about 4,900 crossings: the combine-heavy case that still fits
// under the crossing cap.
void BM_FillSelfIntersecting101(benchmark::State& state) {
    const TessPath p = crossing_star(101);
    FillTessellator tess;
    FillMesh mesh;
    for (auto _ : state) {
        auto ok = tess.tessellate(p, {0.1f, static_cast<FillRule>(state.range(0))}, mesh);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["triangles"] = static_cast<double>(mesh.indices.size() / 3);
}
BENCHMARK(BM_FillSelfIntersecting101)
    ->Arg(static_cast<int>(FillRule::EvenOdd))
    ->Arg(static_cast<int>(FillRule::NonZero))
    ->Unit(benchmark::kMillisecond);

// 1001 edges, about 250,000 crossings: refused by the pre-scan; this is the
// cost of finding that out.
void BM_FillRefusedCrossings1001(benchmark::State& state) {
    const TessPath p = crossing_star(1001);
    FillTessellator tess;
    FillMesh mesh;
    for (auto _ : state) {
        auto ok = tess.tessellate(p, {0.1f, FillRule::EvenOdd}, mesh);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_FillRefusedCrossings1001)->Unit(benchmark::kMicrosecond);

void BM_Stroke1000Segments(benchmark::State& state) {
    const TessPath path = wavy_ring(1000);
    StrokeTessellator tess;
    StrokeMesh mesh;
    StrokeOptions o;
    o.line_width = 8.0f;
    o.line_join = static_cast<LineJoin>(state.range(0));
    for (auto _ : state) {
        auto ok = tess.tessellate(path, o, mesh);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.indices.size() / 3);
}
BENCHMARK(BM_Stroke1000Segments)
    ->Arg(static_cast<int>(LineJoin::Miter))
    ->Arg(static_cast<int>(LineJoin::Round))
    ->Arg(static_cast<int>(LineJoin::Bevel))
    ->Unit(benchmark::kMicrosecond);

void BM_GeneratorShapeWithPath(benchmark::State& state) {
    const TessPath path = wavy_ring(1000);
    GeometryGenerator gen;
    quorble::core::Shape shape;
    shape.trim_end = 1.0f;
    shape.stroke_width = 8.0f;
    shape.stroke_taper_start = 0.2f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gen.tessellate(shape, &path));
    }
}
BENCHMARK(BM_GeneratorShapeWithPath)->Unit(benchmark::kMicrosecond);

}  // namespace
