// The nine per-pixel colour adjustments against a CPU reference of their
// formulas, on opaque, half and fully transparent texels; their pooled
// uniform buffers and counters; refused kinds; and a stack of two of one
// kind drawing its own values each.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/distort.h"
#include "render/effect_pipeline.h"
#include "render/effects/basic_color.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

using Px = std::array<float, 4>;  // premultiplied rgba in [0, 1]

// 6 x 4 premultiplied texels: opaque colours on the top rows, half
// transparent ones on the third, fully transparent and nearly transparent
// ones at the bottom, so top differs from bottom and every edge carries
// something distinct.
std::vector<std::uint8_t> basic_color_fixture() {
  const std::uint8_t rows[4][6][4] = {
      {{255, 0, 0, 255}, {51, 102, 153, 255}, {77, 179, 230, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {20, 200, 90, 255}},
      {{0, 255, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 255}, {230, 40, 170, 255}, {10, 60, 250, 255}, {190, 150, 30, 255}},
      {{128, 0, 0, 128}, {25, 51, 76, 128}, {100, 100, 100, 128}, {128, 128, 128, 128}, {5, 90, 60, 128}, {120, 30, 70, 200}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 1}, {40, 20, 10, 60}, {0, 0, 0, 0}, {60, 60, 60, 64}}};
  std::vector<std::uint8_t> px;
  for (const auto& row : rows)
    for (const auto& t : row) px.insert(px.end(), t, t + 4);
  return px;
}

float mixf(float a, float b, float t) { return a * (1.0f - t) + b * t; }

// The prelude's HSL conversions, in f32.
std::array<float, 3> ref_rgb_to_hsl(float r, float g, float b) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  float h = 0.0f;
  if (d > 0.0001f) {
    if (mx == r) {
      float t = (g - b) / d;
      if (g < b) t += 6.0f;
      h = (t - std::floor(t / 6.0f) * 6.0f) / 6.0f;
    } else if (mx == g) {
      h = ((b - r) / d + 2.0f) / 6.0f;
    } else {
      h = ((r - g) / d + 4.0f) / 6.0f;
    }
  }
  const float l = (mx + mn) / 2.0f;
  const float s = d > 0.0001f ? d / (1.0f - std::fabs(2.0f * l - 1.0f)) : 0.0f;
  return {h, s, l};
}

std::array<float, 3> ref_hsl_to_rgb(float h, float s, float l) {
  const float c = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  const float h6 = h * 6.0f;
  const float x = c * (1.0f - std::fabs((h6 - std::floor(h6 / 2.0f) * 2.0f) - 1.0f));
  const float m = l - c / 2.0f;
  std::array<float, 3> base;
  if (h < 1.0f / 6.0f) base = {c, x, 0};
  else if (h < 2.0f / 6.0f) base = {x, c, 0};
  else if (h < 3.0f / 6.0f) base = {0, c, x};
  else if (h < 4.0f / 6.0f) base = {0, x, c};
  else if (h < 5.0f / 6.0f) base = {x, 0, c};
  else base = {c, 0, x};
  return {base[0] + m, base[1] + m, base[2] + m};
}

// A reference formula; `nudge` shifts the one comparison or floor a kind
// makes, so a texel sitting on a step may fall either way.
using Reference = std::function<Px(const Px&, float nudge)>;

struct Case {
  const char* name;
  core::Effect effect;
  std::unique_ptr<EffectRenderHandler> (*make)();
  Reference reference;
};

template <class H>
std::unique_ptr<EffectRenderHandler> make_handler() {
  return std::make_unique<H>();
}

template <class E, class F>
core::Effect effect_with(F&& set) {
  E e;
  set(e);
  return core::Effect(std::move(e));
}

Px per_channel(const Px& c, const std::function<float(float)>& f) { return {f(c[0]), f(c[1]), f(c[2]), c[3]}; }

