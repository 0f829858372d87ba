// The GPU context, read-back, pixel picking and the headless preflights.
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "render/shaders/shader_library.h"
#include "render/surface_error.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

using gpu::TextureFormat;

TEST(GpuContextFormat, SurfaceFormatChoice) {
  struct Case {
    std::vector<TextureFormat> offered;
    TextureFormat chosen;
  } cases[] = {
      {{TextureFormat::Bgra8UnormSrgb, TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm}, TextureFormat::Bgra8Unorm},
      {{TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm}, TextureFormat::Rgba8Unorm},
      {{TextureFormat::Bgra8UnormSrgb, TextureFormat::Rgba16Float}, TextureFormat::Rgba16Float},
      {{TextureFormat::Rgba8UnormSrgb}, TextureFormat::Rgba8UnormSrgb},
  };
  for (const auto& c : cases) EXPECT_EQ(GpuContext::select_surface_format(c.offered), c.chosen);
}

TEST(GpuContextFormat, SurfaceSizesClampToTheDeviceLimit) {
  EXPECT_EQ(clamp_surface_size(0, 600, 8192), (std::pair<std::uint32_t, std::uint32_t>{1, 600}));
  EXPECT_EQ(clamp_surface_size(10000, 600, 8192), (std::pair<std::uint32_t, std::uint32_t>{8192, 600}));
}

TEST(GpuContextFormat, PreflightVerdictAndMessage) {
  gpu::AdapterInfo info;
  info.name = "llvmpipe";
  EXPECT_TRUE(check_preflight_pixel({33, 63, 128, 254}, info));
  const auto failed = check_preflight_pixel({34, 64, 128, 255}, info);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("Headless offscreen preflight read back [34, 64, 128, 255], expected [32, 64, 128, 255] (adapter: "),
            std::string::npos)
      << failed.error();
}

TEST(RenderSurfaceErrorText, DisplayAndDebugForms) {
  EXPECT_EQ(display_text(RenderSurfaceError::Lost), "surface lost");
  EXPECT_EQ(display_text(RenderSurfaceError::OutOfMemory), "GPU memory exhausted");
  EXPECT_EQ(display_text(RenderSurfaceError::Cancelled), "render cancelled");
  EXPECT_EQ(debug_name(RenderSurfaceError::MissingInput), "MissingInput");
}

TEST(GpuContextLimits, ALimitTheDeviceLacksIsNotedOnceAndNeverWarned) {
  const auto previous = spdlog::default_logger();
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(512);
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("limits", sink));
  spdlog::set_level(spdlog::level::info);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(GpuContext::create_headless(16, 16));
  spdlog::set_default_logger(previous);
  std::map<std::string, int> seen;
  for (const auto& message : sink->last_raw()) {
    const std::string text(message.payload.begin(), message.payload.end());
    if (!text.starts_with("GPU limit ")) continue;
    EXPECT_EQ(message.level, spdlog::level::info) << text;
    EXPECT_EQ(++seen[text], 1) << text;
  }
}

class ContextTest : public RendererTest {};

TEST_F(ContextTest, HeadlessContextSizeFormatAndResize) {
  EXPECT_EQ(context->get_format(), TextureFormat::Rgba8Unorm);
  EXPECT_EQ(context->get_size(), (std::pair<std::uint32_t, std::uint32_t>{64, 64}));
  context->resize(0, 500);
  EXPECT_EQ(context->get_size(), (std::pair<std::uint32_t, std::uint32_t>{64, 64}));
  const auto max = context->max_texture_dimension_2d();
  context->resize(max + 808, max + 808);
  EXPECT_EQ(context->get_size(), (std::pair<std::uint32_t, std::uint32_t>{max, max}));
  EXPECT_TRUE(context->verify_headless_offscreen_rendering());
}

