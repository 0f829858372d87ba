#pragma once

// The nine per-pixel colour adjustments (hue/saturation, brightness/contrast,
// sepia, invert, exposure, solarize, grayscale, posterize, threshold). Each
// is one full-screen pass over the layer's image with a small uniform
// block; none moves or grows the image, so the default bounds hold.
//
// The effect handed to `apply` is the renderer's copy, already evaluated
// under the instance's property scope: the handlers read its values and
// evaluate nothing again, so two instances of one kind on a layer each draw
// their own values.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "render/effects/fullscreen_pass.h"
#include "render/effects/handler_registry.h"

namespace quorble::render {

// The uniform blocks, as the shaders declare them (little-endian; pad words
// are zero).
struct HueSaturationUniforms {
  float hue = 0.0f;  // degrees
  std::uint32_t pad1 = 0;
  float saturation = 1.0f;
  std::uint32_t pad2 = 0;
  float lightness = 0.0f;
  std::uint32_t pad3 = 0;
};
static_assert(sizeof(HueSaturationUniforms) == 24);
static_assert(offsetof(HueSaturationUniforms, saturation) == 8);
static_assert(offsetof(HueSaturationUniforms, lightness) == 16);

struct BrightnessContrastUniforms {
  float brightness = 0.0f;
  float contrast = 1.0f;
  std::uint32_t pad1 = 0;
  std::uint32_t pad2 = 0;
};
static_assert(sizeof(BrightnessContrastUniforms) == 16);
static_assert(offsetof(BrightnessContrastUniforms, contrast) == 4);

// One value followed by three zero words: Sepia (intensity, clamped to
// [0, 1]), Invert (strength), Exposure (stops), Solarize (threshold) and
// Grayscale (amount).
struct SingleValueUniforms {
  float value = 0.0f;
  std::uint32_t pad[3] = {0, 0, 0};
};
static_assert(sizeof(SingleValueUniforms) == 16);
static_assert(offsetof(SingleValueUniforms, pad) == 4);
using SepiaUniforms = SingleValueUniforms;
using InvertUniforms = SingleValueUniforms;
using ExposureUniforms = SingleValueUniforms;
using SolarizeUniforms = SingleValueUniforms;
using GrayscaleUniforms = SingleValueUniforms;

struct PosterizeUniforms {
  std::uint32_t levels = 8;
  std::uint32_t pad[3] = {0, 0, 0};
};
static_assert(sizeof(PosterizeUniforms) == 16);

struct ThresholdUniforms {
  float threshold = 0.5f;
  std::uint32_t pad[3] = {0, 0, 0};
  float low_color[4] = {0.0f, 0.0f, 0.0f, 1.0f};   // straight RGBA
  float high_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // straight RGBA
};
static_assert(sizeof(ThresholdUniforms) == 48);
static_assert(offsetof(ThresholdUniforms, low_color) == 16);
static_assert(offsetof(ThresholdUniforms, high_color) == 32);

// What the nine handlers share: the pipeline built in `init` from the
// kind's fragment part, and `apply` refusing other kinds and uninitialised
// use before it touches the pool.
class BasicColorHandler : public EffectRenderHandler {
 public:
  void init(const gpu::Device& device, gpu::TextureFormat format,
            std::uint32_t sample_count) override;
  bool initialised() const { return bool(pipeline_); }

 protected:
  BasicColorHandler(std::string_view name, std::string_view (*fragment)())
      : name_(name), fragment_(fragment) {}
  std::optional<gpu::Texture> run(const EffectApplyContext& context,
                                  std::span<const std::byte> uniforms) const;

 private:
  std::string_view name_;
  std::string_view (*fragment_)();
  FullscreenEffectPipeline pipeline_;
};

#define QUORBLE_BASIC_COLOR_HANDLER(Handler, Name)                                     \
  class Handler final : public BasicColorHandler {                                     \
   public:                                                                             \
    static constexpr std::string_view kName = Name;                                    \
    Handler();                                                                         \
    std::optional<gpu::Texture> apply(const EffectApplyContext& context,               \
                                      const core::Effect& effect) const override;      \
  };

QUORBLE_BASIC_COLOR_HANDLER(HueSaturationHandler, "HueSaturation")
QUORBLE_BASIC_COLOR_HANDLER(BrightnessContrastHandler, "BrightnessContrast")
QUORBLE_BASIC_COLOR_HANDLER(SepiaHandler, "Sepia")
QUORBLE_BASIC_COLOR_HANDLER(InvertHandler, "Invert")
QUORBLE_BASIC_COLOR_HANDLER(ExposureHandler, "Exposure")
QUORBLE_BASIC_COLOR_HANDLER(SolarizeHandler, "Solarize")
QUORBLE_BASIC_COLOR_HANDLER(GrayscaleHandler, "Grayscale")
QUORBLE_BASIC_COLOR_HANDLER(PosterizeHandler, "Posterize")
QUORBLE_BASIC_COLOR_HANDLER(ThresholdHandler, "Threshold")

#undef QUORBLE_BASIC_COLOR_HANDLER

}  // namespace quorble::render
