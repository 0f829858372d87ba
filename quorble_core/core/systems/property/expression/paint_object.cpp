// The paint object: the JSON form of a colour value that expressions read
// and scripts return (style, solid colour, start and end colours, stops,
// centre, angle, length, radius, blend and the two gradient points).

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/text.h"
#include "core/systems/property/expression/color_ref.h"
#include "core/systems/property/expression/script.h"

namespace quorble::core::expression {
namespace {

Json paint_object_number(float v) { return finite_number(static_cast<double>(v)); }

Json color_json(const Color& c) {
  return Json{{"r", paint_object_number(c.r)}, {"g", paint_object_number(c.g)}, {"b", paint_object_number(c.b)}, {"a", paint_object_number(c.a)}};
}

// A JSON number as a finite f32. A number that is not finite, or that
// overflows f32, counts as no number: no colour channel, stop position or
// gradient geometry of an expression result is ever infinite or NaN.
std::optional<float> finite_f32(const Json* v) {
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const auto f = static_cast<float>(v->get<double>());
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

const Json* key(const Json& object, std::string_view name) { return get_object_key_case_insensitive(object, name); }

const Json* key_or(const Json& object, std::string_view name, std::string_view alias) {
  const Json* v = key(object, name);
  return v != nullptr ? v : key(object, alias);
}

Result<Color> color_from_json(const Json& v, const Color& d) {
  Color out = d;
  if (v.is_array() && v.size() >= 3) {
    out.r = finite_f32(&v[0]).value_or(d.r);
    out.g = finite_f32(&v[1]).value_or(d.g);
    out.b = finite_f32(&v[2]).value_or(d.b);
    if (v.size() > 3) out.a = finite_f32(&v[3]).value_or(d.a);
    return out;
  }
  if (v.is_object()) {
    out.r = finite_f32(key(v, "r")).value_or(d.r);
    out.g = finite_f32(key(v, "g")).value_or(d.g);
    out.b = finite_f32(key(v, "b")).value_or(d.b);
    out.a = finite_f32(key(v, "a")).value_or(d.a);
    return out;
  }
  return fail("ColorValue color fields require [r, g, b, a] or {r, g, b, a}");
}

Result<void> apply_style(const Json& v, ColorValue& out) {
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 2) {
    out.style = static_cast<ColorStyle>(v.get<std::uint64_t>());
    return {};
  }
  if (v.is_string()) {
    static constexpr std::string_view kNames[] = {"solid", "linear", "radial"};
    const std::string& s = v.get_ref<const std::string&>();
    for (std::size_t i = 0; i < 3; ++i) {
      if (s.size() == kNames[i].size() && ascii_equal_ignore_case(s, kNames[i])) {
        out.style = static_cast<ColorStyle>(i);
        return {};
      }
    }
  }
  return fail("ColorValue.style must be solid, linear, or radial");
}

Result<void> apply_stops(const Json& entries, const ColorValue& base, ColorValue& out, bool names_start,
                         bool names_end) {
  const EffectiveGradientStops current = out.effective_gradient_stops();
  std::vector<GradientStop> stops;
  stops.reserve(std::min<std::size_t>(entries.size(), kMaxGradientStops));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Json& entry = entries[i];
    if (!entry.is_object()) return fail("ColorValue.stops entries require {position, color}");
    const GradientStop& reference = current.stops[std::min<std::size_t>(i, current.count - 1)];
    GradientStop stop;
    stop.position = finite_f32(key(entry, "position")).value_or(reference.position);
    const Json* color = key(entry, "color");
    if (color == nullptr) return fail("ColorValue.stops entries require color");
    auto c = color_from_json(*color, reference.color);
    if (!c) return fail(std::move(c.error()));
    stop.color = *c;
    const Json* id = key(entry, "id");
    stop.id = id != nullptr && id->is_number_unsigned() ? static_cast<std::uint32_t>(id->get<std::uint64_t>())
                                                         : static_cast<std::uint32_t>(i + 1);
    // Only the first 20 stops are ever stored; later entries are still
    // checked but not kept.
    if (stops.size() < kMaxGradientStops) stops.push_back(stop);
  }
  if (entries.size() < 2) return {};
  const EffectiveGradientStops before = base.effective_gradient_stops();
  bool same = entries.size() == before.count;
  for (std::size_t i = 0; same && i < stops.size(); ++i) same = stops[i] == before.stops[i];
  if (!same) {
    out.set_gradient_stops(stops);
  } else if (out.gradient_stop_count >= 2) {
    if (names_start) out.gradient_start = out.gradient_stops[0].color;
    if (names_end) out.gradient_end = out.gradient_stops[out.used_stop_count() - 1].color;
  }
  return {};
}

}  // namespace

