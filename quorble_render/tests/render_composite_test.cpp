// The layer compositor on lavapipe: blend modes against a CPU reference of
// their formulas, opacity, track mattes, and frames of more layers than the
// shared buffers first hold.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core/components/matte.h"
#include "render/init.h"
#include "render/prepare/instance.h"
#include "render/prepare/prepare_context.h"
#include "render/uniforms.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

using V3 = std::array<double, 3>;

double lum(const V3& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

V3 clip_color(V3 c) {
  const double l = lum(c);
  const double n = std::min({c[0], c[1], c[2]});
  const double x = std::max({c[0], c[1], c[2]});
  if (n < 0)
    for (auto& v : c) v = l + (v - l) * l / std::max(l - n, 0.00001);
  if (x > 1)
    for (auto& v : c) v = l + (v - l) * (1 - l) / std::max(x - l, 0.00001);
  for (auto& v : c) v = std::clamp(v, 0.0, 1.0);
  return c;
}

V3 set_lum(V3 c, double l) {
  const double d = l - lum(c);
  for (auto& v : c) v += d;
  return clip_color(c);
}

double rem(double x, double y) { return x - y * std::trunc(x / y); }

V3 to_hsl(const V3& c) {
  const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
  const double d = mx - mn, l = (mx + mn) * 0.5;
  double h = 0, s = 0;
  if (d > 0.00001) {
    s = d / std::max(1 - std::fabs(2 * l - 1), 0.00001);
    if (mx == c[0]) h = rem((c[1] - c[2]) / d, 6);
    else if (mx == c[1]) h = (c[2] - c[0]) / d + 2;
    else h = (c[0] - c[1]) / d + 4;
    h = rem(h / 6 + 1, 1);
  }
  return {h, s, l};
}

double hue_to_rgb(double p, double q, double hue) {
  const double h = rem(hue + 1, 1);
  if (h < 1.0 / 6) return p + (q - p) * 6 * h;
  if (h < 0.5) return q;
  if (h < 2.0 / 3) return p + (q - p) * (2.0 / 3 - h) * 6;
  return p;
}

V3 from_hsl(const V3& hsl) {
  const double h = hsl[0], s = hsl[1], l = hsl[2];
  if (s <= 0.00001) return {l, l, l};
  const double q = l >= 0.5 ? l + s - l * s : l * (1 + s);
  const double p = 2 * l - q;
  return {hue_to_rgb(p, q, h + 1.0 / 3), hue_to_rgb(p, q, h), hue_to_rgb(p, q, h - 1.0 / 3)};
}

// The blend-mode table, per channel unless stated.
V3 render_composite_blend(const V3& f, const V3& b, int mode) {
  auto each = [&](auto fn) { return V3{fn(f[0], b[0]), fn(f[1], b[1]), fn(f[2], b[2])}; };
  switch (mode) {
    case 1: return each([](double f, double b) { return std::min(f + b, 1.0); });
    case 2: return each([](double f, double b) { return f * b; });
    case 3: return each([](double f, double b) { return 1 - (1 - f) * (1 - b); });
    case 4: return each([](double f, double b) { return b >= 0.5 ? 1 - 2 * (1 - f) * (1 - b) : 2 * f * b; });
    case 5: return each([](double f, double b) {
        if (f >= 0.5) {
          const double d = b >= 0.25 ? std::sqrt(std::max(b, 0.0)) : ((16 * b - 12) * b + 4) * b;
          return b + (2 * f - 1) * (d - b);
        }
        return b - (1 - 2 * f) * b * (1 - b);
      });
    case 6: return each([](double f, double b) { return f >= 0.5 ? 1 - 2 * (1 - f) * (1 - b) : 2 * f * b; });
    case 7: return each([](double f, double b) { return std::fabs(f - b); });
    case 8: return each([](double f, double b) { return f + b - 2 * f * b; });
    case 9: return each([](double f, double b) { return std::min(b / std::max(1 - f, 0.00001), 1.0); });
    case 10: return each([](double f, double b) { return std::max(1 - (1 - b) / std::max(f, 0.00001), 0.0); });
    case 11: return each([](double f, double b) { return std::min(f, b); });
    case 12: return each([](double f, double b) { return std::max(f, b); });
    case 13: return each([](double f, double b) { return std::max(b - f, 0.0); });
    case 14: { const V3 hf = to_hsl(f), hb = to_hsl(b); return from_hsl({hf[0], hb[1], hb[2]}); }
    case 15: { const V3 hf = to_hsl(f), hb = to_hsl(b); return from_hsl({hb[0], hf[1], hb[2]}); }
    case 16: return set_lum(f, lum(b));
    case 17: return set_lum(b, lum(f));
    default: return f;
  }
}

// Premultiplied 8-bit result of the blend composite of a premultiplied
// foreground over a premultiplied background.
Rgba8 reference(const std::array<int, 4>& fg, const std::array<int, 4>& bg, int mode, double opacity) {
  const double fa = fg[3] / 255.0, ba = bg[3] / 255.0;
  if (fa <= 0) return {bg[0], bg[1], bg[2], bg[3]};
  const V3 F{fg[0] / 255.0 / fa, fg[1] / 255.0 / fa, fg[2] / 255.0 / fa};
  const V3 B = ba > 0 ? V3{bg[0] / 255.0 / ba, bg[1] / 255.0 / ba, bg[2] / 255.0 / ba} : V3{0, 0, 0};
  const V3 K = render_composite_blend(F, B, mode);
  const double e = fa * opacity;
  auto q = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  Rgba8 out{};
  int* o[3] = {&out.r, &out.g, &out.b};
  for (int i = 0; i < 3; ++i) *o[i] = q(bg[i] / 255.0 * (1 - e) + e * ((1 - ba) * F[i] + ba * K[i]));
  out.a = q(e + ba * (1 - e));
  return out;
}

// Pixel pairs that cross each mode's thresholds: dark and light, half
// transparent, saturated and grey, and a transparent background.
const std::array<std::array<int, 4>, 8> kForeground{{{255, 0, 0, 255},
                                                     {64, 128, 192, 255},
                                                     {100, 50, 20, 128},
                                                     {255, 255, 255, 255},
                                                     {0, 0, 0, 255},
                                                     {200, 180, 30, 255},
                                                     {30, 200, 90, 200},
                                                     {120, 60, 200, 255}}};
const std::array<std::array<int, 4>, 8> kBackground{{{0, 0, 255, 255},
                                                     {200, 100, 40, 255},
                                                     {128, 128, 128, 255},
                                                     {50, 60, 70, 255},
                                                     {230, 40, 40, 255},
                                                     {20, 40, 200, 255},
                                                     {90, 45, 10, 128},
                                                     {0, 0, 0, 0}}};

std::vector<std::uint8_t> render_composite_flatten(const std::array<std::array<int, 4>, 8>& px) {
  std::vector<std::uint8_t> out;
  for (const auto& p : px)
    for (int c : p) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

class CompositeTest : public RendererTest {};

TEST_F(CompositeTest, EveryBlendModeMatchesItsFormula) {
  start(8, 1);
  const core::EntityId layer = composition.create_entity("Layer");
  const auto fg = texture_of(8, 1, render_composite_flatten(kForeground));
  const auto fg_view = view_of(fg);
  // 18 is past the table and acts as Normal.
  for (int mode = 1; mode <= 18; ++mode) {
    fill_composition(render_composite_flatten(kBackground));
    auto e = encoder();
    renderer->composite_layer_with_blend(composition, e, layer, 0, fg_view, core::Mat4::identity(),
                                         static_cast<std::uint8_t>(mode), 0.75f, {-4, -0.5f, 4, 0.5f});
    submit(e);
    const auto image = read_composition();
    for (std::uint32_t x = 0; x < 8; ++x)
      EXPECT_TRUE(near(pixel_at(image, x, 0), reference(kForeground[x], kBackground[x], mode, 0.75), 2))
          << "mode " << mode << " pixel " << x;
  }
}

TEST_F(CompositeTest, BlendOverTransparentBackgroundKeepsPremultipliedColour) {
  start(8, 1);
  const core::EntityId layer = composition.create_entity("Layer");
  fill_composition(std::vector<std::uint8_t>(32, 0));
  const auto fg = texture_of(8, 1, render_composite_flatten(kForeground));
  auto e = encoder();
  renderer->composite_layer_with_blend(composition, e, layer, 0, view_of(fg), core::Mat4::identity(),
                                       2, 1.0f, {-4, -0.5f, 4, 0.5f});
  submit(e);
  const auto image = read_composition();
  for (std::uint32_t x = 0; x < 8; ++x) {
    const auto& f = kForeground[x];
    EXPECT_TRUE(near(pixel_at(image, x, 0), {f[0], f[1], f[2], f[3]}, 1)) << x;
  }
}

// Blend-mode layers read a copy of only the pixels they cover: a later
// layer off the centre must see the background of its own moment, not what
// an earlier copy left there.
TEST_F(CompositeTest, ASmallBlendLayerReadsTheCurrentBackgroundUnderIt) {
  start(16, 8);
  const core::EntityId layer = composition.create_entity("Layer");
  const std::array<int, 4> fg{100, 100, 100, 255};
  const auto fg_view = view_of(texture_of(1, 1, {100, 100, 100, 255}));
  fill_composition(std::vector<std::uint8_t>(16 * 8 * 4, 200));
  auto first = encoder();
  renderer->composite_layer_with_blend(composition, first, layer, 0, fg_view, core::Mat4::identity(), 3,
                                       1.0f, {-8, -4, 8, 4});
  submit(first);
  std::vector<std::uint8_t> background;
  for (int i = 0; i < 16 * 8; ++i)
    for (int c : {i * 7 % 256, i * 13 % 256, i * 29 % 256, 255}) background.push_back(std::uint8_t(c));
  fill_composition(background);
  auto second = encoder();
  renderer->composite_layer_with_blend(composition, second, layer, 0, fg_view, core::Mat4::identity(), 3,
                                       1.0f, {3, 1, 6, 3});
  submit(second);
  const auto image = read_composition();
  int blended = 0;
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) {
      const std::size_t i = (y * 16 + x) * 4;
      const std::array<int, 4> bg{background[i], background[i + 1], background[i + 2], background[i + 3]};
      const Rgba8 got = pixel_at(image, x, y);
      if (near(got, {bg[0], bg[1], bg[2], bg[3]}, 0)) continue;
      ++blended;
      EXPECT_TRUE(near(got, reference(fg, bg, 3, 1.0), 2)) << "pixel " << x << ", " << y;
    }
  EXPECT_EQ(blended, 6);
}

TEST(CompositeVertices, PixelRegionOfAQuad) {
  const core::Mat4 id = core::Mat4::identity();
  // Quads in clip space over a 100 x 50 target.
  struct Case {
    Bounds clip;
    std::uint32_t pad;
    std::optional<std::array<std::uint32_t, 4>> region;
  } cases[] = {
      {{-1, -1, 1, 1}, 2, std::array<std::uint32_t, 4>{0, 0, 100, 50}},
      {{0, 0, 0.5f, 0.4f}, 0, std::array<std::uint32_t, 4>{50, 15, 25, 10}},  // top right, rows down
      {{0, 0, 0.5f, 0.4f}, 2, std::array<std::uint32_t, 4>{48, 13, 29, 14}},
      {{0.9f, -1.5f, 3, -0.9f}, 1, std::array<std::uint32_t, 4>{94, 46, 6, 4}},  // clipped to the target
      {{1.5f, 0, 2, 1}, 1, std::nullopt},  // off the target
  };
  for (const auto& c : cases)
    EXPECT_EQ(quad_pixel_region(compute_composite_vertices_with_projection(c.clip, id, id, 1), 100, 50, c.pad),
              c.region)
        << c.clip[0] << " " << c.clip[1];
  core::Mat4 inf = id;
  inf.at(0, 0) = std::numeric_limits<float>::infinity();
  EXPECT_EQ(quad_pixel_region(compute_composite_vertices_with_projection({0, 0, 1, 1}, inf, id, 1), 100, 50, 0),
            (std::array<std::uint32_t, 4>{0, 0, 100, 50}));
}

TEST_F(CompositeTest, TwoLayersWithOpacityComposeSourceOver) {
  start(4, 4, 2);
  const core::EntityId bottom = composition.create_entity("Bottom");
  const core::EntityId top = composition.create_entity("Top");
  fill_composition(std::vector<std::uint8_t>(64, 0));
  std::vector<std::uint8_t> red, green;
  for (int i = 0; i < 16; ++i) {
    red.insert(red.end(), {255, 0, 0, 255});
    green.insert(green.end(), {0, 128, 0, 128});  // premultiplied half green
  }
  const auto r = texture_of(4, 4, red), g = texture_of(4, 4, green);
  auto e = encoder();
  const Bounds whole{-2, -2, 2, 2};
  // The top layer covers the right half only.
  renderer->composite_layer_normal(composition, e, bottom, 0, view_of(r), core::Mat4::identity(), whole, 1.0f);
  renderer->composite_layer_normal(composition, e, top, 1, view_of(g), core::Mat4::identity(), {0, -2, 2, 2}, 0.5f);
  submit(e);
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 0, 1), {255, 0, 0, 255}, 1));
  // 0.5 x half-alpha green over red: alpha e = 0.25.
  EXPECT_TRUE(near(pixel_at(image, 3, 1), {191, 64, 0, 255}, 2));
  EXPECT_EQ(renderer->frame_counters.draw_calls, 2u);
}