std::vector<Case> basic_color_cases() {
  std::vector<Case> cases;
  cases.push_back({"HueSaturation", effect_with<core::HueSaturationEffect>([](auto& e) {
                     e.hue.set_base(120.0f);
                     e.saturation.set_base(0.6f);
                     e.lightness.set_base(0.1f);
                   }),
                   &make_handler<HueSaturationHandler>, [](const Px& c, float) -> Px {
                     if (c[3] < 0.001f) return c;
                     auto hsl = ref_rgb_to_hsl(c[0] / c[3], c[1] / c[3], c[2] / c[3]);
                     float h = hsl[0] + 120.0f / 360.0f;
                     h -= std::floor(h);
                     const auto rgb = ref_hsl_to_rgb(h, std::clamp(hsl[1] * 0.6f, 0.0f, 1.0f),
                                                     std::clamp(hsl[2] + 0.1f, 0.0f, 1.0f));
                     return {rgb[0] * c[3], rgb[1] * c[3], rgb[2] * c[3], c[3]};
                   }});
  cases.push_back({"BrightnessContrast", effect_with<core::BrightnessContrastEffect>([](auto& e) {
                     e.brightness.set_base(0.1f);
                     e.contrast.set_base(1.5f);
                   }),
                   &make_handler<BrightnessContrastHandler>, [](const Px& c, float) -> Px {
                     if (c[3] < 0.001f) return c;
                     return per_channel(c, [&](float x) {
                       return std::clamp((x / c[3] + 0.1f - 0.5f) * 1.5f + 0.5f, 0.0f, 1.0f) * c[3];
                     });
                   }});
  cases.push_back({"Sepia", effect_with<core::SepiaEffect>([](auto& e) { e.intensity.set_base(0.8f); }),
                   &make_handler<SepiaHandler>, [](const Px& c, float) -> Px {
                     if (c[3] < 0.001f) return c;
                     const float r = 0.393f * c[0] + 0.769f * c[1] + 0.189f * c[2];
                     const float g = 0.349f * c[0] + 0.686f * c[1] + 0.168f * c[2];
                     const float b = 0.272f * c[0] + 0.534f * c[1] + 0.131f * c[2];
                     return {mixf(c[0], r, 0.8f), mixf(c[1], g, 0.8f), mixf(c[2], b, 0.8f), c[3]};
                   }});
  cases.push_back({"Invert", effect_with<core::InvertEffect>([](auto& e) { e.strength.set_base(0.75f); }),
                   &make_handler<InvertHandler>, [](const Px& c, float) -> Px {
                     if (c[3] < 0.001f) return c;
                     return per_channel(c, [&](float x) { return mixf(x, c[3] - x, 0.75f); });
                   }});
  cases.push_back({"Exposure", effect_with<core::ExposureEffect>([](auto& e) { e.exposure.set_base(-1.0f); }),
                   &make_handler<ExposureHandler>,
                   [](const Px& c, float) { return per_channel(c, [](float x) { return x * 0.5f; }); }});
  cases.push_back({"Solarize", effect_with<core::SolarizeEffect>([](auto& e) { e.threshold.set_base(0.45f); }),
                   &make_handler<SolarizeHandler>, [](const Px& c, float nudge) {
                     return per_channel(c, [&](float x) { return x > 0.45f + nudge ? c[3] - x : x; });
                   }});
  cases.push_back({"Grayscale", effect_with<core::GrayscaleEffect>([](auto& e) { e.amount.set_base(0.7f); }),
                   &make_handler<GrayscaleHandler>, [](const Px& c, float) -> Px {
                     if (c[3] < 0.001f) return c;
                     const float g = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
                     return per_channel(c, [&](float x) { return mixf(x, g, 0.7f); });
                   }});
  cases.push_back({"Posterize", effect_with<core::PosterizeEffect>([](auto& e) { e.levels.set_base(4u); }),
                   &make_handler<PosterizeHandler>, [](const Px& c, float nudge) -> Px {
                     if (c[3] < 0.001f) return c;
                     return per_channel(
                         c, [&](float x) { return std::floor(x / c[3] * 4.0f + nudge) / 3.0f * c[3]; });
                   }});
  cases.push_back({"Threshold", effect_with<core::ThresholdEffect>([](auto& e) {
                     e.threshold.set_base(0.4f);
                     e.low_color.set_base(core::ColorValue::make_solid({0.2f, 0.0f, 0.6f, 1.0f}));
                     e.high_color.set_base(core::ColorValue::make_solid({1.0f, 0.8f, 0.0f, 0.5f}));
                   }),
                   &make_handler<ThresholdHandler>, [](const Px& c, float nudge) -> Px {
                     if (c[3] < 0.001f) return c;
                     const float lum = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
                     const Px chosen = lum >= 0.4f + nudge ? Px{1.0f, 0.8f, 0.0f, 0.5f} : Px{0.2f, 0.0f, 0.6f, 1.0f};
                     const float a = c[3] * chosen[3];
                     return {chosen[0] * a, chosen[1] * a, chosen[2] * a, a};
                   }});
  return cases;
}

