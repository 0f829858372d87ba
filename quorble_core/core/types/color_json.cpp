#include "core/types/color_json.h"

#include <array>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/base/json_write.h"

namespace quorble::core {

namespace {

constexpr float kColorJsonEpsilon = 1.1920929e-7f;

// An f32 field. Older writers stored a NaN or an infinity as null; such a
// field reads as its default (with a warning) so one bad number cannot make
// a whole project unreadable. Every other non-number is an error.
JsonResult<float> read_f32_field(const Json& v, float fallback) {
  if (v.is_null()) {
    spdlog::warn("colour JSON: null number read as {}", fallback);
    return fallback;
  }
  return read_json_f32(v);
}

// A Vec2 is only an array of exactly two numbers.
JsonResult<Vec2> read_vec2(const Json& v) {
  if (!v.is_array()) return tl::unexpected(json_invalid_type(v, "struct Vec2"));
  if (v.size() < 2) return tl::unexpected(json_invalid_length(v.size(), "struct Vec2"));
  Vec2 out;
  auto x = read_f32_field(v[0], 0.0f);
  if (!x) return tl::unexpected(std::move(x.error()).within(std::size_t{0}));
  out.x = *x;
  auto y = read_f32_field(v[1], 0.0f);
  if (!y) return tl::unexpected(std::move(y.error()).within(std::size_t{1}));
  out.y = *y;
  if (v.size() > 2) return tl::unexpected(json_invalid_length(v.size(), "fewer elements in array"));
  return out;
}

// Optional fields that accept null as "absent".
JsonResult<std::optional<Vec2>> read_optional_vec2(const Json& v) {
  if (v.is_null()) return std::optional<Vec2>{};
  auto p = read_vec2(v);
  if (!p) return tl::unexpected(std::move(p.error()));
  return std::optional<Vec2>{*p};
}

JsonResult<std::optional<bool>> read_optional_bool(const Json& v) {
  if (v.is_null()) return std::optional<bool>{};
  auto b = read_json_bool(v);
  if (!b) return tl::unexpected(std::move(b.error()));
  return std::optional<bool>{*b};
}

template <class T>
JsonResult<void> color_json_assign(JsonResult<T>&& r, T& out) {
  if (!r) return tl::unexpected(std::move(r.error()));
  out = std::move(*r);
  return {};
}

constexpr std::array<JsonFieldSpec, 4> kColorFields{{{"r"}, {"g"}, {"b"}, {"a"}}};
constexpr std::array<JsonFieldSpec, 3> kStopFields{
    {{"id", false}, {"position", false}, {"color", false}}};

// The fields of the current ColorValue form, in declaration (and array)
// order.
enum CurrentField : std::size_t {
  kStyle,
  kSolid,
  kGradientStart,
  kGradientEnd,
  kGradientStops,
  kGradientStopCount,
  kGradientPointStart,
  kGradientPointEnd,
  kGradientPointsExplicit,
  kGradientCenter,
  kGradientAngle,
  kGradientLength,
  kGradientRadius,
  kLegacySolidStorage,
};
constexpr std::array<JsonFieldSpec, 14> kCurrentFields{{
    {"style", false},
    {"solid", false},
    {"gradient_start", false},
    {"gradient_end", false},
    {"gradient_stops", false},
    {"gradient_stop_count", false},
    {"gradient_point_start", false},
    {"gradient_point_end", false},
    {"gradient_points_explicit", false},
    {"gradient_center", false},
    {"gradient_angle", false},
    {"gradient_length", false},
    {"gradient_radius", false},
    {"legacy_solid_storage", false},
}};

// The fields as read, before conversion into a ColorValue.
struct Current {
  ColorStyle style = ColorStyle::Solid;
  Color solid{};
  Color gradient_start{};
  Color gradient_end{};
  std::optional<std::vector<GradientStop>> gradient_stops;
  std::uint32_t gradient_stop_count = 0;
  std::optional<Vec2> gradient_point_start;
  std::optional<Vec2> gradient_point_end;
  std::optional<bool> gradient_points_explicit;
  Vec2 gradient_center{};
  float gradient_angle = 0.0f;
  float gradient_length = 200.0f;
  float gradient_radius = 100.0f;
  bool legacy_solid_storage = false;
};

JsonResult<void> read_current_field(Current& c, std::size_t field, const Json& v) {
  switch (field) {
    case kStyle: return color_json_assign(read_enum_json<ColorStyle>(v), c.style);
    case kSolid: return color_json_assign(read_color_json(v), c.solid);
    case kGradientStart: return color_json_assign(read_color_json(v), c.gradient_start);
    case kGradientEnd: return color_json_assign(read_color_json(v), c.gradient_end);
    case kGradientStops: {
      auto stops = read_gradient_stops_json(v);
      if (!stops) return tl::unexpected(std::move(stops.error()));
      c.gradient_stops = std::move(*stops);
      return {};
    }
    case kGradientStopCount: return color_json_assign(read_json_u32(v), c.gradient_stop_count);
    case kGradientPointStart: return color_json_assign(read_optional_vec2(v), c.gradient_point_start);
    case kGradientPointEnd: return color_json_assign(read_optional_vec2(v), c.gradient_point_end);
    case kGradientPointsExplicit: return color_json_assign(read_optional_bool(v), c.gradient_points_explicit);
    case kGradientCenter: return color_json_assign(read_vec2(v), c.gradient_center);
    case kGradientAngle: return color_json_assign(read_f32_field(v, 0.0f), c.gradient_angle);
    case kGradientLength: return color_json_assign(read_f32_field(v, 200.0f), c.gradient_length);
    case kGradientRadius: return color_json_assign(read_f32_field(v, 100.0f), c.gradient_radius);
    case kLegacySolidStorage: return color_json_assign(read_json_bool(v), c.legacy_solid_storage);
    default: return {};
  }
}

// A value read without the flag counts as having explicit points unless it
// is a plain solid colour with the default geometry. Takes the fields as
// read or a whole value (the writer asks what a reader would infer).
template <class Fields>
bool infer_points_explicit(const Fields& c) {
  const bool plain_solid =
      c.style == ColorStyle::Solid && c.gradient_stop_count <= 1 && c.gradient_start == c.solid &&
      c.gradient_end == c.solid && c.gradient_center.x == 0.0f && c.gradient_center.y == 0.0f &&
      std::fabs(c.gradient_angle) <= kColorJsonEpsilon && std::fabs(c.gradient_length - 200.0f) <= kColorJsonEpsilon &&
      std::fabs(c.gradient_radius - 100.0f) <= kColorJsonEpsilon;
  return !plain_solid;
}

ColorValue from_current(const Current& c) {
  ColorValue v;
  v.style = c.style;
  v.solid = c.solid;
  v.gradient_start = c.gradient_start;
  v.gradient_end = c.gradient_end;
  v.gradient_center = c.gradient_center;
  v.gradient_angle = c.gradient_angle;
  v.gradient_length = c.gradient_length;
  v.gradient_radius = c.gradient_radius;
  v.legacy_solid_storage = c.legacy_solid_storage;

  // Slots are taken as stored (no sorting, clamping or id checks); stops
  // beyond the slot count are dropped.
  std::size_t n = kMaxGradientStops;
  if (c.gradient_stops) {
    n = c.gradient_stops->size() < kMaxGradientStops ? c.gradient_stops->size() : kMaxGradientStops;
    for (std::size_t i = 0; i < n; ++i) v.gradient_stops[i] = (*c.gradient_stops)[i];
  }
  v.gradient_stop_count =
      c.gradient_stop_count < n ? c.gradient_stop_count : static_cast<std::uint32_t>(n);

  v.gradient_points_explicit =
      c.gradient_points_explicit ? *c.gradient_points_explicit : infer_points_explicit(c);

  if (c.gradient_point_start && c.gradient_point_end) {
    v.gradient_point_start = *c.gradient_point_start;
    v.gradient_point_end = *c.gradient_point_end;
  } else {
    const GradientPoints p = v.derived_gradient_points();
    v.gradient_point_start = p.start;
    v.gradient_point_end = p.end;
  }
  return v;
}

// The flag is written when set, and also when it is clear but a reader
// would infer it set: a gradient whose points follow its centre and angle
// must not read back as one drawn from its stored points.
bool writes_points_explicit(const ColorValue& v) {
  return v.gradient_points_explicit || infer_points_explicit(v);
}

Json f32_tree(float v) {
  if (!std::isfinite(v)) return Json(nullptr);
  return Json(static_cast<double>(v));
}

Json vec2_tree(Vec2 v) { return Json::array({f32_tree(v.x), f32_tree(v.y)}); }

Json stop_tree(const GradientStop& s) {
  Json o = Json::object();
  o["id"] = s.id;
  o["position"] = f32_tree(s.position);
  o["color"] = color_to_json(s.color);
  return o;
}

void write_vec2(JsonWriter& w, Vec2 v) {
  w.begin_array();
  w.number_f32(v.x);
  w.number_f32(v.y);
  w.end_array();
}

void write_stop(JsonWriter& w, const GradientStop& s) {
  w.begin_object();
  w.member("id", s.id);
  w.member("position", s.position);
  w.key("color");
  write_color_json(w, s.color);
  w.end_object();
}

}  // namespace

// ---- Reading ------------------------------------------------------------------

JsonResult<Color> read_color_json(const Json& v) {
  Color c;
  auto r = read_json_record(v, "Color", kColorFields, [&](std::size_t f, const Json& x) -> JsonResult<void> {
    auto ch = read_f32_field(x, 0.0f);
    if (!ch) return tl::unexpected(std::move(ch.error()));
    switch (f) {
      case 0: c.r = *ch; break;
      case 1: c.g = *ch; break;
      case 2: c.b = *ch; break;
      default: c.a = *ch; break;
    }
    return {};
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return c;
}

JsonResult<GradientStop> read_gradient_stop_json(const Json& v) {
  GradientStop s;
  auto r = read_json_record(v, "GradientStop", kStopFields,
                            [&](std::size_t f, const Json& x) -> JsonResult<void> {
                              switch (f) {
                                case 0: return color_json_assign(read_json_u32(x), s.id);
                                case 1: return color_json_assign(read_f32_field(x, 0.0f), s.position);
                                default: return color_json_assign(read_color_json(x), s.color);
                              }
                            });
  if (!r) return tl::unexpected(std::move(r.error()));
  return s;
}

JsonResult<std::vector<GradientStop>> read_gradient_stops_json(const Json& v) {
  std::vector<GradientStop> out;
  auto r = read_json_sequence(v, [&](std::size_t, const Json& e) -> JsonResult<void> {
    auto s = read_gradient_stop_json(e);
    if (!s) return tl::unexpected(std::move(s.error()));
    out.push_back(*s);
    return {};
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return out;
}

JsonResult<ColorValue> read_color_value_json(const Json& v) {
  // The older storage of a solid colour: a bare Color where a ColorValue is
  // expected. Other keys beside it are ignored.
  if (v.is_object() && v.contains("r")) {
    auto c = read_color_json(v);
    if (!c) return tl::unexpected(std::move(c.error()));
    ColorValue out = ColorValue::make_solid(*c);
    out.legacy_solid_storage = true;
    return out;
  }
  Current cur;
  auto r = read_json_record(v, "Current", kCurrentFields,
                            [&](std::size_t f, const Json& x) { return read_current_field(cur, f, x); });
  if (!r) return tl::unexpected(std::move(r.error()));
  return from_current(cur);
}

// ---- Writing --------------------------------------------------------------------

Json color_to_json(const Color& c) {
  Json o = Json::object();
  o["r"] = f32_tree(c.r);
  o["g"] = f32_tree(c.g);
  o["b"] = f32_tree(c.b);
  o["a"] = f32_tree(c.a);
  return o;
}

Json color_value_to_json(const ColorValue& v) {
  Json o = Json::object();
  o["style"] = std::string(enum_json_name(v.style));
  o["solid"] = color_to_json(v.solid);
  o["gradient_start"] = color_to_json(v.gradient_start);
  o["gradient_end"] = color_to_json(v.gradient_end);
  Json stops = Json::array();
  for (const GradientStop& s : v.gradient_stops) stops.push_back(stop_tree(s));
  o["gradient_stops"] = std::move(stops);
  o["gradient_stop_count"] = v.gradient_stop_count;
  o["gradient_point_start"] = vec2_tree(v.gradient_point_start);
  o["gradient_point_end"] = vec2_tree(v.gradient_point_end);
  if (writes_points_explicit(v)) o["gradient_points_explicit"] = v.gradient_points_explicit;
  o["gradient_center"] = vec2_tree(v.gradient_center);
  o["gradient_angle"] = f32_tree(v.gradient_angle);
  o["gradient_length"] = f32_tree(v.gradient_length);
  o["gradient_radius"] = f32_tree(v.gradient_radius);
  if (v.legacy_solid_storage) o["legacy_solid_storage"] = true;
  return o;
}

namespace {

void color_tree_text(JsonWriter& w, const Color& c) {
  w.begin_object();
  w.member("a", static_cast<double>(c.a));
  w.member("b", static_cast<double>(c.b));
  w.member("g", static_cast<double>(c.g));
  w.member("r", static_cast<double>(c.r));
  w.end_object();
}

void vec2_tree_text(JsonWriter& w, Vec2 v) {
  w.begin_array();
  w.number_f64(static_cast<double>(v.x));
  w.number_f64(static_cast<double>(v.y));
  w.end_array();
}

}  // namespace

void write_color_value_tree_text(JsonWriter& w, const ColorValue& v) {
  // color_value_to_json's members in byte order.
  w.begin_object();
  w.member("gradient_angle", static_cast<double>(v.gradient_angle));
  w.key("gradient_center");
  vec2_tree_text(w, v.gradient_center);
  w.key("gradient_end");
  color_tree_text(w, v.gradient_end);
  w.member("gradient_length", static_cast<double>(v.gradient_length));
  w.key("gradient_point_end");
  vec2_tree_text(w, v.gradient_point_end);
  w.key("gradient_point_start");
  vec2_tree_text(w, v.gradient_point_start);
  if (writes_points_explicit(v)) w.member("gradient_points_explicit", v.gradient_points_explicit);
  w.member("gradient_radius", static_cast<double>(v.gradient_radius));
  w.key("gradient_start");
  color_tree_text(w, v.gradient_start);
  w.member("gradient_stop_count", v.gradient_stop_count);
  w.key("gradient_stops");
  w.begin_array();
  for (const GradientStop& s : v.gradient_stops) {
    w.begin_object();
    w.key("color");
    color_tree_text(w, s.color);
    w.member("id", s.id);
    w.member("position", static_cast<double>(s.position));
    w.end_object();
  }
  w.end_array();
  if (v.legacy_solid_storage) w.member("legacy_solid_storage", true);
  w.key("solid");
  color_tree_text(w, v.solid);
  w.member("style", enum_json_name(v.style));
  w.end_object();
}

void write_color_json(JsonWriter& w, const Color& c) {
  w.begin_object();
  w.member("r", c.r);
  w.member("g", c.g);
  w.member("b", c.b);
  w.member("a", c.a);
  w.end_object();
}

void write_color_value_json(JsonWriter& w, const ColorValue& v) {
  w.begin_object();
  w.member("style", enum_json_name(v.style));
  w.key("solid");
  write_color_json(w, v.solid);
  w.key("gradient_start");
  write_color_json(w, v.gradient_start);
  w.key("gradient_end");
  write_color_json(w, v.gradient_end);
  w.key("gradient_stops");
  w.begin_array();
  for (const GradientStop& s : v.gradient_stops) write_stop(w, s);
  w.end_array();
  w.member("gradient_stop_count", v.gradient_stop_count);
  w.key("gradient_point_start");
  write_vec2(w, v.gradient_point_start);
  w.key("gradient_point_end");
  write_vec2(w, v.gradient_point_end);
  if (writes_points_explicit(v)) w.member("gradient_points_explicit", v.gradient_points_explicit);
  w.key("gradient_center");
  write_vec2(w, v.gradient_center);
  w.member("gradient_angle", v.gradient_angle);
  w.member("gradient_length", v.gradient_length);
  w.member("gradient_radius", v.gradient_radius);
  if (v.legacy_solid_storage) w.member("legacy_solid_storage", true);
  w.end_object();
}

}  // namespace quorble::core
