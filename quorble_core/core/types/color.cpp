#include "core/types/color.h"

#include <cmath>

#include <fmt/format.h>

#include "core/base/numeric.h"

namespace quorble::core {

namespace {

// Single-precision machine epsilon (2^-23): the minimum stop distance and the
// tolerance below which a transition counts as a step.
constexpr float kColorEpsilon = 1.1920929e-7f;
constexpr float kDegToRad = 0.017453292f;

Color lerp_color(const Color& a, const Color& b, float t) noexcept {
  return Animatable<Color>::lerp(a, b, t);
}

// Stops order by position under IEEE total order (-0 before +0, NaN last),
// then by id. A stable insertion sort: at most 20 entries.
bool stop_before(const GradientStop& x, const GradientStop& y) noexcept {
  const auto kx = total_order_key(x.position);
  const auto ky = total_order_key(y.position);
  if (kx != ky) return kx < ky;
  return x.id < y.id;
}

// Sorting comes before clamping, so stops at 1.5 and 1.2 end at 1 and 1 in
// the order 1.2, 1.5. NaN positions stay NaN.
void normalise_stops(GradientStop* stops, std::size_t n) noexcept {
  for (std::size_t i = 1; i < n; ++i) {
    const GradientStop s = stops[i];
    std::size_t j = i;
    while (j > 0 && stop_before(s, stops[j - 1])) {
      stops[j] = stops[j - 1];
      --j;
    }
    stops[j] = s;
  }
  for (std::size_t i = 0; i < n; ++i) {
    float& p = stops[i].position;
    if (p < 0.0f) p = 0.0f;
    else if (p > 1.0f) p = 1.0f;
  }
}

bool finite_color(const Color& c) noexcept {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

bool finite_vec(const Vec2& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y); }

void hash_color(Hasher& h, const Color& c) {
  h.write_f32(c.r);
  h.write_f32(c.g);
  h.write_f32(c.b);
  h.write_f32(c.a);
}

}  // namespace

ColorValue ColorValue::make_solid(const Color& c) noexcept {
  ColorValue v;
  v.solid = c;
  v.gradient_start = c;
  v.gradient_end = c;
  for (GradientStop& s : v.gradient_stops) s = GradientStop{0, 0.0f, c};
  return v;
}

void ColorValue::store_stops(std::span<const GradientStop> stops) noexcept {
  const std::size_t n = stops.size() < kMaxGradientStops ? stops.size() : kMaxGradientStops;
  GradientStopArray arr{};
  for (std::size_t i = 0; i < n; ++i) arr[i] = stops[i];
  normalise_stops(arr.data(), n);
  gradient_stops = arr;
  gradient_stop_count = static_cast<std::uint32_t>(n);
  gradient_start = arr[0].color;
  gradient_end = arr[n - 1].color;
  legacy_solid_storage = false;
}

bool ColorValue::set_gradient_stops(std::span<const GradientStop> stops) noexcept {
  if (stops.size() < 2) return false;
  const std::size_t n = stops.size() < kMaxGradientStops ? stops.size() : kMaxGradientStops;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(stops[i].position) || !finite_color(stops[i].color)) return false;
  }
  store_stops(stops.first(n));
  return true;
}

EffectiveGradientStops ColorValue::effective_gradient_stops() const noexcept {
  EffectiveGradientStops out;
  if (gradient_stop_count < 2) {
    out.stops[0] = GradientStop{1, 0.0f, gradient_start};
    out.stops[1] = GradientStop{2, 1.0f, gradient_end};
    out.count = 2;
    return out;
  }
  out.stops = gradient_stops;
  const std::size_t n = used_stop_count();
  normalise_stops(out.stops.data(), n);
  out.count = static_cast<std::uint32_t>(n);
  return out;
}

Color ColorValue::sample_gradient_with_blend(float t, float blend) const noexcept {
  const EffectiveGradientStops eff = effective_gradient_stops();
  const GradientStop* s = eff.stops.data();
  const std::size_t n = eff.count;

  float u = t;
  if (u < 0.0f) u = 0.0f;
  else if (u > 1.0f) u = 1.0f;
  const float k = std::fmin(std::fmax(blend, 0.0f), 100.0f) / 100.0f;

  for (std::size_t i = 0; i + 1 < n; ++i) {
    const GradientStop& a = s[i];
    const GradientStop& b = s[i + 1];
    const float diff = b.position - a.position;
    const float d = diff > kColorEpsilon ? diff : kColorEpsilon;  // NaN gives epsilon
    const float m = (a.position + b.position) * 0.5f;
    const float h = k * d * 0.5f;
    const float lo = m - h;
    const float hi = m + h;
    if (u < lo) return a.color;
    if (u > hi || std::isnan(u)) continue;
    const float f = h <= kColorEpsilon ? 1.0f : (u - lo) / (2.0f * h);
    return lerp_color(a.color, b.color, f);
  }
  return s[n - 1].color;
}