TEST_F(CompositeTest, BatchedLayersDrawInOnePassBackToFront) {
  start(2, 1, 3);
  fill_composition(std::vector<std::uint8_t>(8, 0));
  const auto a = composition.create_entity("A"), b = composition.create_entity("B"),
             c = composition.create_entity("C");
  const auto red = texture_of(1, 1, {255, 0, 0, 255}), green = texture_of(1, 1, {0, 255, 0, 255}),
             blue = texture_of(1, 1, {0, 0, 255, 255});
  const std::vector<NormalBatchEntry> entries{
      {a, 0, view_of(red), 0, core::Mat4::identity(), {-1, -0.5f, 1, 0.5f}, 1.0f},
      {b, 1, view_of(green), 0, core::Mat4::identity(), {-1, -0.5f, 0, 0.5f}, 1.0f},
      {c, 2, view_of(blue), 0, core::Mat4::identity(), {0, -0.5f, 1, 0.5f}, 0.0f}};
  auto e = encoder();
  renderer->composite_normal_layers_batched(composition, e, entries);
  submit(e);
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 0, 0), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(pixel_at(image, 1, 0), {255, 0, 0, 255}, 0));
  EXPECT_EQ(renderer->frame_counters.render_passes, 1u);
  EXPECT_EQ(renderer->frame_counters.draw_calls, 3u);
}

