// Script (Lua) values to colours. The lenient project reader also lands here
// when a stored colour does not read in its JSON form, so these shapes are
// accepted stored forms too.

#include <cfloat>
#include <cmath>
#include <vector>

#include <lua.hpp>

#include "core/base/lua_value.h"
#include "core/base/numeric.h"
#include "core/types/color.h"

namespace quorble::core {

namespace {

// A script number as f32. Non-finite numbers, and numbers beyond the f32
// range (they would become infinite), are refused: they never enter the
// model.
std::optional<float> to_model_f32(std::optional<double> v) noexcept {
  if (!v || !std::isfinite(*v) || std::fabs(*v) > static_cast<double>(FLT_MAX)) return std::nullopt;
  return static_cast<float>(*v);
}

// Outcome of reading one number that may be absent: an unusable number
// (non-finite) fails the whole conversion rather than counting as absent.
struct NumberRead {
  bool refused = false;
  std::optional<float> value;
};

NumberRead classify(std::optional<double> v) noexcept {
  if (!v) return {};
  auto f = to_model_f32(v);
  if (!f) return {true, std::nullopt};
  return {false, f};
}

// Channel reader: the number (or numeric string) under the key, else at the
// position; reading errors count as missing.
NumberRead read_channel(lua_State* L, int t, const char* key, std::int64_t position) noexcept {
  if (auto v = lua_field_number(L, t, key)) return classify(v);
  return classify(lua_index_number(L, t, position));
}

enum class ColorRead { Ok, Missing, Refused };

// A colour table: r, g, b required (by key or position), a defaults to 1.
ColorRead read_color_table(lua_State* L, int t, Color& out) noexcept {
  const NumberRead r = read_channel(L, t, "r", 1);
  const NumberRead g = read_channel(L, t, "g", 2);
  const NumberRead b = read_channel(L, t, "b", 3);
  const NumberRead a = read_channel(L, t, "a", 4);
  if (r.refused || g.refused || b.refused || a.refused) return ColorRead::Refused;
  if (!r.value || !g.value || !b.value) return ColorRead::Missing;
  out = Color{*r.value, *g.value, *b.value, a.value.value_or(1.0f)};
  return ColorRead::Ok;
}

// Reads the colour table under `key` of table t into `out`. A non-table is
// ignored (answers true, `out` unchanged); a table without r, g and b or with
// a non-finite channel answers false.
bool read_color_field(lua_State* L, int t, const char* key, Color& out) noexcept {
  if (!lua_get_field_protected(L, t, key)) return true;
  bool ok = true;
  if (lua_type(L, -1) == LUA_TTABLE) ok = read_color_table(L, lua_gettop(L), out) == ColorRead::Ok;
  lua_pop(L, 1);
  return ok;
}

// One entry of "stops": {position = p, color = c} or {p, c}.
bool read_stop(lua_State* L, int entry, std::uint32_t id, GradientStop& out) noexcept {
  NumberRead pos = classify(lua_field_number(L, entry, "position"));
  if (!pos.refused && !pos.value) pos = classify(lua_index_number(L, entry, 1));
  if (pos.refused || !pos.value) return false;

  bool have_color = false;
  bool ok = false;
  if (lua_get_field_protected(L, entry, "color")) {
    if (lua_type(L, -1) == LUA_TTABLE) {
      have_color = true;
      ok = read_color_table(L, lua_gettop(L), out.color) == ColorRead::Ok;
    }
    lua_pop(L, 1);
  }
  if (!have_color && lua_get_index_protected(L, entry, 2)) {
    if (lua_type(L, -1) == LUA_TTABLE) {
      have_color = true;
      ok = read_color_table(L, lua_gettop(L), out.color) == ColorRead::Ok;
    }
    lua_pop(L, 1);
  }
  if (!have_color || !ok) return false;
  out.position = *pos.value;
  out.id = id;
  return true;
}

// Reads the sequence under "stops" (raw entries 1, 2, ... up to the first
// nil). Every entry must read; only the first 20 are kept.
bool read_stops(lua_State* L, int t, std::vector<GradientStop>& kept) {
  if (!lua_get_field_protected(L, t, "stops")) return true;
  if (lua_type(L, -1) != LUA_TTABLE) {
    lua_pop(L, 1);
    return true;
  }
  const int list = lua_gettop(L);
  bool ok = true;
  for (std::int64_t i = 1;; ++i) {
    lua_raw_get_index(L, list, i);
    const int type = lua_type(L, -1);
    if (type == LUA_TNIL) {
      lua_pop(L, 1);
      break;
    }
    GradientStop stop;
    if (type != LUA_TTABLE || !read_stop(L, lua_gettop(L), static_cast<std::uint32_t>(i), stop)) {
      lua_pop(L, 1);
      ok = false;
      break;
    }
    lua_pop(L, 1);
    if (kept.size() < kMaxGradientStops) kept.push_back(stop);
  }
  lua_pop(L, 1);
  return ok;
}

std::optional<ColorValue> read_gradient_description(lua_State* L, int t) {
  ColorValue v;  // the blank description: all zero, default geometry

  if (lua_get_field_protected(L, t, "style")) {
    if (auto s = lua_string_bytes(L, -1)) {
      if (*s == "linear") v.style = ColorStyle::Linear;
      else if (*s == "radial") v.style = ColorStyle::Radial;
    }
    lua_pop(L, 1);
  }
  if (!read_color_field(L, t, "solid", v.solid)) return std::nullopt;
  if (!read_color_field(L, t, "start", v.gradient_start)) return std::nullopt;
  if (!read_color_field(L, t, "end", v.gradient_end)) return std::nullopt;

  std::vector<GradientStop> stops;
  if (!read_stops(L, t, stops)) return std::nullopt;
  v.set_gradient_stops(stops);  // one stop or none changes nothing

  if (lua_get_field_protected(L, t, "center")) {
    bool ok = true;
    if (lua_type(L, -1) == LUA_TTABLE) {
      const int c = lua_gettop(L);
      const NumberRead x = classify(lua_index_number(L, c, 1));
      const NumberRead y = classify(lua_index_number(L, c, 2));
      if (x.value && y.value) v.gradient_center = Vec2{*x.value, *y.value};
      else ok = false;
    }
    lua_pop(L, 1);
    if (!ok) return std::nullopt;
  }

  const auto number_field = [&](const char* key) { return classify(lua_field_number(L, t, key)); };

  const NumberRead angle = number_field("angle");
  if (angle.refused) return std::nullopt;
  if (angle.value) v.gradient_angle = *angle.value;

  const NumberRead size = number_field("size");
  const NumberRead length = number_field("length");
  if (size.refused || length.refused) return std::nullopt;
  if (size.value) v.gradient_length = *size.value;
  else if (length.value) v.gradient_length = *length.value;
  v.gradient_length = std::fmax(v.gradient_length, 0.0f);

  const NumberRead blend = number_field("blend");
  const NumberRead radius = number_field("radius");
  if (blend.refused || radius.refused) return std::nullopt;
  if (blend.value) v.gradient_radius = *blend.value;
  else if (radius.value) v.gradient_radius = *radius.value;
  v.gradient_radius = std::fmin(std::fmax(v.gradient_radius, 0.0f), 100.0f);

  const NumberRead x1 = number_field("x1");
  const NumberRead y1 = number_field("y1");
  const NumberRead x2 = number_field("x2");
  const NumberRead y2 = number_field("y2");
  if (x1.refused || y1.refused || x2.refused || y2.refused) return std::nullopt;
  if (x1.value || y1.value || x2.value || y2.value) {
    const Vec2 p1{x1.value.value_or(-100.0f), y1.value.value_or(0.0f)};
    const Vec2 p2{x2.value.value_or(100.0f), y2.value.value_or(0.0f)};
    v.gradient_point_start = p1;
    v.gradient_point_end = p2;
    v.gradient_points_explicit = true;
    v.gradient_center =
        v.style == ColorStyle::Radial ? p1 : Vec2{(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f};
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    if (dx * dx + dy * dy > 1.1920929e-7f) v.gradient_angle = std::atan2(dy, dx) * 57.29578f;
  } else {
    // The points follow the centre, angle, length and radius given; storing
    // them too keeps the drawing the same for a reader that takes the stored
    // points (a file written without the flag reads them as explicit).
    const GradientPoints p = v.derived_gradient_points();
    v.gradient_point_start = p.start;
    v.gradient_point_end = p.end;
  }
  // Extreme but finite points can still overflow the midpoint or the angle.
  if (!Animatable<ColorValue>::is_finite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<Color> Animatable<Color>::from_lua_value(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return std::nullopt;
  const int t = lua_absindex(L, index);
  const NumberRead r = classify(lua_field_number(L, t, "r"));
  const NumberRead g = classify(lua_field_number(L, t, "g"));
  const NumberRead b = classify(lua_field_number(L, t, "b"));
  const NumberRead a = classify(lua_field_number(L, t, "a"));
  if (r.refused || g.refused || b.refused || a.refused) return std::nullopt;
  if (!r.value || !g.value || !b.value) return std::nullopt;
  return Color{*r.value, *g.value, *b.value, a.value.value_or(1.0f)};
}

std::optional<ColorValue> Animatable<ColorValue>::from_lua_value(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return std::nullopt;
  const int t = lua_absindex(L, index);
  if (!lua_checkstack(L, 8)) return std::nullopt;
  Color c;
  switch (read_color_table(L, t, c)) {
    case ColorRead::Ok: return ColorValue::make_solid(c);
    case ColorRead::Refused: return std::nullopt;
    case ColorRead::Missing: break;
  }
  return read_gradient_description(L, t);
}

}  // namespace quorble::core