Json color_value_to_json(const ColorValue& v) {
  static constexpr std::string_view kStyles[] = {"solid", "linear", "radial"};
  const auto style_index = static_cast<std::size_t>(v.style);
  const GradientPoints points = v.gradient_points();
  Json out = Json::object();
  out["style"] = std::string(style_index < 3 ? kStyles[style_index] : "solid");
  out["solid"] = color_json(v.solid);
  out["start"] = color_json(v.gradient_start);
  out["end"] = color_json(v.gradient_end);
  out["center"] = Json::array({paint_object_number(v.gradient_center.x), paint_object_number(v.gradient_center.y)});
  out["angle"] = paint_object_number(v.gradient_angle);
  out["length"] = paint_object_number(v.gradient_length);
  out["radius"] = paint_object_number(v.gradient_radius);
  out["blend"] = paint_object_number(std::fmin(std::fmax(v.gradient_radius, 0.0f), 100.0f));
  out["x1"] = paint_object_number(points.start.x);
  out["y1"] = paint_object_number(points.start.y);
  out["x2"] = paint_object_number(points.end.x);
  out["y2"] = paint_object_number(points.end.y);
  Json stops = Json::array();
  const EffectiveGradientStops effective = v.effective_gradient_stops();
  for (std::uint32_t i = 0; i < effective.count; ++i) {
    const GradientStop& s = effective.stops[i];
    stops.push_back(Json{{"color", color_json(s.color)}, {"id", s.id}, {"position", paint_object_number(s.position)}});
  }
  out["stops"] = std::move(stops);
  return out;
}

Result<ColorValue> json_value_to_color_value(const Json& value, const ColorValue& base) {
  const bool color_object = value.is_object() && key(value, "r") != nullptr && key(value, "g") != nullptr &&
                            key(value, "b") != nullptr && key(value, "style") == nullptr;
  if (value.is_array() || color_object) {
    auto c = color_from_json(value, base.solid);
    if (!c) return fail(std::move(c.error()));
    return ColorValue::make_solid(*c);
  }
  if (!value.is_object()) return fail("ColorValue expression did not return a paint object");

  ColorValue out = base;
  if (const Json* style = key(value, "style")) {
    if (auto ok = apply_style(*style, out); !ok) return fail(std::move(ok.error()));
  }
  if (const Json* solid = key(value, "solid")) {
    auto c = color_from_json(*solid, base.solid);
    if (!c) return fail(std::move(c.error()));
    out.solid = *c;
  }
  const Json* start = key_or(value, "start", "gradient_start");
  const Json* end = key_or(value, "end", "gradient_end");
  if (start != nullptr) {
    auto c = color_from_json(*start, base.gradient_start);
    if (!c) return fail(std::move(c.error()));
    out.gradient_start = *c;
  }
  if (end != nullptr) {
    auto c = color_from_json(*end, base.gradient_end);
    if (!c) return fail(std::move(c.error()));
    out.gradient_end = *c;
  }
  if (const Json* stops = key(value, "stops"); stops != nullptr && stops->is_array()) {
    if (auto ok = apply_stops(*stops, base, out, start != nullptr, end != nullptr); !ok) {
      return fail(std::move(ok.error()));
    }
  }
  if (const Json* center = key_or(value, "center", "gradient_center")) {
    if (center->is_array() && center->size() >= 2) {
      out.gradient_center.x = finite_f32(&(*center)[0]).value_or(out.gradient_center.x);
      out.gradient_center.y = finite_f32(&(*center)[1]).value_or(out.gradient_center.y);
    } else if (center->is_object()) {
      out.gradient_center.x = finite_f32(key(*center, "x")).value_or(out.gradient_center.x);
      out.gradient_center.y = finite_f32(key(*center, "y")).value_or(out.gradient_center.y);
    } else {
      return fail("ColorValue.center requires [x, y] or {x, y}");
    }
  }
  out.gradient_angle = finite_f32(key_or(value, "angle", "gradient_angle")).value_or(out.gradient_angle);
  out.gradient_length = finite_f32(key_or(value, "length", "gradient_length")).value_or(out.gradient_length);
  out.gradient_radius = finite_f32(key_or(value, "radius", "gradient_radius")).value_or(out.gradient_radius);
  if (out.gradient_center.x != base.gradient_center.x || out.gradient_center.y != base.gradient_center.y ||
      out.gradient_angle != base.gradient_angle || out.gradient_length != base.gradient_length ||
      out.gradient_radius != base.gradient_radius) {
    out.migrate_legacy_gradient_geometry();
  }

  const GradientPoints before = base.gradient_points();
  const float x1 = finite_f32(key(value, "x1")).value_or(before.start.x);
  const float y1 = finite_f32(key(value, "y1")).value_or(before.start.y);
  const float x2 = finite_f32(key(value, "x2")).value_or(before.end.x);
  const float y2 = finite_f32(key(value, "y2")).value_or(before.end.y);
  if (x1 != before.start.x || y1 != before.start.y || x2 != before.end.x || y2 != before.end.y) {
    out.gradient_point_start = Vec2{x1, y1};
    out.gradient_point_end = Vec2{x2, y2};
    out.gradient_points_explicit = true;
    out.gradient_center =
        out.style == ColorStyle::Radial ? Vec2{x1, y1} : Vec2{x1 * 0.5f + x2 * 0.5f, y1 * 0.5f + y2 * 0.5f};
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx * dx + dy * dy > 1.1920929e-7f) out.gradient_angle = std::atan2(dy, dx) * 57.29578f;
  }

  if (const Json* blend = key(value, "blend")) {
    const float current = std::fmin(std::fmax(base.gradient_radius, 0.0f), 100.0f);
    const float v = finite_f32(blend).value_or(current);
    if (v != current) out.gradient_radius = std::fmin(std::fmax(v, 0.0f), 100.0f);
  }
  out.legacy_solid_storage = false;
  return out;
}

}  // namespace quorble::core::expression