// A matte layer covering the left half (luminance: white left, black
// right, all opaque); the matted layer is opaque red everywhere.
struct MatteCase {
  core::MaskMode mode;
  bool inverted;
  Rgba8 left, right;
};

TEST_F(CompositeTest, TrackMatteModesAndInversion) {
  const Rgba8 red{255, 0, 0, 255}, clear{0, 0, 0, 0};
  const MatteCase cases[] = {
      {core::MaskMode::Alpha, false, red, clear},
      {core::MaskMode::Alpha, true, clear, red},
      {core::MaskMode::InverseAlpha, false, clear, red},
      {core::MaskMode::InverseAlpha, true, red, clear},
      {core::MaskMode::Luminance, false, red, clear},
      {core::MaskMode::Luminance, true, clear, red},
      {core::MaskMode::InverseLuminance, false, clear, red},
      {core::MaskMode::InverseLuminance, true, red, clear},
  };
  for (const auto& c : cases) {
    start(4, 2, 2);
    const auto layer = composition.create_entity("Layer");
    const auto matte = composition.create_entity("Matte");
    std::vector<std::uint8_t> red_px, matte_px;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        red_px.insert(red_px.end(), {255, 0, 0, 255});
        const bool left = x < 2;
        // Alpha modes see the alpha; luminance modes see white vs black.
        if (c.mode == core::MaskMode::Alpha || c.mode == core::MaskMode::InverseAlpha)
          matte_px.insert(matte_px.end(), left ? std::initializer_list<std::uint8_t>{0, 0, 0, 255}
                                               : std::initializer_list<std::uint8_t>{0, 0, 0, 0});
        else
          matte_px.insert(matte_px.end(), left ? std::initializer_list<std::uint8_t>{255, 255, 255, 255}
                                               : std::initializer_list<std::uint8_t>{0, 0, 0, 255});
      }
    const auto lt = texture_of(4, 2, red_px), mt = texture_of(4, 2, matte_px);
    const Bounds whole{-2, -1, 2, 1};
    auto e = encoder();
    auto masked = renderer->apply_track_matte(composition, e, layer, 0, {lt, view_of(lt), whole},
                                              core::Mat4::identity(), matte,
                                              {mt, view_of(mt), whole}, core::Mat4::identity(),
                                              core::applied_matte_mode(c.mode, c.inverted));
    ASSERT_TRUE(masked) << masked.error().message;
    submit(e);
    const auto image = read(masked->texture);
    EXPECT_TRUE(near(pixel_at(image, 0, 0), c.left, 1)) << int(c.mode) << " inverted " << c.inverted;
    EXPECT_TRUE(near(pixel_at(image, 3, 1), c.right, 1)) << int(c.mode) << " inverted " << c.inverted;
  }
}