GradientPoints ColorValue::derived_gradient_points() const noexcept {
  if (style == ColorStyle::Radial) {
    const float r = gradient_radius > 0.0f ? gradient_radius : 0.0f;  // NaN counts as 0
    return {gradient_center, Vec2{gradient_center.x + r, gradient_center.y}};
  }
  const float len = gradient_length > 0.0f ? gradient_length : 0.0f;
  const float theta = gradient_angle * kDegToRad;
  const Vec2 half{(len * std::cos(theta)) * 0.5f, (len * std::sin(theta)) * 0.5f};
  return {gradient_center - half, gradient_center + half};
}

GradientPoints ColorValue::gradient_points() const noexcept {
  if (gradient_points_explicit) return {gradient_point_start, gradient_point_end};
  return derived_gradient_points();
}

void ColorValue::migrate_legacy_gradient_geometry() noexcept {
  const GradientPoints p = derived_gradient_points();
  gradient_point_start = p.start;
  gradient_point_end = p.end;
  gradient_points_explicit = true;
}

bool operator==(const ColorValue& x, const ColorValue& y) noexcept {
  return x.style == y.style && x.solid == y.solid && x.gradient_start == y.gradient_start &&
         x.gradient_end == y.gradient_end && x.gradient_stops == y.gradient_stops &&
         x.gradient_stop_count == y.gradient_stop_count &&
         x.gradient_point_start == y.gradient_point_start &&
         x.gradient_point_end == y.gradient_point_end &&
         x.gradient_points_explicit == y.gradient_points_explicit &&
         x.gradient_center == y.gradient_center && x.gradient_angle == y.gradient_angle &&
         x.gradient_length == y.gradient_length && x.gradient_radius == y.gradient_radius &&
         x.legacy_solid_storage == y.legacy_solid_storage;
}

void hash_into(const ColorValue& v, Hasher& h) {
  h.write_u64(enum_index(v.style));
  hash_color(h, v.solid);
  hash_color(h, v.gradient_start);
  hash_color(h, v.gradient_end);
  h.write_u32(v.gradient_stop_count);
  const std::size_t n = v.used_stop_count();
  for (std::size_t i = 0; i < n; ++i) {
    const GradientStop& s = v.gradient_stops[i];
    h.write_u32(s.id);
    h.write_f32(s.position);
    hash_color(h, s.color);
  }
  h.write_f32(v.gradient_point_start.x);
  h.write_f32(v.gradient_point_start.y);
  h.write_f32(v.gradient_point_end.x);
  h.write_f32(v.gradient_point_end.y);
  h.write_bool(v.gradient_points_explicit);
  h.write_f32(v.gradient_center.x);
  h.write_f32(v.gradient_center.y);
  h.write_f32(v.gradient_angle);
  h.write_f32(v.gradient_length);
  h.write_f32(v.gradient_radius);
  h.write_bool(v.legacy_solid_storage);
}

std::string debug_text(const Color& c) {
  return fmt::format("Color {{ r: {}, g: {}, b: {}, a: {} }}", c.r, c.g, c.b, c.a);
}

std::string debug_text(const GradientStop& s) {
  return fmt::format("GradientStop {{ id: {}, position: {}, color: {} }}", s.id, s.position,
                     debug_text(s.color));
}

std::string debug_text(const ColorValue& v) {
  std::string stops;
  for (std::size_t i = 0; i < kMaxGradientStops; ++i) {
    if (i) stops += ", ";
    stops += debug_text(v.gradient_stops[i]);
  }
  return fmt::format(
      "ColorValue {{ style: {}, solid: {}, gradient_start: {}, gradient_end: {}, "
      "gradient_stops: [{}], gradient_stop_count: {}, gradient_point_start: ({}, {}), "
      "gradient_point_end: ({}, {}), gradient_points_explicit: {}, gradient_center: ({}, {}), "
      "gradient_angle: {}, gradient_length: {}, gradient_radius: {}, "
      "legacy_solid_storage: {} }}",
      enum_name(v.style), debug_text(v.solid), debug_text(v.gradient_start),
      debug_text(v.gradient_end), stops, v.gradient_stop_count, v.gradient_point_start.x,
      v.gradient_point_start.y, v.gradient_point_end.x, v.gradient_point_end.y,
      v.gradient_points_explicit, v.gradient_center.x, v.gradient_center.y, v.gradient_angle,
      v.gradient_length, v.gradient_radius, v.legacy_solid_storage);
}

// --- Value contract ---------------------------------------------------------

