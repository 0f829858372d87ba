#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/text/font_face.h"
#include "core/text/glyph_outline.h"
#include "core/types/shape.h"
#include "render/geometry/core_path.h"
#include "render/geometry/fill_tessellator.h"
#include "render/geometry/flatten.h"
#include "render/geometry/geometry_generator.h"
#include "render/geometry/shape_path.h"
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
        // The last point is the first one again, exactly: a closing edge
        // of float rounding would cross the first one.
        const float a = step * static_cast<float>(i % n);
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

// The fill as the renderer runs it (argument 0), or through libGLU alone
// (argument 1), the reference it replaced for paths that do not cross.
struct Filler {
    FillTessellator tess;
    FlatPath flat;
    FillMesh mesh;

    bool fill(const TessPath& path, FillRule rule, bool reference) {
        if (!reference) {
            return tess.tessellate(path, {0.1f, rule}, mesh).has_value();
        }
        return flatten_path(path, 0.1f, flat) &&
               tess.tessellate_flat_reference(flat, rule, mesh).has_value();
    }
};

void label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "sweep" : "libGLU"); }

void BM_Fill1000Segments(benchmark::State& state) {
    const TessPath path = wavy_ring(1000);
    Filler f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.fill(path, FillRule::EvenOdd, state.range(0) != 0));
        benchmark::DoNotOptimize(f.mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(f.mesh.indices.size() / 3);
    label(state);
}
BENCHMARK(BM_Fill1000Segments)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

quorble::core::Shape shape_of(quorble::core::ShapeType type, float w, float h, float roundness) {
    quorble::core::Shape s;
    s.shape_type = std::move(type);
    s.width = w;
    s.height = h;
    s.roundness = roundness;
    return s;
}

// A typical simple shape: a five-pointed star with rounded corners (about
// 40 flattened segments).
void BM_FillSimpleShape(benchmark::State& state) {
    const TessPath path =
        build_shape_path(shape_of(quorble::core::ShapeType::Star{5, 0.5f}, 200, 200, 20));
    Filler f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.fill(path, FillRule::NonZero, state.range(0) != 0));
    }
    state.counters["triangles"] = static_cast<double>(f.mesh.indices.size() / 3);
    label(state);
}
BENCHMARK(BM_FillSimpleShape)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Twenty ordinary shapes whose size changes every frame, as an animated
// composition re-tessellates them: one iteration is one frame's fills.
void BM_FillAnimatedComposition20(benchmark::State& state) {
    using quorble::core::ShapeType;
    const ShapeType kinds[] = {ShapeType::Rect{}, ShapeType::Circle{}, ShapeType::Star{5, 0.45f},
                               ShapeType::Polygon{6}, ShapeType::Star{12, 0.7f}};
    Filler f;
    std::uint64_t frame = 0;
    std::vector<TessPath> paths(20);
    for (auto _ : state) {
        const float t = static_cast<float>(frame++ % 60) / 60.0f;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            paths[i] = build_shape_path(shape_of(kinds[i % 5], 100.0f + 80.0f * t + float(i),
                                                 120.0f - 40.0f * t, i % 2 == 0 ? 0.0f : 25.0f));
            benchmark::DoNotOptimize(f.fill(paths[i], FillRule::NonZero, state.range(0) != 0));
        }
    }
    label(state);
}
BENCHMARK(BM_FillAnimatedComposition20)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The glyph outlines of a 200-character paragraph, filled glyph by glyph as
// text preparation does.
void BM_FillParagraphGlyphs200(benchmark::State& state) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto face = quorble::core::text::FontFace::open(bytes, 0);
    if (!face) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const char* text =
        "The quick brown fox jumps over the lazy dog while a motion graphics editor "
        "redraws every animated glyph of this paragraph, frame after frame, sixty times "
        "each second, so fills must be quick: 0123456789 @#&%?!";
    std::vector<TessPath> glyphs;
    for (std::size_t i = 0; i < 200; ++i) {
        const char32_t c = static_cast<unsigned char>(text[i % 200]);
        TessPath p;
        append_segments(p, quorble::core::text::build_plain_char_geometry(*face, c, 0.05f).outline);
        glyphs.push_back(std::move(p));
    }
    Filler f;
    for (auto _ : state) {
        for (const TessPath& g : glyphs) {
            benchmark::DoNotOptimize(f.fill(g, FillRule::NonZero, state.range(0) != 0));
        }
    }
    label(state);
}
BENCHMARK(BM_FillParagraphGlyphs200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
// under the crossing cap. It crosses itself, so libGLU fills it either way.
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