TEST_F(CompositeTest, ATrackMatteAtASlotPastTheBuffersIsRefusedNotDrawnEmpty) {
  start(4, 2, 2);
  const auto layer = composition.create_entity("Layer");
  const auto matte = composition.create_entity("Matte");
  const auto lt = texture_of(1, 1, {255, 0, 0, 255}), mt = texture_of(1, 1, {0, 0, 0, 255});
  const Bounds whole{-2, -1, 2, 1};
  const std::uint32_t past = renderer->resources.buffers.layout.slot_capacity;
  auto e = encoder();
  const auto masked = renderer->apply_track_matte(
      composition, e, layer, past, {lt, view_of(lt), whole}, core::Mat4::identity(), matte,
      {mt, view_of(mt), whole}, core::Mat4::identity(), core::MaskMode::Alpha);
  ASSERT_FALSE(masked);
  EXPECT_NE(masked.error().message.find("uniform slot " + std::to_string(past)), std::string::npos)
      << masked.error().message;
  submit(e);
}

TEST_F(CompositeTest, MoreThan256LayersEachKeepTheirOwnQuad) {
  constexpr std::uint32_t kLayers = 300;
  start(kLayers, 1, kLayers);
  EXPECT_GE(renderer->resources.buffers.layout.slot_capacity, kLayers);
  fill_composition(std::vector<std::uint8_t>(kLayers * 4, 0));
  const auto white = texture_of(1, 1, {255, 255, 255, 255});
  const auto view = view_of(white);
  auto e = encoder();
  // Layer i covers column i only, with an opacity that names it; one blend
  // layer and one normal layer per slot would collide if any two slots
  // shared a region.
  const float half = kLayers / 2.0f;
  for (std::uint32_t i = 0; i < kLayers; ++i) {
    const auto layer = composition.create_entity("L" + std::to_string(i));
    const Bounds column{float(i) - half, -0.5f, float(i) + 1 - half, 0.5f};
    const float opacity = float(i % 200 + 50) / 255.0f;
    if (i % 2)
      renderer->composite_layer_normal(composition, e, layer, i, view, core::Mat4::identity(), column, opacity);
    else
      renderer->composite_layer_with_blend(composition, e, layer, i, view, core::Mat4::identity(), 12,
                                           opacity, column);
  }
  submit(e);
  const auto image = read_composition();
  for (std::uint32_t i = 0; i < kLayers; ++i) {
    const int a = int(i % 200 + 50);
    EXPECT_TRUE(near(pixel_at(image, i, 0), {a, a, a, a}, 1)) << "column " << i;
  }
}