TEST_F(ContextTest, CaptureStripsRowPaddingOnlyWhenThereIsSome) {
  for (std::uint32_t width : {64u, 65u}) {
    std::vector<std::uint8_t> px;
    for (std::uint32_t y = 0; y < 2; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        px.insert(px.end(), {std::uint8_t(x), std::uint8_t(y), 7, 255});
    const auto t = texture_of(width, 2, px);
    const auto image = read(t);
    ASSERT_EQ(image.pixels.size(), width * 2u * 4u);
    EXPECT_EQ(image.pixels, px) << width;
  }
}

TEST_F(ContextTest, PickPixelReturnsStraightColour) {
  start(4, 2);
  // Premultiplied (64, 32, 0, 128) at the bottom-right, transparent at (0, 0).
  std::vector<std::uint8_t> px(32, 0);
  px[(1 * 4 + 3) * 4 + 0] = 64;
  px[(1 * 4 + 3) * 4 + 1] = 32;
  px[(1 * 4 + 3) * 4 + 3] = 128;
  px[(0 * 4 + 0) * 4 + 0] = 255;  // red but alpha 0
  px[(1 * 4 + 0) * 4 + 1] = 255;
  px[(1 * 4 + 0) * 4 + 3] = 255;
  fill_composition(px);
  const auto corner = renderer->pick_pixel(1.0f, 1.0f);
  ASSERT_TRUE(corner) << corner.error();
  EXPECT_NEAR((*corner)[0], 0.5f, 0.01f);
  EXPECT_NEAR((*corner)[1], 0.25f, 0.01f);
  EXPECT_NEAR((*corner)[2], 0.0f, 1e-6f);
  EXPECT_NEAR((*corner)[3], 0.502f, 0.001f);
  const auto transparent = renderer->pick_pixel(0.0f, 0.0f);
  ASSERT_TRUE(transparent);
  EXPECT_EQ(*transparent, (std::array<float, 4>{0, 0, 0, 0}));
  // Column clamps to 0, row 0.6 x 2 = 1.2 truncates to 1.
  const auto left = renderer->pick_pixel(-0.5f, 0.6f);
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, (std::array<float, 4>{0, 1, 0, 1}));
}

TEST_F(ContextTest, LayerRasterPreflightSingleAndMultisampled) {
  EXPECT_TRUE(renderer->verify_headless_layer_raster_pipeline());
  make_renderer(4);
  ASSERT_EQ(renderer->sample_count, 4u);
  EXPECT_TRUE(renderer->verify_headless_layer_raster_pipeline());
}

TEST_F(ContextTest, SwitchingSampleCountParksTheOtherVariant) {
  ASSERT_TRUE(renderer->set_sample_count(4));
  EXPECT_EQ(renderer->resources.msaa_variants.count(1), 1u);
  EXPECT_TRUE(renderer->verify_headless_layer_raster_pipeline());
  ASSERT_TRUE(renderer->set_sample_count(1));
  EXPECT_EQ(renderer->resources.msaa_variants.count(4), 1u);
  EXPECT_FALSE(renderer->set_sample_count(3));
}

TEST_F(ContextTest, ConfigurationPicksOneOrFourSamples) {
  core::CompositionConfig config;
  struct Case {
    bool enabled;
    std::uint32_t count;
    std::uint32_t samples;
  } cases[] = {{true, 4, 4}, {true, 1, 1}, {false, 4, 1}, {true, 2, 4}, {true, 16, 4}};
  for (const auto& c : cases) {
    config.msaa_enabled = c.enabled;
    config.msaa_sample_count = c.count;
    EXPECT_EQ(Renderer::sample_count_for(config), c.samples);
  }
  config.msaa_enabled = true;
  config.msaa_sample_count = 8;
  // Prepared data made under the old count does not survive the switch;
  // a repeated configuration clears nothing.
  const Renderer::LayerVersion prepared{core::EntityId(1, 1), 5};
  renderer->layer_render_data.insert(prepared, RenderData{});
  EXPECT_TRUE(renderer->update_config(config));
  EXPECT_EQ(renderer->sample_count, 4u);
  EXPECT_FALSE(renderer->layer_render_data.contains(prepared));
  renderer->layer_render_data.insert(prepared, RenderData{});
  EXPECT_FALSE(renderer->update_config(config));
  EXPECT_TRUE(renderer->layer_render_data.contains(prepared));
  const auto before = renderer->resources.composition->texture;
  ASSERT_TRUE(renderer->set_composition_size(1920, 1080));
  EXPECT_EQ(renderer->resources.composition->texture, before);  // same size: kept
  // A renderer made for the configuration starts with its count.
  auto made = Renderer::create(context, config);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ((*made)->sample_count, 4u);
}

