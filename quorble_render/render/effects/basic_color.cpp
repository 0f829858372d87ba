#include "render/effects/basic_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"
#include "render/shaders/shader_library.h"

namespace quorble::render {

namespace {

// Each kind's own part of its fragment module; the shared prelude (HSL
// conversions, bindings 0 and 1) comes before it. The input is
// premultiplied: a formula that could lift a channel above the pixel's
// alpha works on straight colour, or against alpha, so a partly
// transparent pixel stays valid premultiplied colour; opaque pixels get the
// plain formula.
constexpr std::string_view kBasicColorHead = R"glsl(
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
vec4 basic_color_input() { return texture(sampler2D(input_texture, input_sampler), v_uv); }
)glsl";

constexpr std::string_view kHueSaturationPart = R"glsl(
layout(set = 0, binding = 2) uniform HueSaturationUniforms {
  float hue;
  uint _pad1;
  float saturation;
  uint _pad2;
  float lightness;
  uint _pad3;
} hue_saturation_uniforms;
void main() {
  vec4 c = basic_color_input();
  if (c.a < 0.001) { out_color = c; return; }
  vec3 hsl = rgb_to_hsl(c.rgb / c.a);
  float h = hsl.x + hue_saturation_uniforms.hue / 360.0;
  h = h - floor(h);
  float s = clamp(hsl.y * hue_saturation_uniforms.saturation, 0.0, 1.0);
  float l = clamp(hsl.z + hue_saturation_uniforms.lightness, 0.0, 1.0);
  // The prelude's `hsl_to_rgb` without its six-way branch (the same
  // values): a software rasteriser runs every side of a per-pixel branch.
  float chroma = (1.0 - abs(2.0 * l - 1.0)) * s;
  vec3 k = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
  out_color = vec4((vec3(l) + chroma * (k - vec3(0.5))) * c.a, c.a);
}
)glsl";

constexpr std::string_view kBrightnessContrastPart = R"glsl(
layout(set = 0, binding = 2) uniform BrightnessContrastUniforms {
  float brightness;
  float contrast;
  uint _pad1;
  uint _pad2;
} brightness_contrast_uniforms;
void main() {
  vec4 c = basic_color_input();
  if (c.a < 0.001) { out_color = c; return; }
  vec3 x = c.rgb / c.a + vec3(brightness_contrast_uniforms.brightness);
  x = (x - vec3(0.5)) * brightness_contrast_uniforms.contrast + vec3(0.5);
  out_color = vec4(clamp(x, 0.0, 1.0) * c.a, c.a);
}
)glsl";

constexpr std::string_view kSepiaPart = R"glsl(
layout(set = 0, binding = 2) uniform SepiaUniforms {
  float intensity;
  uint _pad1;
  uint _pad2;
  uint _pad3;
} sepia_uniforms;
void main() {
  vec4 c = basic_color_input();
  if (c.a < 0.001) { out_color = c; return; }
  vec3 sepia = vec3(dot(c.rgb, vec3(0.393, 0.769, 0.189)),
                    dot(c.rgb, vec3(0.349, 0.686, 0.168)),
                    dot(c.rgb, vec3(0.272, 0.534, 0.131)));
  out_color = vec4(mix(c.rgb, sepia, sepia_uniforms.intensity), c.a);
}
)glsl";

constexpr std::string_view kInvertPart = R"glsl(
layout(set = 0, binding = 2) uniform InvertUniforms {
  float strength;
  uint _pad1;
  uint _pad2;
  uint _pad3;
} invert_uniforms;
void main() {
  vec4 c = basic_color_input();
  if (c.a < 0.001) { out_color = c; return; }
  out_color = vec4(mix(c.rgb, vec3(c.a) - c.rgb, invert_uniforms.strength), c.a);
}
)glsl";

constexpr std::string_view kExposurePart = R"glsl(
layout(set = 0, binding = 2) uniform ExposureUniforms {
  float exposure;
  uint _pad0;
  uint _pad1;
  uint _pad2;
} uniforms;
void main() {
  vec4 c = basic_color_input();
  out_color = vec4(c.rgb * exp2(uniforms.exposure), c.a);
}
)glsl";

