#include "ui/inspector/widgets/color_gradient_picker/color_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/numeric.h"
#include "core/base/text.h"

namespace quorble::ui::inspector {

namespace {

constexpr float kColorRulesEpsilon = 1.1920929e-7f;

float clamp_unit_color_rules(float x) { return std::clamp(x, 0.0f, 1.0f); }

int hex_digit_value_color_rules(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Barycentric weights of a point for the hue, white and black vertices;
// nothing for a degenerate triangle.
std::optional<std::array<float, 3>> wheel_barycentric(const ColorWheelGeometry& g, float x, float y) {
  const float d = (g.white_y - g.black_y) * (g.hue_x - g.black_x) + (g.black_x - g.white_x) * (g.hue_y - g.black_y);
  if (std::abs(d) <= kColorRulesEpsilon) return std::nullopt;
  const float a = ((g.white_y - g.black_y) * (x - g.black_x) + (g.black_x - g.white_x) * (y - g.black_y)) / d;
  const float b = ((g.black_y - g.hue_y) * (x - g.black_x) + (g.hue_x - g.black_x) * (y - g.black_y)) / d;
  return std::array<float, 3>{a, b, 1.0f - a - b};
}

bool stop_less_color_rules(const core::GradientStop& a, const core::GradientStop& b) {
  const core::TotalOrderLess less;
  if (less(a.position, b.position)) return true;
  if (less(b.position, a.position)) return false;
  return a.id < b.id;
}

void set_alpha_one_color_rules(core::ColorValue& v) {
  v.solid.a = 1.0f;
  v.gradient_start.a = 1.0f;
  v.gradient_end.a = 1.0f;
  const std::size_t n = std::min<std::size_t>(v.gradient_stop_count, core::kMaxGradientStops);
  for (std::size_t i = 0; i < n; ++i) v.gradient_stops[i].color.a = 1.0f;
}

core::ColorStyle entry_style(FillStyleEntry e) {
  switch (e) {
    case FillStyleEntry::Linear:
      return core::ColorStyle::Linear;
    case FillStyleEntry::Radial:
      return core::ColorStyle::Radial;
    case FillStyleEntry::None:
    case FillStyleEntry::Solid:
      break;
  }
  return core::ColorStyle::Solid;
}

}  // namespace

// ---- 8-bit forms ------------------------------------------------------------

std::uint8_t color_byte(float channel) {
  // NaN reads as 0: clamp first so nothing out of range reaches the cast.
  const float c = std::isnan(channel) ? 0.0f : clamp_unit_color_rules(channel);
  return static_cast<std::uint8_t>(std::min(core::round_half_away(c * 255.0f), 255.0f));
}

theme::Color32 color32(const core::Color& color) {
  const std::uint8_t a = color_byte(color.a);
  return {theme::detail::premultiply(color_byte(color.r), a), theme::detail::premultiply(color_byte(color.g), a),
          theme::detail::premultiply(color_byte(color.b), a), a};
}

std::string hex_color_text(const core::Color& color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (float channel : {color.r, color.g, color.b}) {
    const std::uint8_t byte = color_byte(channel);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

std::optional<std::array<std::uint8_t, 3>> parse_hex_color_text(std::string_view text) {
  text = core::trim_white_space(text);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int high = hex_digit_value_color_rules(text[2 * i]);
    const int low = hex_digit_value_color_rules(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return out;
}

// ---- Hue, saturation, value -------------------------------------------------

Hsv color_to_hsv(const core::Color& c, std::optional<float> remembered_hue) {
  const float mx = std::max({c.r, c.g, c.b});
  const float mn = std::min({c.r, c.g, c.b});
  const float delta = mx - mn;
  Hsv out;
  if (delta > kColorRulesEpsilon) {
    if (mx == c.r) {
      float h = std::fmod((c.g - c.b) / delta, 6.0f);
      if (h < 0.0f) h += 6.0f;
      out.h = h / 6.0f;
    } else if (mx == c.g) {
      out.h = ((c.b - c.r) / delta + 2.0f) / 6.0f;
    } else {
      out.h = ((c.r - c.g) / delta + 4.0f) / 6.0f;
    }
  }
  out.s = mx <= kColorRulesEpsilon ? 0.0f : delta / mx;
  out.v = mx;
  if ((delta <= 0.0001f || mx <= 0.0001f) && remembered_hue) out.h = *remembered_hue;
  return out;
}

void set_rgb_from_hsv(core::Color& color, const Hsv& hsv) {
  const float c = hsv.v * hsv.s;
  float h6 = std::fmod(hsv.h * 6.0f, 6.0f);
  if (h6 < 0.0f) h6 += 6.0f;
  const float x = c * (1.0f - std::abs(std::fmod(h6, 2.0f) - 1.0f));
  const float m = hsv.v - c;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(h6)) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: r = c, g = 0, b = x; break;
  }
  color.r = r + m;
  color.g = g + m;
  color.b = b + m;
}

// ---- The wheel ----------------------------------------------------------------

float color_wheel_side(float available_width) {
  if (std::isnan(available_width)) return 170.0f;
  return std::clamp(available_width, 170.0f, 250.0f);
}

ColorWheelGeometry color_wheel_geometry(const toolkit::Rect& square) {
  ColorWheelGeometry g;
  const float s = std::min(square.max_x - square.min_x, square.max_y - square.min_y);
  g.cx = (square.min_x + square.max_x) * 0.5f;
  g.cy = (square.min_y + square.max_y) * 0.5f;
  g.outer = 0.47f * s;
  g.thickness = std::clamp(0.075f * s, 11.0f, 18.0f);
  g.inner = g.outer - g.thickness;
  g.triangle = g.inner - 8.0f;
  const float q = g.triangle;
  const float half_root3 = std::numbers::sqrt3_v<float> * 0.5f;
  g.hue_x = g.cx;
  g.hue_y = g.cy - q;
  g.white_x = g.cx - q * half_root3;
  g.white_y = g.cy + q * 0.5f;
  g.black_x = g.cx + q * half_root3;
  g.black_y = g.cy + q * 0.5f;
  return g;
}

WheelGrab wheel_grab_at(const ColorWheelGeometry& g, float x, float y) {
  if (std::isnan(x) || std::isnan(y)) return WheelGrab::Nothing;
  const float d = std::hypot(x - g.cx, y - g.cy);
  if (d >= g.inner && d <= g.outer + 4.0f) return WheelGrab::Ring;
  const auto w = wheel_barycentric(g, x, y);
  if (!w) return WheelGrab::Triangle;
  if ((*w)[0] >= -0.04f && (*w)[1] >= -0.04f && (*w)[2] >= -0.04f) return WheelGrab::Triangle;
  return WheelGrab::Nothing;
}

float wheel_hue_at(const ColorWheelGeometry& g, float x, float y) {
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  float a = std::fmod(std::atan2(y - g.cy, x - g.cx) + std::numbers::pi_v<float> * 0.5f, two_pi);
  if (a < 0.0f) a += two_pi;
  return a / two_pi;
}

std::pair<float, float> wheel_saturation_value_at(const ColorWheelGeometry& g, float x, float y) {
  const auto w = wheel_barycentric(g, x, y);
  if (!w) return {0.0f, 0.0f};
  float a = std::max((*w)[0], 0.0f);
  float b = std::max((*w)[1], 0.0f);
  float c = std::max((*w)[2], 0.0f);
  const float sum = a + b + c;
  if (sum > 0.0f) {
    a /= sum;
    b /= sum;
    c /= sum;
  }
  const float v = clamp_unit_color_rules(a + b);
  const float s = v <= kColorRulesEpsilon ? 0.0f : clamp_unit_color_rules(a / v);
  return {s, v};
}

std::pair<float, float> wheel_color_marker(const ColorWheelGeometry& g, float s, float v) {
  const float a = v * s;
  const float b = v * (1.0f - s);
  const float c = 1.0f - v;
  return {a * g.hue_x + b * g.white_x + c * g.black_x, a * g.hue_y + b * g.white_y + c * g.black_y};
}

// ---- Values -------------------------------------------------------------------

bool reads_as_none(const core::ColorValue& value) {
  return value.style == core::ColorStyle::Solid && value.solid.a <= kColorRulesEpsilon;
}

void constrain_color_value(core::ColorValue& value, bool allow_gradient, bool allow_alpha) {
  if (!allow_gradient) value.style = core::ColorStyle::Solid;
  if (!allow_alpha) set_alpha_one_color_rules(value);
}

bool color_values_mixed(std::span<const core::ColorValue> values) {
  return std::any_of(values.begin(), values.end(), [&](const core::ColorValue& v) { return !(v == values.front()); });
}

float normalize_angle_degrees(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0.0f) a += 360.0f;
  // -1e-9 + 360 rounds to 360 in f32: keep the result inside the range.
  if (a >= 360.0f) a = 0.0f;
  return a;
}

void seed_gradient_geometry(core::ColorValue& value, const GradientDefaults& defaults) {
  value.gradient_center = defaults.center;
  value.gradient_angle = defaults.angle;
  value.gradient_length = defaults.length;
  value.gradient_radius = defaults.radius;
  value.gradient_start = value.solid;
  value.gradient_end = core::Color{0.0f, 0.0f, 0.0f, 1.0f};
  value.gradient_stop_count = 0;
  value.gradient_points_explicit = true;
  value.legacy_solid_storage = false;
}

core::ColorValue ColorValueBindingEdit::apply_to_with_gradient_defaults(core::ColorValue& target,
                                                                        bool allow_gradient, bool allow_alpha,
                                                                        const GradientDefaults& defaults) const {
  using namespace color_edit;
  const core::ColorStyle old_style = target.style;
  if (changed & kStyle) target.style = value.style;
  if ((changed & kSeedGradient) && old_style == core::ColorStyle::Solid &&
      target.style != core::ColorStyle::Solid && !target.gradient_points_explicit) {
    seed_gradient_geometry(target, defaults);
  }
  if (changed & kSolid) target.solid = value.solid;
  if (changed & kGradientStart) target.gradient_start = value.gradient_start;
  if (changed & kGradientEnd) target.gradient_end = value.gradient_end;
  if (changed & kGeometry) {
    const float x = (changed & kCenterX) ? value.gradient_center.x : target.gradient_center.x;
    const float y = (changed & kCenterY) ? value.gradient_center.y : target.gradient_center.y;
    const float length = (changed & kLength) ? value.gradient_length : target.gradient_length;
    const float angle = (changed & kAngle) ? normalize_angle_degrees(value.gradient_angle)
                                           : normalize_angle_degrees(target.gradient_angle);
    target.gradient_center = core::Vec2{x, y};
    target.gradient_length = std::max(length, 0.0f);
    target.gradient_angle = normalize_angle_degrees(angle);
    target.gradient_points_explicit = true;
    target.legacy_solid_storage = false;
  }
  if (changed & kBlend) target.gradient_radius = std::clamp(value.gradient_radius, 0.0f, 100.0f);
  if (changed & kStops) {
    std::vector<core::GradientStop> stops;
    if (value.gradient_stop_count < 2) {
      stops = {{1, 0.0f, value.gradient_start}, {2, 1.0f, value.gradient_end}};
    } else {
      const std::size_t n = value.used_stop_count();
      stops.assign(value.gradient_stops.begin(), value.gradient_stops.begin() + static_cast<std::ptrdiff_t>(n));
      std::stable_sort(stops.begin(), stops.end(), stop_less_color_rules);
      for (auto& s : stops) s.position = std::clamp(s.position, 0.0f, 1.0f);
    }
    target.set_gradient_stops(stops);
  }
  target.legacy_solid_storage = false;
  core::ColorValue out = target;
  constrain_color_value(out, allow_gradient, allow_alpha);
  return out;
}

// ---- Fill styles --------------------------------------------------------------

std::vector<FillStyleEntry> fill_style_entries(bool allow_gradient, bool allow_alpha) {
  std::vector<FillStyleEntry> out;
  if (!allow_gradient && !allow_alpha) return out;
  out.push_back(FillStyleEntry::Solid);
  if (allow_gradient) {
    out.push_back(FillStyleEntry::Linear);
    out.push_back(FillStyleEntry::Radial);
  }
  if (allow_alpha) out.push_back(FillStyleEntry::None);
  return out;
}

std::optional<FillStyleEntry> current_fill_style_entry(std::span<const core::ColorValue> values,
                                                       const core::ColorValue& working, bool allow_gradient,
                                                       bool allow_alpha) {
  if (values.size() > 1) {
    const core::ColorValue& first = values.front();
    for (const core::ColorValue& other : values.subspan(1)) {
      if (first.style == core::ColorStyle::Solid) {
        if (other.style != core::ColorStyle::Solid || reads_as_none(other) != reads_as_none(first))
          return std::nullopt;
      } else if (other.style != first.style) {
        return std::nullopt;
      }
    }
  }
  if (reads_as_none(working) && allow_alpha) return FillStyleEntry::None;
  if (!allow_gradient) return FillStyleEntry::Solid;
  for (FillStyleEntry e : fill_style_entries(allow_gradient, allow_alpha)) {
    if (e != FillStyleEntry::None && entry_style(e) == working.style) return e;
  }
  return FillStyleEntry::Solid;
}

ColorEditFlags apply_fill_style_pick(core::ColorValue& working, FillStyleEntry entry, bool mixed) {
  using namespace color_edit;
  if (entry == FillStyleEntry::None) {
    working.style = core::ColorStyle::Solid;
    working.solid.a = 0.0f;
    return kStyle | kSolid;
  }
  const core::ColorStyle m = entry_style(entry);
  const bool was_none = reads_as_none(working);
  if (!(working.style != m || (m == core::ColorStyle::Solid && was_none) || mixed)) return 0;
  ColorEditFlags flags = kStyle;
  if (m == core::ColorStyle::Solid) {
    working.style = core::ColorStyle::Solid;
    if (was_none) {
      working.solid.a = 1.0f;
      flags |= kSolid;
    }
  } else if (working.style == core::ColorStyle::Solid) {
    working.style = m;
    if (!working.gradient_points_explicit) seed_gradient_geometry(working, kGradientDefaults);
    flags |= kSeedGradient;
  } else {
    working.style = m;
    if (mixed) flags |= kSeedGradient;
  }
  return flags;
}

GradientMixedFields gradient_mixed_fields(std::span<const core::ColorValue> values) {
  GradientMixedFields m;
  if (values.empty()) return m;
  const core::ColorValue& first = values.front();
  const float first_angle = normalize_angle_degrees(first.gradient_angle);
  const float first_blend = std::clamp(first.gradient_radius, 0.0f, 100.0f);
  for (const core::ColorValue& v : values.subspan(1)) {
    m.center_x |= v.gradient_center.x != first.gradient_center.x;
    m.center_y |= v.gradient_center.y != first.gradient_center.y;
    m.length |= v.gradient_length != first.gradient_length;
    m.angle |= normalize_angle_degrees(v.gradient_angle) != first_angle;
    m.blend |= std::clamp(v.gradient_radius, 0.0f, 100.0f) != first_blend;
  }
  return m;
}

// ---- Gradient stops -----------------------------------------------------------

std::vector<core::GradientStop> shown_gradient_stops(const core::ColorValue& value) {
  if (value.gradient_stop_count < 2) return {{1, 0.0f, value.gradient_start}, {2, 1.0f, value.gradient_end}};
  const std::size_t n = value.used_stop_count();
  return {value.gradient_stops.begin(), value.gradient_stops.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::size_t nearest_gradient_stop(std::span<const core::GradientStop> stops, float t) {
  std::size_t best = 0;
  float best_distance = INFINITY;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const float d = std::abs(stops[i].position - t);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

std::optional<std::uint32_t> add_gradient_stop(core::ColorValue& value, float t) {
  std::vector<core::GradientStop> stops = shown_gradient_stops(value);
  if (stops.size() >= core::kMaxGradientStops) return std::nullopt;
  std::uint32_t id = 0;
  for (const auto& s : stops) id = std::max(id, s.id);
  if (id == UINT32_MAX) return std::nullopt;
  ++id;
  const float blend = std::clamp(value.gradient_radius, 0.0f, 100.0f);
  stops.push_back({id, std::clamp(t, 0.0f, 1.0f), value.sample_gradient_with_blend(t, blend)});
  if (!value.set_gradient_stops(stops)) return std::nullopt;
  return id;
}

bool move_gradient_stop(core::ColorValue& value, std::uint32_t id, float position) {
  std::vector<core::GradientStop> stops = shown_gradient_stops(value);
  const auto it = std::find_if(stops.begin(), stops.end(), [&](const auto& s) { return s.id == id; });
  if (it == stops.end()) return false;
  it->position = position;
  return value.set_gradient_stops(stops);
}

std::optional<std::uint32_t> delete_gradient_stop(core::ColorValue& value, std::uint32_t id) {
  std::vector<core::GradientStop> stops = shown_gradient_stops(value);
  if (stops.size() < 3) return std::nullopt;
  const auto it = std::find_if(stops.begin(), stops.end(), [&](const auto& s) { return s.id == id; });
  if (it == stops.end()) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(it - stops.begin());
  stops.erase(it);
  if (!value.set_gradient_stops(stops)) return std::nullopt;
  const std::vector<core::GradientStop> now = shown_gradient_stops(value);
  return index < now.size() ? now[index].id : now.back().id;
}

}  // namespace quorble::ui::inspector
