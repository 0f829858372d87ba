#include "core/types/text_style_json.h"

#include <array>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/types/color_json.h"
#include "core/types/path_json.h"

namespace quorble::core {

namespace {

Json text_style_json_f32_to_json(float f) { return std::isfinite(f) ? Json(static_cast<double>(f)) : Json(nullptr); }

template <class T, class F>
Json opt_to_json(const std::optional<T>& v, F&& convert) {
  return v ? convert(*v) : Json(nullptr);
}

Json opt_f32(const std::optional<float>& v) { return opt_to_json(v, text_style_json_f32_to_json); }
Json opt_color(const std::optional<Color>& v) { return opt_to_json(v, color_to_json); }

void write_opt_f32(JsonWriter& out, std::string_view key, const std::optional<float>& v) {
  out.key(key);
  if (v)
    out.number_f32(*v);
  else
    out.null();
}

void write_opt_color(JsonWriter& out, std::string_view key, const std::optional<Color>& v) {
  out.key(key);
  if (v)
    write_color_json(out, *v);
  else
    out.null();
}

void write_opt_color_value(JsonWriter& out, std::string_view key, const std::optional<ColorValue>& v) {
  out.key(key);
  if (v)
    write_color_value_json(out, *v);
  else
    out.null();
}

void write_opt_bool(JsonWriter& out, std::string_view key, const std::optional<bool>& v) {
  out.key(key);
  if (v)
    out.boolean(*v);
  else
    out.null();
}

void write_opt_text(JsonWriter& out, std::string_view key, const std::optional<std::string>& v) {
  out.key(key);
  if (v)
    out.string(*v);
  else
    out.null();
}

// Reads an optional field: null leaves it unset, anything else goes to the
// field's reader.
template <class T, class Read>
JsonResult<void> read_opt(const Json& v, std::optional<T>& field, Read&& read) {
  if (v.is_null()) {
    field.reset();
    return {};
  }
  auto r = read(v);
  if (!r) return tl::unexpected(std::move(r.error()));
  field = std::move(*r);
  return {};
}

JsonResult<std::uint64_t> read_index(const Json& v) {
  auto n = read_json_u64(v);
  if (!n) return n;
  if (*n > kMaxTextStyleIndex) {
    return tl::unexpected(json_invalid_value(
        v, fmt::format("a character index of at most {}", kMaxTextStyleIndex)));
  }
  return n;
}

}  // namespace

// ---- Tree -----------------------------------------------------------------------

Json text_paint_override_to_json(const TextPaintOverride& p) {
  Json out = Json::object();
  out["use_gradient"] = p.use_gradient ? Json(*p.use_gradient) : Json(nullptr);
  out["gradient_type"] = p.gradient_type ? write_enum_json(*p.gradient_type) : Json(nullptr);
  out["color"] = opt_color(p.color);
  out["gradient_start"] = opt_color(p.gradient_start);
  out["gradient_end"] = opt_color(p.gradient_end);
  out["gradient_center"] = p.gradient_center
                               ? Json::array({text_style_json_f32_to_json(p.gradient_center->x), text_style_json_f32_to_json(p.gradient_center->y)})
                               : Json(nullptr);
  out["gradient_angle"] = opt_f32(p.gradient_angle);
  out["gradient_length"] = opt_f32(p.gradient_length);
  out["gradient_radius"] = opt_f32(p.gradient_radius);
  return out;
}

Json text_style_override_to_json(const TextStyleOverride& s) {
  Json out = Json::object();
  out["font_size"] = opt_f32(s.font_size);
  out["font_family"] = s.font_family ? Json(*s.font_family) : Json(nullptr);
  out["font_path"] = s.font_path ? Json(*s.font_path) : Json(nullptr);
  out["fill_color"] = opt_color(s.fill_color);
  out["stroke_color"] = opt_color(s.stroke_color);
  out["stroke_width"] = opt_f32(s.stroke_width);
  out["tracking"] = opt_f32(s.tracking);
  out["baseline_shift"] = opt_f32(s.baseline_shift);
  out["bold"] = s.bold ? Json(*s.bold) : Json(nullptr);
  out["italic"] = s.italic ? Json(*s.italic) : Json(nullptr);
  out["fill_value"] = opt_to_json(s.fill_value, color_value_to_json);
  out["stroke_value"] = opt_to_json(s.stroke_value, color_value_to_json);
  out["fill"] = text_paint_override_to_json(s.fill);
  out["stroke"] = text_paint_override_to_json(s.stroke);
  return out;
}

Json text_style_runs_to_json(const TextStyleRuns& runs) {
  Json out = Json::array();
  for (const TextStyleRun& r : runs.runs) {
    Json run = Json::object();
    run["start"] = r.start;
    run["end"] = r.end;
    run["style"] = text_style_override_to_json(r.style);
    out.push_back(std::move(run));
  }
  return out;
}

// ---- Direct text ------------------------------------------------------------------

void write_text_paint_override_json(JsonWriter& out, const TextPaintOverride& p) {
  out.begin_object();
  write_opt_bool(out, "use_gradient", p.use_gradient);
  out.key("gradient_type");
  if (p.gradient_type)
    out.string(enum_json_name(*p.gradient_type));
  else
    out.null();
  write_opt_color(out, "color", p.color);
  write_opt_color(out, "gradient_start", p.gradient_start);
  write_opt_color(out, "gradient_end", p.gradient_end);
  out.key("gradient_center");
  if (p.gradient_center) {
    out.begin_array();
    out.number_f32(p.gradient_center->x);
    out.number_f32(p.gradient_center->y);
    out.end_array();
  } else {
    out.null();
  }
  write_opt_f32(out, "gradient_angle", p.gradient_angle);
  write_opt_f32(out, "gradient_length", p.gradient_length);
  write_opt_f32(out, "gradient_radius", p.gradient_radius);
  out.end_object();
}

void write_text_style_override_json(JsonWriter& out, const TextStyleOverride& s) {
  out.begin_object();
  write_opt_f32(out, "font_size", s.font_size);
  write_opt_text(out, "font_family", s.font_family);
  write_opt_text(out, "font_path", s.font_path);
  write_opt_color(out, "fill_color", s.fill_color);
  write_opt_color(out, "stroke_color", s.stroke_color);
  write_opt_f32(out, "stroke_width", s.stroke_width);
  write_opt_f32(out, "tracking", s.tracking);
  write_opt_f32(out, "baseline_shift", s.baseline_shift);
  write_opt_bool(out, "bold", s.bold);
  write_opt_bool(out, "italic", s.italic);
  write_opt_color_value(out, "fill_value", s.fill_value);
  write_opt_color_value(out, "stroke_value", s.stroke_value);
  out.key("fill");
  write_text_paint_override_json(out, s.fill);
  out.key("stroke");
  write_text_paint_override_json(out, s.stroke);
  out.end_object();
}

void write_text_style_runs_json(JsonWriter& out, const TextStyleRuns& runs) {
  out.begin_array();
  for (const TextStyleRun& r : runs.runs) {
    out.begin_object();
    out.member("start", r.start);
    out.member("end", r.end);
    out.key("style");
    write_text_style_override_json(out, r.style);
    out.end_object();
  }
  out.end_array();
}

// ---- Reading ------------------------------------------------------------------------

JsonResult<TextPaintOverride> text_paint_override_from_json(const Json& v) {
  static constexpr JsonFieldSpec kFields[] = {
      {"use_gradient", false},   {"gradient_type", false},   {"color", false},
      {"gradient_start", false}, {"gradient_end", false},    {"gradient_center", false},
      {"gradient_angle", false}, {"gradient_length", false}, {"gradient_radius", false},
  };
  TextPaintOverride p;
  auto r = read_json_record(v, "TextPaintOverride", kFields, [&](std::size_t field, const Json& value) -> JsonResult<void> {
    switch (field) {
      case 0: return read_opt(value, p.use_gradient, read_json_bool);
      case 1: return read_opt(value, p.gradient_type, read_enum_json<GradientType>);
      case 2: return read_opt(value, p.color, read_color_json);
      case 3: return read_opt(value, p.gradient_start, read_color_json);
      case 4: return read_opt(value, p.gradient_end, read_color_json);
      case 5: return read_opt(value, p.gradient_center, vec2_from_json);
      case 6: return read_opt(value, p.gradient_angle, read_json_f32);
      case 7: return read_opt(value, p.gradient_length, read_json_f32);
      default: return read_opt(value, p.gradient_radius, read_json_f32);
    }
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return p;
}

JsonResult<TextStyleOverride> text_style_override_from_json(const Json& v) {
  static constexpr JsonFieldSpec kFields[] = {
      {"font_size", false},    {"font_family", false},  {"font_path", false},  {"fill_color", false},
      {"stroke_color", false}, {"stroke_width", false}, {"tracking", false},   {"baseline_shift", false},
      {"bold", false},         {"italic", false},       {"fill_value", false}, {"stroke_value", false},
      {"fill", false},         {"stroke", false},
  };
  TextStyleOverride s;
  auto paint = [](const Json& value, TextPaintOverride& field) -> JsonResult<void> {
    auto p = text_paint_override_from_json(value);
    if (!p) return tl::unexpected(std::move(p.error()));
    field = std::move(*p);
    return {};
  };
  auto r = read_json_record(v, "TextStyleOverride", kFields, [&](std::size_t field, const Json& value) -> JsonResult<void> {
    switch (field) {
      case 0: return read_opt(value, s.font_size, read_json_f32);
      case 1: return read_opt(value, s.font_family, read_json_string);
      case 2: return read_opt(value, s.font_path, read_json_string);
      case 3: return read_opt(value, s.fill_color, read_color_json);
      case 4: return read_opt(value, s.stroke_color, read_color_json);
      case 5: return read_opt(value, s.stroke_width, read_json_f32);
      case 6: return read_opt(value, s.tracking, read_json_f32);
      case 7: return read_opt(value, s.baseline_shift, read_json_f32);
      case 8: return read_opt(value, s.bold, read_json_bool);
      case 9: return read_opt(value, s.italic, read_json_bool);
      case 10: return read_opt(value, s.fill_value, read_color_value_json);
      case 11: return read_opt(value, s.stroke_value, read_color_value_json);
      case 12: return paint(value, s.fill);
      default: return paint(value, s.stroke);
    }
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return s;
}

JsonResult<TextStyleRun> text_style_run_from_json(const Json& v) {
  static constexpr JsonFieldSpec kFields[] = {{"start", false}, {"end", false}, {"style", false}};
  TextStyleRun run;
  auto r = read_json_record(v, "TextStyleRun", kFields, [&](std::size_t field, const Json& value) -> JsonResult<void> {
    if (field == 2) {
      auto s = text_style_override_from_json(value);
      if (!s) return tl::unexpected(std::move(s.error()));
      run.style = std::move(*s);
      return {};
    }
    auto n = read_index(value);
    if (!n) return tl::unexpected(std::move(n.error()));
    (field == 0 ? run.start : run.end) = *n;
    return {};
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return run;
}

JsonResult<TextStyleRuns> text_style_runs_from_json(const Json& v) {
  TextStyleRuns runs;
  auto r = read_json_sequence(v, [&](std::size_t, const Json& element) -> JsonResult<void> {
    auto run = text_style_run_from_json(element);
    if (!run) return tl::unexpected(std::move(run.error()));
    runs.runs.push_back(std::move(*run));
    return {};
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return runs;
}

}  // namespace quorble::core