// Whether `got` (0..255) matches the reference for some nudge, the
// reference clamped as an 8-bit target stores it.
bool matches_rgba8(const Reference& ref, const Px& in, const std::array<std::uint8_t, 4>& got,
                   std::string& want_text) {
  for (float nudge : {0.0f, -1e-4f, 1e-4f}) {
    const Px want = ref(in, nudge);
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      const float w = std::clamp(want[std::size_t(k)], 0.0f, 1.0f) * 255.0f;
      ok = ok && std::fabs(float(got[std::size_t(k)]) - w) <= 1.0f + 1e-3f;
    }
    if (ok) return true;
    if (nudge == 0.0f)
      want_text = std::to_string(want[0] * 255) + ", " + std::to_string(want[1] * 255) + ", " +
                  std::to_string(want[2] * 255) + ", " + std::to_string(want[3] * 255);
  }
  return false;
}

Px texel_of(const std::vector<std::uint8_t>& px, std::size_t i) {
  return {px[i * 4] / 255.0f, px[i * 4 + 1] / 255.0f, px[i * 4 + 2] / 255.0f, px[i * 4 + 3] / 255.0f};
}

float half_to_float(std::uint16_t h) {
  const int e = (h >> 10) & 31, m = h & 1023;
  const float v = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m + 1024), e - 25);
  return (h & 0x8000) ? -v : v;
}

class BasicColorTest : public RendererTest {
 protected:
  // Texels of an RGBA16F texture as floats.
  std::vector<float> read_half(const gpu::Texture& t) {
    const std::uint32_t w = t.width(), h = t.height(), row = w * 8, padded = (row + 255) / 256 * 256;
    auto buffer = context->device.create_buffer(
        {"Half Readback", std::uint64_t{padded} * h, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    EXPECT_TRUE(buffer);
    auto e = encoder();
    EXPECT_TRUE(e.copy_texture_to_buffer({t, 0, {}}, {*buffer, {0, padded, h}}, {w, h, 1}));
    submit(e);
    bool done = false;
    EXPECT_TRUE(buffer->map_async(gpu::MapMode::Read, 0, 0, [&](gpu::Result<void> r) { done = bool(r); }));
    EXPECT_TRUE(context->device.poll(gpu::PollMode::Wait));
    EXPECT_TRUE(done);
    std::vector<float> out;
    if (auto range = buffer->mapped_range())
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w * 4; ++x) {
          std::uint16_t v;
          std::memcpy(&v, range->data() + y * padded + x * 2, 2);
          out.push_back(half_to_float(v));
        }
    buffer->unmap();
    return out;
  }

  // Runs one handler over the fixture into a target of `format`.
  std::optional<gpu::Texture> run(EffectRenderHandler& handler, const core::Effect& effect,
                                  gpu::TextureFormat format, FrameCounters* counters = nullptr) {
    const auto input = texture_of(6, 4, basic_color_fixture());
    handler.init(context->device, format, 1);
    auto e = encoder();
    EffectContext ctx = effect_context(e, view_of(input), 6, 4);
    ctx.format = format;
    ctx.stats = counters;
    auto out = handler.apply(ctx, effect);
    submit(e);
    return out;
  }
};

TEST_F(BasicColorTest, EveryHandlerFollowsItsFormulaOnAnEightBitTarget) {
  const auto px = basic_color_fixture();
  const char* dump = std::getenv("QUORBLE_RENDER_TEST_DUMP");
  for (const auto& c : basic_color_cases()) {
    SCOPED_TRACE(c.name);
    auto handler = c.make();
    FrameCounters counters;
    const auto out = run(*handler, c.effect, gpu::TextureFormat::Rgba8Unorm, &counters);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 6u);
    EXPECT_EQ(out->height(), 4u);
    // One pass, one draw, one bind group, one new pooled buffer and one write
    // of the kind's block.
    EXPECT_EQ(counters.render_passes, 1u);
    EXPECT_EQ(counters.draw_calls, 1u);
    EXPECT_EQ(counters.bind_groups_created, 1u);
    EXPECT_EQ(counters.buffers_created, 1u);
    EXPECT_EQ(counters.buffer_write_calls, 1u);
    const std::uint64_t block = std::string_view(c.name) == "Threshold"       ? 48
                                : std::string_view(c.name) == "HueSaturation" ? 24
                                                                               : 16;
    EXPECT_EQ(counters.buffer_write_bytes, block);
    const auto image = read(*out);
    for (std::size_t i = 0; i < 24; ++i) {
      const auto got = image.pixel(std::uint32_t(i % 6), std::uint32_t(i / 6));
      std::string want;
      EXPECT_TRUE(matches_rgba8(c.reference, texel_of(px, i), got, want))
          << "texel " << i % 6 << "," << i / 6 << " got " << int(got[0]) << ", " << int(got[1]) << ", "
          << int(got[2]) << ", " << int(got[3]) << " want " << want;
    }
    if (dump) {
      // The fixture is tiny; an enlarged copy is easier to look at.
      RgbaImage big;
      big.width = 6 * 32;
      big.height = 4 * 32;
      big.pixels.resize(std::size_t(big.width) * big.height * 4);
      for (std::uint32_t y = 0; y < big.height; ++y)
        for (std::uint32_t x = 0; x < big.width; ++x) {
          const auto p = image.pixel(x / 32, y / 32);
          std::copy(p.begin(), p.end(), big.pixels.begin() + (std::size_t(y) * big.width + x) * 4);
        }
      const auto path = std::filesystem::path(dump) / (std::string(c.name) + ".png");
      EXPECT_TRUE(stbi_write_png(path.c_str(), int(big.width), int(big.height), 4, big.pixels.data(),
                                 int(big.width * 4)));
    }
  }
}