constexpr std::string_view kSolarizePart = R"glsl(
layout(set = 0, binding = 2) uniform SolarizeUniforms {
  float threshold;
  uint _pad0;
  uint _pad1;
  uint _pad2;
} uniforms;
void main() {
  vec4 c = basic_color_input();
  float t = clamp(uniforms.threshold, 0.0, 1.0);
  vec3 inverted = vec3(c.a) - c.rgb;
  out_color = vec4(mix(c.rgb, inverted, greaterThan(c.rgb, vec3(t))), c.a);
}
)glsl";

constexpr std::string_view kGrayscalePart = R"glsl(
layout(set = 0, binding = 2) uniform GrayscaleUniforms {
  float amount;
  uint _pad1;
  uint _pad2;
  uint _pad3;
} grayscale_uniforms;
void main() {
  vec4 c = basic_color_input();
  if (c.a < 0.001) { out_color = c; return; }
  float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  out_color = vec4(mix(c.rgb, vec3(g), grayscale_uniforms.amount), c.a);
}
)glsl";

// Levels count on straight colour, so a half transparent pixel falls on the
// same steps as an opaque one of its colour.
constexpr std::string_view kPosterizePart = R"glsl(
layout(set = 0, binding = 2) uniform PosterizeUniforms {
  uint levels;
  uint _pad1;
  uint _pad2;
  uint _pad3;
} posterize_uniforms;
void main() {
  vec4 c = basic_color_input();
  if (c.a < 0.001) { out_color = c; return; }
  float n = max(2.0, float(posterize_uniforms.levels));
  out_color = vec4(floor(c.rgb / c.a * n) / (n - 1.0) * c.a, c.a);
}
)glsl";

// The luminance is taken from the stored (premultiplied) colour; the chosen
// colour is straight and is premultiplied by the output alpha.
constexpr std::string_view kThresholdPart = R"glsl(
layout(set = 0, binding = 2) uniform ThresholdUniforms {
  float threshold;
  uint _pad1;
  uint _pad2;
  uint _pad3;
  vec4 low_color;
  vec4 high_color;
} threshold_uniforms;
void main() {
  vec4 c = basic_color_input();
  if (c.a < 0.001) { out_color = c; return; }
  float luminance = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec4 chosen = luminance >= threshold_uniforms.threshold ? threshold_uniforms.high_color
                                                          : threshold_uniforms.low_color;
  float a = c.a * chosen.a;
  out_color = vec4(chosen.rgb * a, a);
}
)glsl";

// The whole fragment text of a kind, assembled once per process.
template <const std::string_view& Part>
std::string_view basic_color_fragment() {
  static const std::string text =
      shaders::effect_fragment_text(std::string(kBasicColorHead) + std::string(Part), false);
  return text;
}

template <class U>
std::span<const std::byte> basic_color_bytes(const U& u) {
  return std::as_bytes(std::span(&u, 1));
}