TEST_F(CompositeTest, NonInvertibleTransformDrawsNothing) {
  start(4, 4);
  fill_composition(std::vector<std::uint8_t>(64, 0));
  const auto layer = composition.create_entity("Flat");
  const auto white = texture_of(1, 1, {255, 255, 255, 255});
  core::Mat4 flat = core::Mat4::identity();
  flat.at(0, 0) = std::numeric_limits<float>::infinity();  // an overflowed scale
  auto e = encoder();
  renderer->composite_layer_normal(composition, e, layer, 0, view_of(white), flat, {-2, -2, 2, 2}, 1.0f);
  renderer->composite_layer_with_blend(composition, e, layer, 0, view_of(white), flat, 3, 1.0f, {-2, -2, 2, 2});
  submit(e);
  const auto image = read_composition();
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_TRUE(near(pixel_at(image, x, y), {0, 0, 0, 0}, 0));
  EXPECT_EQ(renderer->frame_counters.draw_calls, 0u);
  EXPECT_EQ(renderer->frame_counters.skipped_draws, 2u);
}

TEST_F(CompositeTest, ExpandedLayerKeepsTheSourceInItsMiddle) {
  start(100, 50);
  renderer->preview_scale_percent = 50;
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 50 * 25; ++i) px.insert(px.end(), {0, 0, 255, 255});
  const auto source = texture_of(50, 25, px);
  auto e = encoder();
  auto expanded = renderer->expand_layer_to_padded_aabb(e, {source, view_of(source), {-50, -25, 50, 25}},
                                                        {-60, -25, 60, 25});
  ASSERT_TRUE(expanded) << expanded.error().message;
  submit(e);
  ASSERT_EQ(expanded->texture.width(), 60u);
  ASSERT_EQ(expanded->texture.height(), 25u);
  const auto image = read(expanded->texture);
  EXPECT_TRUE(near(pixel_at(image, 2, 12), {0, 0, 0, 0}, 0));
  EXPECT_TRUE(near(pixel_at(image, 30, 12), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(pixel_at(image, 57, 12), {0, 0, 0, 0}, 0));
}