TEST_F(BasicColorTest, ExposureAndSepiaKeepValuesAboveOneOnAHalfFloatTarget) {
  const auto px = basic_color_fixture();
  struct HalfCase {
    core::Effect effect;
    std::unique_ptr<EffectRenderHandler> (*make)();
    std::function<Px(const Px&)> reference;
  };
  const std::vector<HalfCase> cases = {
      {effect_with<core::ExposureEffect>([](auto& e) { e.exposure.set_base(1.0f); }), &make_handler<ExposureHandler>,
       [](const Px& c) { return per_channel(c, [](float x) { return x * 2.0f; }); }},
      // 1.7 is sent as 1: opaque white becomes (1.351, 1.203, 0.937).
      {effect_with<core::SepiaEffect>([](auto& e) { e.intensity.set_base(1.7f); }), &make_handler<SepiaHandler>,
       [](const Px& c) -> Px {
         if (c[3] < 0.001f) return c;
         return {0.393f * c[0] + 0.769f * c[1] + 0.189f * c[2], 0.349f * c[0] + 0.686f * c[1] + 0.168f * c[2],
                 0.272f * c[0] + 0.534f * c[1] + 0.131f * c[2], c[3]};
       }}};
  for (const auto& c : cases) {
    auto handler = c.make();
    const auto out = run(*handler, c.effect, gpu::TextureFormat::Rgba16Float);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->format(), gpu::TextureFormat::Rgba16Float);
    const auto got = read_half(*out);
    ASSERT_EQ(got.size(), 24u * 4u);
    bool above_one = false;
    for (std::size_t i = 0; i < 24; ++i) {
      const Px want = c.reference(texel_of(px, i));
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(got[i * 4 + k], want[k], 1e-3) << "texel " << i << " channel " << k;
        above_one = above_one || got[i * 4 + k] > 1.2f;
      }
    }
    EXPECT_TRUE(above_one);
  }
}

