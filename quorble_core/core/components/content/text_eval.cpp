// Text content read at a time: style runs remapped onto the displayed text,
// the values shown at the first character, and the layer paints those reads
// resolve against.

#include <cmath>
#include <string>
#include <string_view>

#include "core/components/content/text.h"

namespace quorble::core {

namespace {

// A layer paint stored the older way (solid colour plus separate gradient
// fields) with its gradient switched on is drawn as that gradient.
ColorValue legacy_gradient_paint(ColorValue paint, bool use_gradient, GradientType type,
                                 const Color& start, const Color& end, Vec2 center,
                                 float angle_deg, float length, float radius) {
  if (!paint.legacy_solid_storage || !use_gradient) return paint;
  paint.style = type == GradientType::Linear ? ColorStyle::Linear : ColorStyle::Radial;
  paint.gradient_start = start;
  paint.gradient_end = end;
  paint.gradient_stop_count = 0;
  paint.gradient_center = center;
  paint.gradient_angle = angle_deg;
  paint.gradient_length = length;
  paint.gradient_radius = radius;
  if (paint.style == ColorStyle::Linear) {
    const float a = angle_deg * 0.017453292f;
    // Written so that NaN counts as 0 like a negative length.
    const float h = length > 0.0f ? length * 0.5f : 0.0f;
    const Vec2 d{std::cos(a) * h, std::sin(a) * h};
    paint.gradient_point_start = Vec2{center.x - d.x, center.y - d.y};
    paint.gradient_point_end = Vec2{center.x + d.x, center.y + d.y};
  } else {
    const float r = radius > 0.0f ? radius : 0.0f;
    paint.gradient_point_start = center;
    paint.gradient_point_end = Vec2{center.x + r, center.y};
  }
  paint.gradient_points_explicit = true;
  paint.legacy_solid_storage = false;
  return paint;
}

void clear_paint(TextPaintOverride& p) { p = TextPaintOverride{}; }

}  // namespace

ColorValue TextContent::layer_fill_value(double time) const {
  return legacy_gradient_paint(fill_color.evaluate(time), fill_use_gradient.evaluate(time),
                               fill_gradient_type.evaluate(time),
                               fill_gradient_start.evaluate(time), fill_gradient_end.evaluate(time),
                               fill_gradient_center.evaluate(time),
                               fill_gradient_angle.evaluate(time),
                               fill_gradient_length.evaluate(time),
                               fill_gradient_radius.evaluate(time));
}

ColorValue TextContent::layer_stroke_value(double time) const {
  return legacy_gradient_paint(
      stroke_color.evaluate(time), stroke_use_gradient.evaluate(time),
      stroke_gradient_type.evaluate(time), stroke_gradient_start.evaluate(time),
      stroke_gradient_end.evaluate(time), stroke_gradient_center.evaluate(time),
      stroke_gradient_angle.evaluate(time), stroke_gradient_length.evaluate(time),
      stroke_gradient_radius.evaluate(time));
}

TextStyleRuns TextContent::remapped_style_runs(std::string_view displayed_text,
                                               double time) const {
  TextStyleRuns runs = style_runs.evaluate(time);
  const std::string authored = text.evaluate(time);
  if (authored != displayed_text) runs.remap_for_text_edit(authored, displayed_text);
  return runs;
}

TextStyleRuns TextContent::evaluated_style_runs(std::string_view displayed_text,
                                                double time) const {
  TextStyleRuns runs = remapped_style_runs(displayed_text, time);
  const bool size = font_size.expression().has_value();
  const bool family = font_family.expression().has_value();
  const bool track = tracking.expression().has_value();
  const bool shift = baseline_shift.expression().has_value();
  const bool b = bold.expression().has_value();
  const bool i = italic.expression().has_value();
  const bool width = stroke_width.expression().has_value();
  const bool fill = fill_color.expression().has_value();
  const bool stroke = stroke_color.expression().has_value();
  if (!(size || family || track || shift || b || i || width || fill || stroke)) return runs;
  for (TextStyleRun& run : runs.runs) {
    TextStyleOverride& s = run.style;
    if (size) s.font_size.reset();
    if (family) {
      s.font_family.reset();
      s.font_path.reset();
    }
    if (track) s.tracking.reset();
    if (shift) s.baseline_shift.reset();
    if (b) s.bold.reset();
    if (i) s.italic.reset();
    if (width) s.stroke_width.reset();
    if (fill) {
      s.fill_color.reset();
      s.fill_value.reset();
      clear_paint(s.fill);
    }
    if (stroke) {
      s.stroke_color.reset();
      s.stroke_value.reset();
      clear_paint(s.stroke);
    }
  }
  return runs;
}

std::optional<PropertyValue> TextContent::first_character_property_value(std::string_view name,
                                                                         double time) const {
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
    if (name.substr(0, dot) != "Content") return std::nullopt;
    name = name.substr(dot + 1);
  }
  const TextStyleOverride style = style_runs.evaluate(time).style_at(0);
  auto number = [&](const std::optional<float>& own, const Property<float>& layer) {
    return std::optional<PropertyValue>(float_value(own ? *own : layer.evaluate(time)));
  };
  auto flag = [&](const std::optional<bool>& own, const Property<bool>& layer) {
    return std::optional<PropertyValue>(bool_value(own ? *own : layer.evaluate(time)));
  };
  if (name == "font_size") return number(style.font_size, font_size);
  if (name == "tracking") return number(style.tracking, tracking);
  if (name == "stroke_width") return number(style.stroke_width, stroke_width);
  if (name == "baseline_shift") return number(style.baseline_shift, baseline_shift);
  if (name == "bold") return flag(style.bold, bold);
  if (name == "italic") return flag(style.italic, italic);
  if (name == "font_family") {
    return string_value(style.font_family ? *style.font_family : font_family.evaluate(time));
  }
  if (name == "fill_color") return PropertyValue(style.resolved_fill_value(layer_fill_value(time)));
  if (name == "stroke_color") {
    return PropertyValue(style.resolved_stroke_value(layer_stroke_value(time)));
  }
  return std::nullopt;
}

}  // namespace quorble::core