float Animatable<Color>::get_channel(const Color& c, char ch) noexcept {
  switch (ch) {
    case 'g': return c.g;
    case 'b': return c.b;
    case 'a': return c.a;
    default: return c.r;
  }
}

void Animatable<Color>::set_channel(Color& c, char ch, float v) noexcept {
  if (!std::isfinite(v)) return;
  switch (ch) {
    case 'r': c.r = v; break;
    case 'g': c.g = v; break;
    case 'b': c.b = v; break;
    case 'a': c.a = v; break;
    default: break;
  }
}

bool Animatable<Color>::is_finite(const Color& c) noexcept { return finite_color(c); }

bool Animatable<ColorValue>::is_finite(const ColorValue& v) noexcept {
  if (!finite_color(v.solid) || !finite_color(v.gradient_start) || !finite_color(v.gradient_end))
    return false;
  for (const GradientStop& s : v.gradient_stops)
    if (!std::isfinite(s.position) || !finite_color(s.color)) return false;
  return finite_vec(v.gradient_point_start) && finite_vec(v.gradient_point_end) &&
         finite_vec(v.gradient_center) && std::isfinite(v.gradient_angle) &&
         std::isfinite(v.gradient_length) && std::isfinite(v.gradient_radius);
}

namespace {
Color& channel_color(ColorValue& v) noexcept {
  return v.style == ColorStyle::Solid ? v.solid : v.gradient_start;
}
const Color& channel_color(const ColorValue& v) noexcept {
  return v.style == ColorStyle::Solid ? v.solid : v.gradient_start;
}
}  // namespace

float Animatable<ColorValue>::get_channel(const ColorValue& v, char ch) noexcept {
  return Animatable<Color>::get_channel(channel_color(v), ch);
}

void Animatable<ColorValue>::set_channel(ColorValue& v, char ch, float x) noexcept {
  if (!std::isfinite(x)) return;
  if (ch != 'r' && ch != 'g' && ch != 'b' && ch != 'a') return;
  Animatable<Color>::set_channel(channel_color(v), ch, x);
  // Stop entry 0 in stored order, not the lowest stop: the gradient editor
  // keeps the start colour and the first slot in step this way.
  if (v.style != ColorStyle::Solid && v.gradient_stop_count > 1)
    Animatable<Color>::set_channel(v.gradient_stops[0].color, ch, x);
}

ColorValue Animatable<ColorValue>::lerp(const ColorValue& a, const ColorValue& b,
                                        float t) noexcept {
  const bool take_a = t < 0.5f;  // NaN counts as not below 0.5
  const ColorValue& nearest = take_a ? a : b;
  const auto lerp_f = [t](float x, float y) { return lerp_f32(x, y, t); };
  const auto lerp_v = [&](Vec2 x, Vec2 y) { return Vec2{lerp_f(x.x, y.x), lerp_f(x.y, y.y)}; };

  ColorValue out;
  out.style = nearest.style;
  out.solid = lerp_color(a.solid, b.solid, t);
  out.gradient_point_start = lerp_v(a.gradient_point_start, b.gradient_point_start);
  out.gradient_point_end = lerp_v(a.gradient_point_end, b.gradient_point_end);
  out.gradient_center = lerp_v(a.gradient_center, b.gradient_center);
  out.gradient_angle = lerp_f(a.gradient_angle, b.gradient_angle);
  out.gradient_length = lerp_f(a.gradient_length, b.gradient_length);
  out.gradient_radius = lerp_f(a.gradient_radius, b.gradient_radius);
  out.gradient_points_explicit = a.gradient_points_explicit || b.gradient_points_explicit;

  const EffectiveGradientStops ea = a.effective_gradient_stops();
  const EffectiveGradientStops eb = b.effective_gradient_stops();
  if (a.gradient_stop_count >= 2 && b.gradient_stop_count >= 2 && ea.count == eb.count) {
    GradientStopArray stops{};
    for (std::size_t i = 0; i < ea.count; ++i) {
      stops[i].position = lerp_f(ea.stops[i].position, eb.stops[i].position);
      stops[i].color = lerp_color(ea.stops[i].color, eb.stops[i].color, t);
      stops[i].id = take_a ? ea.stops[i].id : eb.stops[i].id;
    }
    out.store_stops(std::span<const GradientStop>(stops.data(), ea.count));
    out.legacy_solid_storage = false;
  } else {
    out.gradient_stops = nearest.gradient_stops;
    out.gradient_stop_count = nearest.gradient_stop_count;
    out.gradient_start = lerp_color(a.gradient_start, b.gradient_start, t);
    out.gradient_end = lerp_color(a.gradient_end, b.gradient_end, t);
    out.legacy_solid_storage = a.legacy_solid_storage || b.legacy_solid_storage;
  }
  return out;
}

}  // namespace quorble::core
