// Shared set-up of the renderer tests: a headless context with the Khronos
// validation layer on, a renderer over it, and helpers to fill and read
// textures. Any validation message fails the test in TearDown.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "render/capture.h"
#include "render/effects/effect_context.h"
#include "render/gpu_context.h"
#include "render/renderer.h"
#include "render/visual_bounds.h"

namespace quorble::render::testing {

// A precomposition layer's content showing composition `id` at w x h.
inline core::Content precomp(std::uint32_t id, float w, float h) {
  core::PrecompositionContent c;
  c.composition_id = core::Property<std::uint32_t>(id);
  c.width = core::Property<float>(w);
  c.height = core::Property<float>(h);
  return core::Content(c);
}

// A w x h rectangle filled with one colour, without stroke.
inline core::Content solid_rect(float w, float h, core::Color color) {
  core::ShapeContent c;
  c.shape_type = core::Property<core::ShapeType>(core::ShapeType{core::ShapeType::Rect{}});
  c.width = core::Property<float>(w);
  c.height = core::Property<float>(h);
  c.separate_size = core::Property<bool>(true);
  c.fill_color = core::Property<core::ColorValue>(core::ColorValue::make_solid(color));
  c.stroke_width = core::Property<float>(0.0f);
  return core::Content(c);
}

// A new layer showing `content` with its position at (x, y).
inline core::EntityId layer(core::Composition& c, const std::string& name, core::Content content,
                            float x = 0, float y = 0) {
  const auto id = c.create_entity(name);
  c.set_content(id, std::move(content));
  core::Transform t;
  t.position_x = x;
  t.position_y = y;
  c.set_transform(id, t);
  return id;
}

// The key a visible-bounds request names for the composition's current frame.
inline FrameKey current_frame_key(const core::Composition& c) {
  FrameKey key;
  key.composition_id = c.id;
  key.version = c.version_tracker.global_version();
  key.graph_revision = c.structure_version;
  key.time_bits = std::bit_cast<std::uint64_t>(c.current_time);
  return key;
}

struct Rgba8 {
  int r, g, b, a;
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { make_renderer(1); }

  // A renderer on a new device; `timestamps` asks the device for GPU
  // timestamp queries.
  void make_renderer(std::uint32_t samples, bool timestamps = false) {
    renderer.reset();
    auto ctx = GpuContext::create_headless(64, 64, {.validation = true, .timestamps = timestamps});
    ASSERT_TRUE(ctx) << ctx.error();
    context = *ctx;
    auto made = Renderer::create(context, samples);
    ASSERT_TRUE(made) << made.error();
    renderer = std::move(*made);
  }

  void TearDown() override {
    if (!context) return;
    (void)context->device.poll(gpu::PollMode::Wait);
    renderer.reset();
    const auto messages = context->instance.take_validation_messages();
    std::string all;
    for (const auto& m : messages) all += m + "\n";
    EXPECT_TRUE(messages.empty()) << "validation messages:\n" << all;
  }

  // A sampled texture holding premultiplied RGBA8 pixels, rows top first.
  gpu::Texture texture_of(std::uint32_t width, std::uint32_t height,
                          const std::vector<std::uint8_t>& pixels,
                          const std::string& label = "Test Layer") {
    auto t = context->device.create_texture(
        {.label = label,
         .size = {width, height, 1},
         .format = gpu::TextureFormat::Rgba8Unorm,
         .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc |
                  gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
    EXPECT_TRUE(t) << t.error().message;
    auto w = context->queue.write_texture({*t, 0, {}}, std::as_bytes(std::span(pixels)),
                                          {0, width * 4, height}, {width, height, 1});
    EXPECT_TRUE(w) << w.error().message;
    return *t;
  }

  gpu::TextureView view_of(const gpu::Texture& t) {
    auto v = t.create_view();
    EXPECT_TRUE(v) << v.error().message;
    return *v;
  }

  void fill_composition(const std::vector<std::uint8_t>& pixels) {
    const auto& c = *renderer->resources.composition;
    auto w = context->queue.write_texture({c.texture, 0, {}}, std::as_bytes(std::span(pixels)),
                                          {0, c.width * 4, c.height}, {c.width, c.height, 1});
    ASSERT_TRUE(w) << w.error().message;
  }

  gpu::CommandEncoder encoder() {
    auto e = context->device.create_command_encoder("Test Encoder");
    EXPECT_TRUE(e) << e.error().message;
    return *e;
  }

  void submit(gpu::CommandEncoder& e) {
    auto cb = e.finish();
    ASSERT_TRUE(cb) << cb.error().message;
    auto s = context->queue.submit(*cb);
    ASSERT_TRUE(s) << s.error().message;
  }

  RgbaImage read(const gpu::Texture& t) {
    auto image = capture_texture_to_image(context->device, context->queue, t, t.width(), t.height());
    EXPECT_TRUE(image) << image.error();
    return image ? *image : RgbaImage{};
  }

  // What an effect handler is given to run on `input` at w x h (logical
  // and output sizes equal).
  EffectContext effect_context(gpu::CommandEncoder& e, const gpu::TextureView& input,
                               std::uint32_t w, std::uint32_t h) {
    EffectContext ctx;
    ctx.device = &context->device;
    ctx.queue = &context->queue;
    ctx.encoder = &e;
    ctx.pool = &renderer->pool;
    ctx.input = input;
    ctx.sampler = renderer->resources.pipelines.effect_sampler;
    ctx.logical_width = ctx.output_width = w;
    ctx.logical_height = ctx.output_height = h;
    return ctx;
  }

  RgbaImage read_composition() { return read(renderer->resources.composition->texture); }

  // A composition of the given size whose layers are plain 2-D layers.
  void start(std::uint32_t width, std::uint32_t height, std::uint32_t layers = 1) {
    ASSERT_TRUE(renderer->set_composition_size(width, height));
    ASSERT_TRUE(renderer->begin_frame(layers, width, height, 0.0));
  }

  core::Composition composition;
  std::shared_ptr<GpuContext> context;
  std::unique_ptr<Renderer> renderer;
};

inline Rgba8 pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const auto p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult near(const Rgba8& got, const Rgba8& want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ", "
                                       << got.a << ") want (" << want.r << ", " << want.g << ", "
                                       << want.b << ", " << want.a << ")";
}

}  // namespace quorble::render::testing
