#include "core/components/content/shape.h"

#include <utility>
#include <variant>

#include "core/base/numeric.h"
#include "core/components/content/color_hash.h"
#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/drawn_evaluation_impl.h"
#include "core/property/eval_at.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(ShapeContent)

Color reduce_paint(const ColorValue& paint) noexcept {
  return paint.style == ColorStyle::Solid ? paint.solid : paint.gradient_start;
}

bool has_drawable_item(const PathStack& stack) noexcept {
  for (const PathItem& item : stack.items)
    if (item.enabled && !item.path.segments.empty()) return true;
  return false;
}

ShapeContent ShapeContent::new_circle() {
  ShapeContent c;
  c.shape_type = Property<ShapeType>(ShapeType{ShapeType::Circle{}});
  return c;
}

ShapeContent ShapeContent::new_polygon(std::uint32_t points) {
  ShapeContent c;
  c.shape_type = Property<ShapeType>(ShapeType{ShapeType::Polygon{points}});
  c.points = Property<float>(static_cast<float>(points));
  return c;
}

ShapeContent ShapeContent::new_star(std::uint32_t points, float inner_radius) {
  ShapeContent c;
  c.shape_type = Property<ShapeType>(ShapeType{ShapeType::Star{points, inner_radius}});
  c.points = Property<float>(static_cast<float>(points));
  c.inner_radius = Property<float>(inner_radius);
  return c;
}

ShapeContent ShapeContent::from_legacy(Shape s) {
  ShapeContent c;
  if (const auto* custom = std::get_if<ShapeType::Custom>(&s.shape_type.kind))
    c.paths = Property<PathStack>(PathStack::from_path(custom->path));
  if (const auto* star = std::get_if<ShapeType::Star>(&s.shape_type.kind)) {
    c.points = Property<float>(static_cast<float>(star->points));
    c.inner_radius = Property<float>(star->inner_radius);
  } else if (const auto* polygon = std::get_if<ShapeType::Polygon>(&s.shape_type.kind)) {
    c.points = Property<float>(static_cast<float>(polygon->points));
  }
  c.shape_type = Property<ShapeType>(std::move(s.shape_type));
  c.width = Property<float>(s.width);
  c.height = Property<float>(s.height);
  c.fill_color = Property<ColorValue>(ColorValue::make_solid(s.fill_color));
  c.stroke_color = Property<ColorValue>(ColorValue::make_solid(s.stroke_color));
  c.stroke_width = Property<float>(s.stroke_width);
  c.stroke_taper_start = Property<float>(s.stroke_taper_start);
  c.stroke_taper_end = Property<float>(s.stroke_taper_end);
  c.stroke_line_cap = Property<StrokeLineCap>(s.stroke_line_cap);
  c.stroke_line_join = Property<StrokeLineJoin>(s.stroke_line_join);
  c.trim_start = Property<float>(s.trim_start);
  c.trim_end = Property<float>(s.trim_end);
  c.path_offset = Property<float>(s.path_offset);
  c.roundness = Property<float>(s.roundness);
  c.stroke_over_fill = Property<bool>(s.stroke_over_fill);
  c.stroke_dash_length = Property<float>(s.stroke_dash_length);
  c.stroke_gap_length = Property<float>(s.stroke_gap_length);
  c.stroke_dash_offset = Property<float>(s.stroke_dash_offset);
  return c;
}

JsonResult<ShapeContent> ShapeContent::deserialize(const Json& value) {
  return read_component_json<ShapeContent>(value);
}

JsonResult<Json> ShapeContent::serialize() const { return write_component_json(*this); }