TEST_F(CompositeTest, MotionBlurAveragesItsSamples) {
  start(2, 1);
  fill_composition(std::vector<std::uint8_t>(8, 0));
  const auto layer = composition.create_entity("Moving");
  const auto white = texture_of(1, 1, {255, 255, 255, 255});
  core::Mat4 shifted = core::Mat4::identity();
  shifted.at(0, 3) = 1.0f;
  const core::MotionBlurSample samples[] = {{core::Mat4::identity(), 0.5f}, {shifted, 0.5f}};
  LayerCompositeRecord record;
  record.layer = layer;
  record.motion_blur = true;
  record.motion_blur_samples = 2;
  record.texture = view_of(white);
  record.bounds = {-1, -0.5f, 0, 0.5f};
  auto e = encoder();
  renderer->composite_layer(composition, e, record, samples);
  submit(e);
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 0, 0), {128, 128, 128, 128}, 1));
  EXPECT_TRUE(near(pixel_at(image, 1, 0), {128, 128, 128, 128}, 1));
}

// A white texel at the left of a 2 x 1 grey frame, its samples moving it
// one pixel right.
TEST_F(CompositeTest, MotionBlurNeedsTwoSamplesAndBlendsItsAccumulation) {
  core::Mat4 shifted = core::Mat4::identity();
  shifted.at(0, 3) = 1.0f;
  const std::vector<core::MotionBlurSample> one{{shifted, 1.0f}};
  const std::vector<core::MotionBlurSample> two{{core::Mat4::identity(), 0.5f}, {shifted, 0.5f}};
  const struct {
    const std::vector<core::MotionBlurSample>* samples;
    std::uint8_t blend;
    float opacity;
    Rgba8 left, right;
  } cases[] = {
      // One sample: drawn as a plain layer where it stands, at its opacity.
      {&one, 0, 0.5f, {191, 191, 191, 255}, {128, 128, 128, 255}},
      // Two samples under Multiply: half-strength white in both pixels,
      // multiplied over the grey at opacity 1 (normal would give 191).
      {&two, 2, 1.0f, {128, 128, 128, 255}, {128, 128, 128, 255}},
      {&two, 0, 1.0f, {191, 191, 191, 255}, {191, 191, 191, 255}},
  };
  for (const auto& c : cases) {
    start(2, 1);
    fill_composition({128, 128, 128, 255, 128, 128, 128, 255});
    const auto white = texture_of(1, 1, {255, 255, 255, 255});
    LayerCompositeRecord record;
    record.layer = composition.create_entity("Moving");
    record.motion_blur = true;
    record.motion_blur_samples = std::uint32_t(c.samples->size());
    record.blend_mode = c.blend;
    record.opacity = c.opacity;
    record.texture = view_of(white);
    record.bounds = {-1, -0.5f, 0, 0.5f};
    auto e = encoder();
    renderer->composite_layer(composition, e, record, *c.samples);
    submit(e);
    const auto image = read_composition();
    EXPECT_TRUE(near(pixel_at(image, 0, 0), c.left, 2)) << c.samples->size() << " samples, mode " << int(c.blend);
    EXPECT_TRUE(near(pixel_at(image, 1, 0), c.right, 2)) << c.samples->size() << " samples, mode " << int(c.blend);
  }
}

