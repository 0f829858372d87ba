#include "render/prepare/instance.h"

#include <cmath>

#include "core/base/numeric.h"

namespace quorble::render {

namespace {

// v clamped to 0..1 (NaN gives 0), as the nearest integer of v x scale.
std::uint32_t quantise(float v, float scale) {
  const float c = std::fmin(std::fmax(v, 0.0f), 1.0f);
  return core::saturating_cast<std::uint32_t>(core::round_half_away(c * scale));
}

std::uint32_t pack_color(const core::Color& c) {
  return quantise(c.r, 255.0f) | (quantise(c.g, 255.0f) << 8) | (quantise(c.b, 255.0f) << 16) |
         (quantise(c.a, 255.0f) << 24);
}

std::uint32_t paint_type_of(core::ColorStyle style) {
  switch (style) {
    case core::ColorStyle::Linear:
      return InstanceRaw::kPaintLinear;
    case core::ColorStyle::Radial:
      return InstanceRaw::kPaintRadial;
    case core::ColorStyle::Solid:
      break;
  }
  return InstanceRaw::kPaintSolid;
}

}  // namespace

InstanceRaw InstanceRaw::with_color_value(const Mat4& base, const core::ColorValue& value,
                                          float opacity, float start_x, float start_y,
                                          float end_x, float end_y) {
  InstanceRaw out;
  out.model_matrix = base.columns;
  out.gradient_points = {start_x, start_y, end_x, end_y};

  const core::EffectiveGradientStops eff = value.effective_gradient_stops();
  const bool solid = value.style == core::ColorStyle::Solid;
  const std::size_t count = eff.count;
  for (std::size_t i = 0; i < core::kMaxGradientStops; ++i) {
    const core::GradientStop& stop = eff.stops[i < count ? i : count - 1];
    out.packed[2 * i] = pack_color(solid ? value.solid : stop.color);
    out.packed[2 * i + 1] = quantise(stop.position, 65535.0f);
  }
  out.packed[1] |= quantise(opacity, 65535.0f) << 16;
  const std::uint32_t paint = paint_type_of(value.style) | (static_cast<std::uint32_t>(count) << 2);
  out.packed[3] |= paint << 16;
  const float width = std::fmin(std::fmax(value.gradient_radius, 0.0f), 100.0f) / 100.0f;
  out.packed[5] |= quantise(width, 65535.0f) << 16;
  return out;
}

InstanceRaw InstanceRaw::solid(const Mat4& base, const core::Color& color, float opacity) {
  return with_color_value(base, core::ColorValue::make_solid(color), opacity, 0.0f, 0.0f, 0.0f,
                          0.0f);
}

std::vector<InstanceRaw> default_instance(const Mat4& projection) {
  return {InstanceRaw::solid(projection, core::Color{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f)};
}

}  // namespace quorble::render