std::array<float, 4> basic_color_rgba(const core::ColorValue& v) {
  const core::Color& c = v.style == core::ColorStyle::Solid ? v.solid : v.gradient_start;
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

void BasicColorHandler::init(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t) {
  const std::string name(name_);
  pipeline_ = build_fullscreen_effect_pipeline(device, format, name, name + " Effect Pipeline",
                                               fragment_());
}

std::optional<gpu::Texture> BasicColorHandler::run(const EffectApplyContext& context,
                                                   std::span<const std::byte> uniforms) const {
  return run_fullscreen_effect(context, pipeline_, std::string(name_), uniforms);
}

HueSaturationHandler::HueSaturationHandler()
    : BasicColorHandler(kName, &basic_color_fragment<kHueSaturationPart>) {}
BrightnessContrastHandler::BrightnessContrastHandler()
    : BasicColorHandler(kName, &basic_color_fragment<kBrightnessContrastPart>) {}
SepiaHandler::SepiaHandler() : BasicColorHandler(kName, &basic_color_fragment<kSepiaPart>) {}
InvertHandler::InvertHandler() : BasicColorHandler(kName, &basic_color_fragment<kInvertPart>) {}
ExposureHandler::ExposureHandler()
    : BasicColorHandler(kName, &basic_color_fragment<kExposurePart>) {}
SolarizeHandler::SolarizeHandler()
    : BasicColorHandler(kName, &basic_color_fragment<kSolarizePart>) {}
GrayscaleHandler::GrayscaleHandler()
    : BasicColorHandler(kName, &basic_color_fragment<kGrayscalePart>) {}
PosterizeHandler::PosterizeHandler()
    : BasicColorHandler(kName, &basic_color_fragment<kPosterizePart>) {}
ThresholdHandler::ThresholdHandler()
    : BasicColorHandler(kName, &basic_color_fragment<kThresholdPart>) {}

std::optional<gpu::Texture> HueSaturationHandler::apply(const EffectApplyContext& context,
                                                        const core::Effect& effect) const {
  const auto* e = effect.get_if<core::HueSaturationEffect>();
  if (!e || !initialised()) return std::nullopt;
  HueSaturationUniforms u;
  u.hue = e->hue.evaluate(context.time);
  u.saturation = e->saturation.evaluate(context.time);
  u.lightness = e->lightness.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> BrightnessContrastHandler::apply(const EffectApplyContext& context,
                                                             const core::Effect& effect) const {
  const auto* e = effect.get_if<core::BrightnessContrastEffect>();
  if (!e || !initialised()) return std::nullopt;
  BrightnessContrastUniforms u;
  u.brightness = e->brightness.evaluate(context.time);
  u.contrast = e->contrast.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> SepiaHandler::apply(const EffectApplyContext& context,
                                                const core::Effect& effect) const {
  const auto* e = effect.get_if<core::SepiaEffect>();
  if (!e || !initialised()) return std::nullopt;
  SepiaUniforms u;
  // fmin/fmax: a NaN that slipped through counts as no sepia.
  u.value = std::fmin(std::fmax(e->intensity.evaluate(context.time), 0.0f), 1.0f);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> InvertHandler::apply(const EffectApplyContext& context,
                                                 const core::Effect& effect) const {
  const auto* e = effect.get_if<core::InvertEffect>();
  if (!e || !initialised()) return std::nullopt;
  InvertUniforms u;
  u.value = e->strength.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> ExposureHandler::apply(const EffectApplyContext& context,
                                                   const core::Effect& effect) const {
  const auto* e = effect.get_if<core::ExposureEffect>();
  if (!e || !initialised()) return std::nullopt;
  ExposureUniforms u;
  u.value = e->exposure.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> SolarizeHandler::apply(const EffectApplyContext& context,
                                                   const core::Effect& effect) const {
  const auto* e = effect.get_if<core::SolarizeEffect>();
  if (!e || !initialised()) return std::nullopt;
  SolarizeUniforms u;
  u.value = e->threshold.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> GrayscaleHandler::apply(const EffectApplyContext& context,
                                                    const core::Effect& effect) const {
  const auto* e = effect.get_if<core::GrayscaleEffect>();
  if (!e || !initialised()) return std::nullopt;
  GrayscaleUniforms u;
  u.value = e->amount.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> PosterizeHandler::apply(const EffectApplyContext& context,
                                                    const core::Effect& effect) const {
  const auto* e = effect.get_if<core::PosterizeEffect>();
  if (!e || !initialised()) return std::nullopt;
  PosterizeUniforms u;
  u.levels = e->levels.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

std::optional<gpu::Texture> ThresholdHandler::apply(const EffectApplyContext& context,
                                                    const core::Effect& effect) const {
  const auto* e = effect.get_if<core::ThresholdEffect>();
  if (!e || !initialised()) return std::nullopt;
  ThresholdUniforms u;
  const auto low = basic_color_rgba(e->low_color.evaluate(context.time));
  const auto high = basic_color_rgba(e->high_color.evaluate(context.time));
  std::copy(low.begin(), low.end(), u.low_color);
  std::copy(high.begin(), high.end(), u.high_color);
  u.threshold = e->threshold.evaluate(context.time);
  return run(context, basic_color_bytes(u));
}

}  // namespace quorble::render
