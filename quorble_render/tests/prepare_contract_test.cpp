// The render-preparation records: instance packing, the batch append step,
// bounds, the textured quad, the frame projection and the geometry LRU.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/prepare/instance.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_cache.h"
#include "render/prepare/render_data.h"

namespace quorble::render {
namespace {

using core::Color;
using core::ColorStyle;
using core::ColorValue;
using core::GradientStop;

Mat4 some_matrix() {
  Mat4 m;
  for (int i = 0; i < 16; ++i) m.columns[static_cast<std::size_t>(i)] = static_cast<float>(i) + 0.5f;
  return m;
}

std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

TEST(InstanceRaw, GradientStopsAreSortedClampedAndTheLastRepeats) {
  ColorValue v = ColorValue::make_solid({0, 0, 0, 1});
  v.style = ColorStyle::Radial;
  // Stored out of order and out of range; ties at 0.5 go by id.
  v.gradient_stops[0] = GradientStop{7, 1.5f, Color{0.0f, 0.0f, 1.0f, 1.0f}};
  v.gradient_stops[1] = GradientStop{4, 0.5f, Color{0.0f, 1.0f, 0.0f, 0.5f}};
  v.gradient_stops[2] = GradientStop{2, 0.5f, Color{1.0f, 1.0f, 0.0f, 1.0f}};
  v.gradient_stops[3] = GradientStop{9, -0.25f, Color{1.0f, 0.0f, 0.0f, 1.0f}};
  v.gradient_stop_count = 4;
  v.gradient_radius = 25.0f;

  const InstanceRaw inst = InstanceRaw::with_color_value(some_matrix(), v, 0.5f, 1, 2, 3, 4);
  EXPECT_EQ(inst.model_matrix, some_matrix().columns);
  EXPECT_EQ(inst.gradient_points, (std::array<float, 4>{1, 2, 3, 4}));

  const std::uint32_t colors[4] = {rgba(255, 0, 0, 255), rgba(255, 255, 0, 255),
                                   rgba(0, 255, 0, 128), rgba(0, 0, 255, 255)};
  const std::uint32_t positions[4] = {0, 32768, 32768, 65535};
  for (std::size_t i = 0; i < 20; ++i) {
    const std::size_t s = i < 4 ? i : 3;
    EXPECT_EQ(inst.packed[2 * i], colors[s]) << "stop " << i;
    EXPECT_EQ(inst.packed[2 * i + 1] & 0xFFFFu, positions[s]) << "stop " << i;
  }
  EXPECT_EQ(inst.opacity_word(), 32768u);     // 0.5 x 65535 = 32767.5, half away from zero
  EXPECT_EQ(inst.paint_type(), InstanceRaw::kPaintRadial);
  EXPECT_EQ(inst.stop_count(), 4u);
  EXPECT_EQ(inst.packed[5] >> 16, 16384u);    // 0.25 x 65535 = 16383.75
  EXPECT_EQ(inst.packed[7] >> 16, 0u);
  for (std::size_t w = 9; w < 40; w += 2) EXPECT_EQ(inst.packed[w] >> 16, 0u) << "word " << w;
}

TEST(InstanceRaw, FewerThanTwoStopsUseStartAndEnd) {
  ColorValue v = ColorValue::make_solid({0, 0, 0, 1});
  v.style = ColorStyle::Linear;
  v.gradient_start = Color{1.0f, 0.0f, 0.0f, 1.0f};
  v.gradient_end = Color{0.0f, 0.0f, 1.0f, 0.0f};
  v.gradient_stop_count = 1;
  const InstanceRaw inst = InstanceRaw::with_color_value(Mat4::identity(), v, 1.0f, 0, 0, 0, 0);
  EXPECT_EQ(inst.paint_type(), InstanceRaw::kPaintLinear);
  EXPECT_EQ(inst.stop_count(), 2u);
  EXPECT_EQ(inst.packed[0], rgba(255, 0, 0, 255));
  EXPECT_EQ(inst.packed[1] & 0xFFFFu, 0u);
  EXPECT_EQ(inst.packed[2], rgba(0, 0, 255, 0));
  EXPECT_EQ(inst.packed[3] & 0xFFFFu, 65535u);
  EXPECT_EQ(inst.packed[38], rgba(0, 0, 255, 0));
  EXPECT_EQ(inst.opacity_word(), 65535u);
}

TEST(InstanceRaw, SolidPaintFillsEveryStopWithItsColourAndClampsNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ColorValue v = ColorValue::make_solid({1.5f, -0.5f, nan, 0.5f});
  v.gradient_start = Color{0.0f, 1.0f, 0.0f, 1.0f};  // not consulted for a solid paint
  v.gradient_radius = nan;
  const InstanceRaw inst = InstanceRaw::with_color_value(Mat4::identity(), v, 7.0f, 0, 0, 0, 0);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(inst.packed[2 * i], rgba(255, 0, 0, 128));
  EXPECT_EQ(inst.paint_type(), InstanceRaw::kPaintSolid);
  EXPECT_EQ(inst.opacity_word(), 65535u);
  EXPECT_EQ(inst.packed[5] >> 16, 0u);

  const InstanceRaw nan_opacity = InstanceRaw::with_color_value(Mat4::identity(), v, nan, 0, 0, 0, 0);
  EXPECT_EQ(nan_opacity.opacity_word(), 0u);
}

TEST(InstanceRaw, SolidAndDefaultInstance) {
  const Mat4 projection = frame_projection(200, 100);
  const std::vector<InstanceRaw> def = default_instance(projection);
  ASSERT_EQ(def.size(), 1u);
  EXPECT_EQ(def[0], InstanceRaw::with_color_value(projection, ColorValue::make_solid({1, 1, 1, 1}),
                                                  1.0f, 0, 0, 0, 0));
  EXPECT_EQ(def[0].packed[0], 0xFFFFFFFFu);
  EXPECT_EQ(def[0].model_matrix, projection.columns);
  EXPECT_EQ(def[0].gradient_points, (std::array<float, 4>{0, 0, 0, 0}));
  // The default paint radius (100) is a full transition width.
  EXPECT_EQ(def[0].packed[5] >> 16, 65535u);
}

TEST(FrameProjection, OrthographicOfTheCentredRenderArea) {
  const Mat4 m = frame_projection(1920, 1080);
  Mat4 expected = Mat4::identity();
  expected.at(0, 0) = 2.0f / 1920.0f;
  expected.at(1, 1) = 2.0f / 1080.0f;
  expected.at(2, 2) = -0.0005f;
  expected.at(2, 3) = 0.5f;
  EXPECT_EQ(m, expected);
  // The right edge of the area lands on clip x = 1.
  EXPECT_FLOAT_EQ(m.at(0, 0) * 960.0f, 1.0f);
}

TEST(RenderData, BatchesAreOffsetAndBoundsIgnoreNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  RenderData data;
  const Vertex tri[3] = {{{0, 0, 0}, {0, 0}}, {{10, 0, 0}, {0, 0}}, {{0, 5, 0}, {0, 0}}};
  const std::uint32_t idx[3] = {0, 1, 2};
  const Vertex quad[4] = {{{-4, -2, 0}, {0, 0}}, {{nan, 8, 0}, {0, 0}},
                          {{3, nan, 0}, {0, 0}}, {{1, 1, 0}, {0, 0}}};
  const std::uint32_t qidx[6] = {0, 1, 2, 0, 2, 3};
  const InstanceRaw a = InstanceRaw::solid(Mat4::identity(), {1, 0, 0, 1}, 1.0f);
  const InstanceRaw b = InstanceRaw::solid(Mat4::identity(), {0, 1, 0, 1}, 1.0f);
  append_batch(data, tri, idx, a);
  append_batch(data, quad, qidx, b);

  EXPECT_EQ(data.vertices.size(), 7u);
  EXPECT_EQ(data.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
  EXPECT_EQ(data.instances, (std::vector<InstanceRaw>{a, b}));
  using Draw = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(data.draws, (std::vector<Draw>{{0, 3}, {3, 6}}));
  EXPECT_EQ(vertex_bounds(data.vertices), (Bounds{-4, -2, 10, 8}));

  EXPECT_EQ(vertex_bounds({}), (Bounds{0, 0, 0, 0}));
  // Vertices without a single number on an axis must not produce infinite
  // bounds: the layer texture is sized from them.
  const Vertex all_nan[1] = {{{nan, nan, 0}, {0, 0}}};
  EXPECT_EQ(vertex_bounds(all_nan), (Bounds{0, 0, 0, 0}));
}

TEST(RenderData, CenteredTexturedQuad) {
  const TexturedQuad q = centered_textured_quad(200.0f, 100.0f);
  const std::vector<Vertex> expected = {{{-100, -50, 0}, {0, 1}},
                                        {{100, -50, 0}, {1, 1}},
                                        {{100, 50, 0}, {1, 0}},
                                        {{-100, 50, 0}, {0, 0}}};
  EXPECT_EQ(q.vertices, expected);
  EXPECT_EQ(q.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

CachedGeometry geometry_of(float x) {
  CachedGeometry g;
  g.fill_vertices = {Vertex{{x, 0, 0}, {0, 0}}};
  g.fill_indices = {0};
  return g;
}

TEST(RenderCacheGeometry, LeastRecentlyUsedEntryIsEvicted) {
  // A budget of three entries of this size.
  RenderCache cache(3 * RenderCache::geometry_entry_bytes(geometry_of(0)));
  cache.insert_geometry(1, geometry_of(1));
  cache.insert_geometry(2, geometry_of(2));
  cache.insert_geometry(3, geometry_of(3));
  ASSERT_TRUE(cache.get_geometry(1));            // 1 becomes the most recent
  cache.insert_geometry(2, geometry_of(22));     // replaces and refreshes 2
  cache.insert_geometry(4, geometry_of(4));      // evicts 3
  EXPECT_EQ(cache.geometry_size(), 3u);
  EXPECT_FALSE(cache.get_geometry(3));
  EXPECT_EQ(cache.get_geometry(2), geometry_of(22));
  EXPECT_EQ(cache.get_geometry(1), geometry_of(1));
  EXPECT_EQ(cache.get_geometry(4), geometry_of(4));

  // The returned lists are copies: changing them leaves the entry alone.
  auto copy = cache.get_geometry(4);
  copy->fill_vertices.clear();
  EXPECT_EQ(cache.get_geometry(4), geometry_of(4));
}

// A long static text keeps one small mesh per glyph copy: far more than a
// few thousand entries must stay while the text is prepared again.
TEST(RenderCacheGeometry, ManySmallEntriesStayWithinTheDefaultBudget) {
  RenderCache cache;
  constexpr std::uint64_t kGlyphs = 10'000;
  for (std::uint64_t k = 0; k < kGlyphs; ++k) cache.insert_geometry(k, geometry_of(float(k)));
  std::uint64_t hits = 0;
  for (std::uint64_t k = 0; k < kGlyphs; ++k) hits += cache.get_geometry(k).has_value() ? 1 : 0;
  EXPECT_EQ(hits, kGlyphs);
  EXPECT_EQ(cache.geometry_bytes(), kGlyphs * RenderCache::geometry_entry_bytes(geometry_of(0)));
}

TEST(RenderCacheGeometry, BytesBoundTheCache) {
  CachedGeometry big;
  big.fill_vertices.resize(1000);
  big.stroke_indices.resize(500);
  const std::size_t big_bytes = RenderCache::geometry_entry_bytes(big);
  const std::size_t small_bytes = RenderCache::geometry_entry_bytes(geometry_of(0));
  EXPECT_GE(big_bytes, 1000 * sizeof(Vertex) + 500 * sizeof(std::uint32_t));

  RenderCache cache(big_bytes + 2 * small_bytes - 1);
  cache.insert_geometry(1, geometry_of(1));
  cache.insert_geometry(2, geometry_of(2));
  cache.insert_geometry(3, big);  // evicts 1 only
  EXPECT_FALSE(cache.get_geometry(1));
  EXPECT_TRUE(cache.get_geometry(2));
  EXPECT_TRUE(cache.get_geometry(3));
  EXPECT_LE(cache.geometry_bytes(), cache.geometry_budget_bytes());

  // Replacing an entry re-counts it.
  cache.insert_geometry(3, geometry_of(3));
  EXPECT_EQ(cache.geometry_bytes(), 2 * small_bytes);

  // An entry larger than the whole budget is not kept, and drops a stale
  // entry under its key.
  RenderCache tight(big_bytes - 1);
  tight.insert_geometry(7, geometry_of(7));
  tight.insert_geometry(8, geometry_of(8));
  tight.insert_geometry(7, big);
  EXPECT_FALSE(tight.get_geometry(7));
  EXPECT_TRUE(tight.get_geometry(8));
  EXPECT_EQ(tight.geometry_bytes(), small_bytes);

  cache.clear_geometry();
  EXPECT_EQ(cache.geometry_bytes(), 0u);
  EXPECT_EQ(cache.geometry_size(), 0u);
}

TEST(RenderCacheImages, LookupByKeyText) {
  RenderCache cache;
  EXPECT_FALSE(cache.get_image("image:v2:1:1:7"));
  cache.insert_image("image:v2:1:1:7", CachedImage{{}, {}, 640, 480});
  const auto hit = cache.get_image("image:v2:1:1:7");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->width, 640u);
  EXPECT_EQ(hit->height, 480u);
  EXPECT_FALSE(cache.get_image("image:v2:1:1"));
  EXPECT_TRUE(cache.remove_image("image:v2:1:1:7"));
  EXPECT_FALSE(cache.get_image("image:v2:1:1:7"));
}

TEST(RenderCacheImages, ForgetsTheLeastRecentlyUsedBeyondItsCapacity) {
  RenderCache cache;
  const auto key = [](int i) { return "video:v2:" + std::to_string(i); };
  for (int i = 0; i < 128; ++i) cache.insert_image(key(i), CachedImage{{}, {}, 1, 1});
  ASSERT_TRUE(cache.get_image(key(1)));  // looked up: now the most recent
  cache.insert_image(key(128), CachedImage{{}, {}, 1, 1});
  cache.insert_image(key(129), CachedImage{{}, {}, 1, 1});
  EXPECT_EQ(cache.image_count(), 128u);
  EXPECT_FALSE(cache.get_image(key(0)));
  EXPECT_TRUE(cache.get_image(key(1)));
  EXPECT_FALSE(cache.get_image(key(2)));
  EXPECT_TRUE(cache.get_image(key(3)));
  EXPECT_TRUE(cache.get_image(key(129)));
}

TEST(RenderCacheImages, ClearingRuntimeCachesEmptiesImagesAndGeometry) {
  RenderCache cache;
  cache.insert_image("image:v2:1:1:7", CachedImage{{}, {}, 640, 480});
  CachedGeometry geometry;
  geometry.fill_indices = {0, 1, 2};
  cache.insert_geometry(9, geometry);
  cache.clear_runtime_caches_preserve_preview_disk();
  EXPECT_EQ(cache.image_count(), 0u);
  EXPECT_EQ(cache.geometry_size(), 0u);
  EXPECT_EQ(cache.geometry_bytes(), 0u);
  EXPECT_FALSE(cache.get_geometry(9));
}

}  // namespace
}  // namespace quorble::render