namespace {

// The star and polygon counts of a flat shape come from the f32 `points`
// field; the conversion saturates (NaN and negatives give 0).
void set_radial_params(ShapeType& type, float points, float inner_radius) {
  if (auto* star = std::get_if<ShapeType::Star>(&type.kind)) {
    star->points = saturating_cast<std::uint32_t>(points);
    star->inner_radius = inner_radius;
  } else if (auto* polygon = std::get_if<ShapeType::Polygon>(&type.kind)) {
    polygon->points = saturating_cast<std::uint32_t>(points);
  }
}

Path outline_of(const ShapeType& type, float w, float h) {
  return std::visit(
      [&](const auto& k) -> Path {
        using V = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<V, ShapeType::Rect>) {
          return Path::rectangle(w, h);
        } else if constexpr (std::is_same_v<V, ShapeType::Circle>) {
          return Path::ellipse(w, h);
        } else if constexpr (std::is_same_v<V, ShapeType::Star>) {
          return Path::radial_polygon(k.points, true, w, h, k.inner_radius);
        } else if constexpr (std::is_same_v<V, ShapeType::Polygon>) {
          return Path::radial_polygon(k.points, false, w, h, 0.0f);
        } else {
          return k.path;
        }
      },
      type.kind);
}

}  // namespace

PathStack ShapeContent::effective_path_stack(double time) const {
  PathStack stack = paths.evaluate(time);
  if (has_drawable_item(stack)) return stack;
  return PathStack::from_path(
      outline_of(shape_type.evaluate(time), width.evaluate(time), height.evaluate(time)));
}

Shape ShapeContent::base_shape() const {
  Shape s;
  if (has_drawable_item(paths.base())) {
    s.shape_type = ShapeType{ShapeType::Custom{effective_path_stack(0.0).source_path()}};
  } else {
    s.shape_type = shape_type.base();
    set_radial_params(s.shape_type, points.base(), inner_radius.base());
  }
  s.fill_color = reduce_paint(fill_color.base());
  s.stroke_color = reduce_paint(stroke_color.base());
  s.width = width.base();
  s.height = height.base();
  s.stroke_width = stroke_width.base();
  s.stroke_taper_start = stroke_taper_start.base();
  s.stroke_taper_end = stroke_taper_end.base();
  s.roundness = roundness.base();
  s.trim_start = trim_start.base();
  s.trim_end = trim_end.base();
  s.path_offset = path_offset.base();
  s.stroke_dash_length = stroke_dash_length.base();
  s.stroke_gap_length = stroke_gap_length.base();
  s.stroke_dash_offset = stroke_dash_offset.base();
  s.stroke_line_cap = stroke_line_cap.base();
  s.stroke_line_join = stroke_line_join.base();
  s.stroke_over_fill = stroke_over_fill.base();
  return s;
}

Shape ShapeContent::resolve_render_shape(const EvaluationContext& ctx, EntityId entity,
                                         double time) const {
  Shape s = base_shape();
  // Custom geometry follows the path stack's own keyframes at the frame
  // time; taking it at time 0 froze animated paths on their first shape.
  if (paths.has_keyframes()) {
    PathStack at_time = paths.evaluate(time);
    if (has_drawable_item(at_time)) {
      s.shape_type = ShapeType{ShapeType::Custom{at_time.source_path()}};
    } else if (std::holds_alternative<ShapeType::Custom>(s.shape_type.kind) &&
               !std::holds_alternative<ShapeType::Custom>(shape_type.base().kind)) {
      // Nothing drawable at this time: the parametric outline takes over,
      // as it does for the outline at a time.
      s.shape_type = shape_type.base();
      set_radial_params(s.shape_type, points.base(), inner_radius.base());
    }
  }
  auto by_name = [&](const auto& p, std::string_view name) {
    return evaluate_only(p, ctx, entity, name, time);
  };
  s.width = by_name(width, "width");
  s.height = by_name(height, "height");
  s.roundness = by_name(roundness, "roundness");
  if (std::holds_alternative<ShapeType::Star>(s.shape_type.kind)) {
    set_radial_params(s.shape_type, by_name(points, "points"), by_name(inner_radius, "inner_radius"));
  } else if (std::holds_alternative<ShapeType::Polygon>(s.shape_type.kind)) {
    set_radial_params(s.shape_type, by_name(points, "points"), 0.0f);
  }
  drawn_detail::evaluate_stroke_settings(*this, s, ctx, entity, time);
  return s;
}

void ShapeContent::apply_cached_values(EntityId entity, const EvaluationContext& ctx, double time) {
  drawn_detail::apply_cached_values(*this, entity, ctx, time);
}

void ShapeContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId entity,
                                                   Hasher& hasher, double time) const {
  drawn_detail::hash_evaluated(*this, ctx, entity, hasher, time);
}

}  // namespace quorble::core