TEST_F(ContextTest, CompositionSizeIsKeptWithinOneAndTheDeviceLimit) {
  const auto max = context->max_texture_dimension_2d();
  struct Case {
    std::uint32_t w, h, want_w, want_h;
  };
  for (const Case c : {Case{max * 2, 16, max, 16}, Case{0, 1080, 1, 1080}, Case{64, 0, 64, 1}}) {
    ASSERT_TRUE(renderer->set_composition_size(c.w, c.h));
    EXPECT_EQ(renderer->resources.composition->width, c.want_w) << c.w;
    EXPECT_EQ(renderer->resources.composition->height, c.want_h) << c.h;
  }
}

TEST_F(ContextTest, VramLimitSetsTheTextureCacheAndAClampedPoolBudget) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  struct Case {
    std::uint64_t limit, pool;
  };
  for (const Case c : {Case{1024 * MiB, 128 * MiB}, Case{256 * MiB, 64 * MiB},
                       Case{4096 * MiB, 256 * MiB}}) {
    renderer->set_vram_limit(c.limit);
    EXPECT_EQ(renderer->render_cache.texture_cache.max_bytes(), c.limit);
    EXPECT_EQ(renderer->pool.max_pooled_texture_bytes, c.pool) << c.limit;
  }
}

TEST_F(ContextTest, Bc1BlitFollowsTheDeviceFeature) {
  ASSERT_TRUE(renderer->resources.ensure_bc1_blit_pipeline(TextureFormat::Rgba8Unorm));
  const bool bc = context->device.features().contains(gpu::Feature::TextureCompressionBc);
  EXPECT_EQ(renderer->resources.bc1_blit.has_value(), bc);
  ASSERT_TRUE(renderer->resources.ensure_bc1_blit_pipeline(TextureFormat::Bgra8Unorm));
  EXPECT_EQ(renderer->resources.bc1_blit.has_value(), bc);
}

TEST_F(ContextTest, UnresolvedInputsAreListedOnce) {
  renderer->mark_visual_input_unresolved("video frame missing");
  renderer->mark_visual_input_unresolved("video frame missing");
  EXPECT_TRUE(renderer->visual_input_unresolved);
  EXPECT_EQ(renderer->unresolved_visual_inputs.size(), 1u);
  ASSERT_TRUE(renderer->begin_frame(1, 8, 8, 0.0));
  EXPECT_FALSE(renderer->visual_input_unresolved);
  EXPECT_TRUE(renderer->unresolved_visual_inputs.empty());
}

}  // namespace
}  // namespace quorble::render::testing

namespace quorble::render::testing {
namespace {

class ShaderLibraryTest : public RendererTest {};

TEST_F(ShaderLibraryTest, EveryEntryPointAndAnEffectShaderCompile) {
  for (bool edge_aa : {false, true})
    for (const auto& e : shaders::entry_points()) {
      auto m = shaders::compile_entry(context->device, e.source, e.name, edge_aa);
      EXPECT_TRUE(m) << e.name << ": " << m.error().message;
    }
  // An effect part declares its own block at binding 2 and uses the shared
  // functions.
  const std::string effect = shaders::effect_fragment_text(R"(
layout(set = 0, binding = 2) uniform Tint { vec4 color; float opacity; } tint;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 src = sample_composite_texture(v_uv, false);
  out_color = blend_effect_within_source(src, tint.color, tint.opacity, 2u);
})",
                                                           false);
  auto m = context->device.create_shader_module({"Tint Effect", gpu::ShaderStageKind::Fragment, effect});
  EXPECT_TRUE(m) << m.error().message;
  EXPECT_TRUE(shaders::blend_functions().starts_with(
      "// Canonical straight-RGB blend functions shared by layer composition and effects."));
  EXPECT_TRUE(shaders::stage_text(shaders::Source::Common, "no_such_entry").empty());
}

}  // namespace
}  // namespace quorble::render::testing