TEST_F(BasicColorTest, TheIssueExamplesOnOpaqueTexels) {
  struct Example {
    core::Effect effect;
    std::unique_ptr<EffectRenderHandler> (*make)();
    Rgba8 in, want;
  };
  const std::vector<Example> examples = {
      {effect_with<core::InvertEffect>([](auto& e) { e.strength.set_base(0.5f); }), &make_handler<InvertHandler>,
       {51, 102, 153, 255}, {128, 128, 128, 255}},
      {effect_with<core::HueSaturationEffect>([](auto& e) { e.hue.set_base(120.0f); }),
       &make_handler<HueSaturationHandler>, {255, 0, 0, 255}, {0, 255, 0, 255}},
      {effect_with<core::SolarizeEffect>([](auto& e) { e.threshold.set_base(0.6f); }), &make_handler<SolarizeHandler>,
       {77, 179, 230, 255}, {77, 76, 25, 255}},
      {effect_with<core::PosterizeEffect>([](auto& e) { e.levels.set_base(4u); }), &make_handler<PosterizeHandler>,
       {77, 77, 77, 255}, {85, 85, 85, 255}},
      {effect_with<core::GrayscaleEffect>([](auto&) {}), &make_handler<GrayscaleHandler>, {255, 0, 0, 255},
       {76, 76, 76, 255}},
      {effect_with<core::ExposureEffect>([](auto& e) { e.exposure.set_base(-1.0f); }), &make_handler<ExposureHandler>,
       {200, 100, 50, 255}, {100, 50, 25, 255}},
      // Threshold defaults: the half transparent grey's stored luminance is 0.4.
      {effect_with<core::ThresholdEffect>([](auto&) {}), &make_handler<ThresholdHandler>, {102, 102, 102, 128},
       {0, 0, 0, 128}},
      // Hue -90 moves red to (0.5, 0, 1).
      {effect_with<core::HueSaturationEffect>([](auto& e) { e.hue.set_base(-90.0f); }),
       &make_handler<HueSaturationHandler>, {255, 0, 0, 255}, {128, 0, 255, 255}},
  };
  for (const auto& x : examples) {
    const auto input = texture_of(1, 1, {std::uint8_t(x.in.r), std::uint8_t(x.in.g), std::uint8_t(x.in.b),
                                         std::uint8_t(x.in.a)});
    auto handler = x.make();
    handler->init(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
    auto e = encoder();
    const auto out = handler->apply(effect_context(e, view_of(input), 1, 1), x.effect);
    submit(e);
    ASSERT_TRUE(out);
    EXPECT_TRUE(near(pixel_at(read(*out), 0, 0), x.want, 1)) << x.effect.static_data().type_name;
  }
}

TEST_F(BasicColorTest, AnotherKindOrNoInitTakesNothing) {
  // One idle texture of the output key and one idle uniform buffer: a
  // refused call must leave both in the pool.
  auto& pool = renderer->pool;
  pool.buffer_reuse_delay = 0;
  {
    gpu::Texture t = pool.get_texture(context->device, 6, 4, gpu::TextureFormat::Rgba8Unorm,
                                      gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                                          gpu::TextureUsage::RenderAttachment,
                                      1, "Seed")
                         .value();
    pool.return_texture(std::move(t));
    // A new texture is held by its queued zero fill until a submission has
    // run; then the pool takes it as idle.
    auto flush = encoder();
    submit(flush);
    (void)context->device.poll(gpu::PollMode::Wait);
    pool.advance_frame();
    auto b = pool.get_buffer_with_status(context->device, 16, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst,
                                         "Seed");
    ASSERT_TRUE(b);
    pool.return_buffer(std::move(b->first));
    pool.release_ready_buffers();
  }
  ASSERT_EQ(pool.idle_texture_count(), 1u);
  ASSERT_EQ(pool.idle_buffer_count(), 1u);
  const auto input = texture_of(6, 4, basic_color_fixture());
  auto e = encoder();
  FrameCounters counters;
  EffectContext ctx = effect_context(e, view_of(input), 6, 4);
  ctx.stats = &counters;
  ExposureHandler uninitialised;
  EXPECT_FALSE(uninitialised.apply(ctx, core::Effect(core::ExposureEffect{})));
  for (const auto& c : basic_color_cases()) {
    auto handler = c.make();
    handler->init(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
    // Sepia on every handler but Sepia's, Exposure on Sepia's.
    const bool sepia = std::string_view(c.name) == "Sepia";
    const core::Effect other = sepia ? core::Effect(core::ExposureEffect{}) : core::Effect(core::SepiaEffect{});
    EXPECT_FALSE(handler->apply(ctx, other)) << c.name;
    EXPECT_FALSE(handler->apply(ctx, core::Effect(core::SharpenEffect{}))) << c.name;
  }
  submit(e);
  EXPECT_EQ(pool.idle_texture_count(), 1u);
  EXPECT_EQ(pool.idle_buffer_count(), 1u);
  EXPECT_EQ(pool.pending_buffer_count(), 0u);
  EXPECT_EQ(counters.render_passes + counters.draw_calls + counters.bind_groups_created +
                counters.buffers_created + counters.buffer_write_calls,
            0u);
  EXPECT_EQ(counters.buffer_write_bytes, 0u);
}

TEST_F(BasicColorTest, TheUniformBufferGoesBackToThePoolAndIsReusedLater) {
  auto& pool = renderer->pool;
  const auto input = texture_of(6, 4, basic_color_fixture());
  InvertHandler handler;
  handler.init(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
  FrameCounters counters;
  const auto once = [&] {
    auto e = encoder();
    EffectContext ctx = effect_context(e, view_of(input), 6, 4);
    ctx.stats = &counters;
    auto out = handler.apply(ctx, core::Effect(core::InvertEffect{}));
    submit(e);
    return out;
  };
  ASSERT_TRUE(once());
  EXPECT_EQ(counters.buffers_created, 1u);
  EXPECT_EQ(pool.pending_buffer_count(), 1u);
  // Within the frames-in-flight delay a second buffer is made; after it the
  // first one is taken again.
  ASSERT_TRUE(once());
  EXPECT_EQ(counters.buffers_created, 2u);
  for (std::uint64_t i = 0; i <= pool.buffer_reuse_delay; ++i) pool.advance_frame();
  ASSERT_TRUE(once());
  EXPECT_EQ(counters.buffers_created, 2u);
  EXPECT_EQ(counters.buffer_write_calls, 3u);
  // Without counters the output is the same.
  auto e = encoder();
  const auto plain = handler.apply(effect_context(e, view_of(input), 6, 4), core::Effect(core::InvertEffect{}));
  submit(e);
  ASSERT_TRUE(plain);
  const auto counted = once();
  ASSERT_TRUE(counted);
  EXPECT_EQ(read(*plain).pixels, read(*counted).pixels);
}

class BasicColorStackTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    start(4, 2);
    layer = composition.create_entity("Coloured");
    registry = std::make_unique<EffectHandlerRegistry>(
        register_effect_handlers(context->device, gpu::TextureFormat::Rgba8Unorm, 1));
  }

  std::optional<ProcessedLayerTexture> run_stack(const std::vector<std::uint8_t>& px, double time = 0.0) {
    const auto input = texture_of(4, 2, px);
    ApplyEffectsRequest request;
    request.layer = layer;
    effects = *composition.get_render_effects_at(layer, time);
    request.effects = effects;
    request.time = time;
    request.base_version = 3;
    request.input = {input, view_of(input), {-2, -1, 2, 1}};
    auto e = encoder();
    auto out = apply_effects(*renderer, composition, e, request, registry->lookup());
    submit(e);
    return out;
  }

  core::EntityId layer;
  std::vector<core::Effect> effects;
  std::unique_ptr<EffectHandlerRegistry> registry;
};

TEST_F(BasicColorStackTest, TwoHueSaturationEffectsOnOneLayerEachDrawTheirOwnValues) {
  // Red turned by 120 degrees (halfway between keyframes of 240 and 0) and
  // then by 90 more (a base value): h = 7/12, (0, 0.5, 1).
  core::HueSaturationEffect first;
  first.hue.add_keyframe(240.0f, 0.0);
  first.hue.add_keyframe(0.0f, 1.0);
  core::HueSaturationEffect second;
  second.hue.set_base(90.0f);
  composition.add_effect(layer, core::Effect(first));
  composition.add_effect(layer, core::Effect(second));
  std::vector<std::uint8_t> red(32);
  for (std::size_t i = 0; i < 8; ++i) red[i * 4] = red[i * 4 + 3] = 255;
  const auto out = run_stack(red, 0.5);
  ASSERT_TRUE(out);
  EXPECT_EQ(renderer->frame_counters.effect_apply_calls, 2u);
  EXPECT_TRUE(near(pixel_at(read(out->texture), 1, 1), {0, 128, 255, 255}, 1));
}

TEST_F(BasicColorStackTest, NeutralHueSaturationAndBrightnessContrastCountNoPass) {
  composition.add_effect(layer, core::Effect(core::HueSaturationEffect{}));
  composition.add_effect(layer, core::Effect(core::BrightnessContrastEffect{}));
  std::vector<std::uint8_t> px(32, 0);
  const auto before = renderer->frame_counters;
  const auto out = run_stack(px);
  ASSERT_TRUE(out);
  EXPECT_EQ(renderer->frame_counters.effect_apply_calls, before.effect_apply_calls);
  EXPECT_EQ(renderer->frame_counters.buffers_created, before.buffers_created);
  // A stack with one non-neutral value draws exactly one pass for it.
  core::BrightnessContrastEffect darker;
  darker.brightness.set_base(-0.2f);
  composition.add_effect(layer, core::Effect(darker));
  const auto passes = renderer->frame_counters.effect_apply_calls;
  ASSERT_TRUE(run_stack(px));
  EXPECT_EQ(renderer->frame_counters.effect_apply_calls, passes + 1);
}

}  // namespace
}  // namespace quorble::render::testing