TEST_F(CompositeTest, MultisampledRendererSoftensQuadEdgesOnly) {
  make_renderer(4);
  start(8, 8);
  fill_composition(std::vector<std::uint8_t>(256, 0));
  const auto layer = composition.create_entity("Edged");
  std::vector<std::uint8_t> white(16 * 16 * 4, 255);
  const auto t = texture_of(16, 16, white);
  // A quad whose edges fall in the middle of pixel columns 1 and 6.
  auto e = encoder();
  renderer->composite_layer_normal(composition, e, layer, 0, view_of(t), core::Mat4::identity(),
                                   {-2.5f, -2.5f, 2.5f, 2.5f}, 1.0f);
  renderer->composite_layer_with_blend(composition, e, layer, 1, view_of(t), core::Mat4::identity(), 12,
                                       1.0f, {-2.5f, -2.5f, 2.5f, 2.5f});
  submit(e);
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 4, 4), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixel_at(image, 0, 4), {0, 0, 0, 0}, 0));
  const int edge = pixel_at(image, 1, 4).a;
  EXPECT_GT(edge, 40);
  EXPECT_LT(edge, 215);
}

TEST_F(CompositeTest, MultisampledLayerRasterResolvesIntoTheLayerTexture) {
  make_renderer(4);
  start(8, 8);
  RenderData data;
  const auto quad = centered_textured_quad(4, 4);
  append_batch(data, quad.vertices, quad.indices,
               InstanceRaw::solid(frame_projection(8, 8), core::Color{0, 1, 0, 1}, 1.0f));
  auto e = encoder();
  auto layer = renderer->render_layer_to_texture(e, data);
  ASSERT_TRUE(layer) << layer.error().message;
  submit(e);
  const auto image = read(layer->texture);
  EXPECT_TRUE(near(pixel_at(image, 4, 4), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(pixel_at(image, 0, 0), {0, 0, 0, 0}, 0));
  EXPECT_EQ(layer->bounds, (Bounds{-4, -4, 4, 4}));
}

// A layer's texture covers only the part of the frame it draws on, and the
// composited frame is what a whole-frame texture would give: the rectangle
// exactly where the layer puts it, nothing elsewhere.
TEST_F(CompositeTest, LayerTextureCoversOnlyWhatTheLayerDraws) {
  constexpr std::uint32_t kW = 256, kH = 128;
  const struct {
    const char* name;
    float cx, cy, w, h;  // layer pixels, y up, origin at the frame's centre
    bool trimmed;
  } cases[] = {
      {"small quad off the centre", 60, 30, 20, 10, true},
      {"quad over the frame's corner", -120, -60, 40, 30, true},
      {"quad larger than the frame", 0, 0, 300, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(kW, kH);
    fill_composition(std::vector<std::uint8_t>(std::size_t{kW} * kH * 4, 0));
    TexturedQuad quad = centered_textured_quad(c.w, c.h);
    for (Vertex& v : quad.vertices) {
      v.position[0] += c.cx;
      v.position[1] += c.cy;
    }
    RenderData data;
    append_batch(data, quad.vertices, quad.indices,
                 InstanceRaw::solid(frame_projection(kW, kH), core::Color{0, 0, 1, 1}, 1.0f));
    auto e = encoder();
    auto layer = renderer->render_layer_to_texture(e, data);
    ASSERT_TRUE(layer) << layer.error().message;
    EXPECT_EQ(layer->texture.width() < kW || layer->texture.height() < kH, c.trimmed);
    const auto id = composition.create_entity("Layer");
    const std::vector<NormalBatchEntry> entries{
        {id, 0, layer->view, 0, core::Mat4::identity(), layer->bounds, 1.0f}};
    renderer->composite_normal_layers_batched(composition, e, entries);
    submit(e);
    const auto image = read_composition();
    int wrong = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) {
        const float px = float(x) + 0.5f - kW / 2.0f, py = kH / 2.0f - float(y) - 0.5f;
        const bool inside = std::fabs(px - c.cx) < c.w / 2 && std::fabs(py - c.cy) < c.h / 2;
        const Rgba8 want = inside ? Rgba8{0, 0, 255, 255} : Rgba8{0, 0, 0, 0};
        wrong += near(pixel_at(image, x, y), want, 0) ? 0 : 1;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SlotLayout, RegionsOfTheFirst256SlotsAndTheGrownLayout) {
  SlotLayout l;
  EXPECT_EQ(l.quad_offset(255), 48960u);
  EXPECT_EQ(l.uniform_offset(255), 65280u);
  EXPECT_EQ(l.motion_sample_offset(255, 0), 3182592u);
  EXPECT_EQ(l.composite_vertex_bytes(), 3194880u);
  EXPECT_EQ(l.uniform_bytes(), 65536u);
  EXPECT_FALSE(l.holds(256));
  // Doubled: quads and samples never meet.
  l.slot_capacity = 512;
  EXPECT_TRUE(l.holds(511));
  EXPECT_LE(l.quad_offset(511) + 192, l.motion_sample_offset(0, 0));
  EXPECT_EQ(l.motion_sample_offset(511, 63) + 192, l.composite_vertex_bytes());
}

TEST(CompositeVertices, CornersUvsAndFiniteCheck) {
  const auto quad = compute_composite_vertices_with_projection({-50, -25, 50, 25}, core::Mat4::identity(),
                                                               core::Mat4::identity(), 0.5f);
  EXPECT_EQ(quad[0].clip_position, (std::array<float, 4>{-50, 25, 0, 1}));
  EXPECT_EQ(quad[0].uv, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(quad[5].clip_position, (std::array<float, 4>{50, -25, 0, 1}));
  EXPECT_EQ(quad[5].uv, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(quad[3].opacity, 0.5f);
  EXPECT_TRUE(quad_is_finite(quad));
  core::Mat4 nan = core::Mat4::identity();
  nan.at(1, 1) = std::nanf("");
  EXPECT_FALSE(quad_is_finite(compute_composite_vertices_with_projection({0, 0, 1, 1}, nan,
                                                                         core::Mat4::identity(), 1)));
}

}  // namespace
}  // namespace quorble::render::testing
