#include "core/components/content/path.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "core/base/text.h"
#include "core/component_macros/property_info.h"
#include "core/component_macros/property_name.h"
#include "core/components/content/color_hash.h"
#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/drawn_evaluation_impl.h"
#include "core/components/content/shape.h"
#include "core/property/eval_at.h"

namespace quorble::core {

namespace {

using PathK = PathContent;

// The path stack has no number of its own: through a channel it reads 0,
// as text values do.
std::optional<float> get_property(const PathK& c, std::string_view name) {
  if (check_property_match(name, "paths", PathK::kTypeName)) {
    if (property_channel(name, "paths", PathK::kTypeName)) return 0.0f;
    return std::nullopt;
  }
  return field_ops::get_property<PathK>(c, name);
}

void path_set_base_u32(PathK& c, std::string_view name, std::uint32_t v) {
  if (field_ops::set_vec2_both(c, name, static_cast<float>(v))) return;
  field_ops::set_base_u32<PathK>(c, name, v);
}

void path_set_base_bool(PathK& c, std::string_view name, bool v) {
  if (field_ops::set_vec2_both(c, name, v ? 1.0f : 0.0f)) return;
  field_ops::set_base_bool<PathK>(c, name, v);
}

ComponentOps<PathK> make_path_ops() {
  ComponentOps<PathK> ops = field_ops::make_component_ops<PathK>();
  ops.table.get_property = field_ops::erased<&get_property>;
  ops.table.set_base_u32 = field_ops::erased<&path_set_base_u32>;
  ops.table.set_base_bool = field_ops::erased<&path_set_base_bool>;
  return ops;
}

constexpr std::string_view kLineCapChoices[] = {"Butt", "Round"};
constexpr std::string_view kLineJoinChoices[] = {"Miter", "Round", "Bevel"};
constexpr double kPathMax = kUnboundedMax;

constexpr ComponentPropertyInfo hidden(std::string_view name) {
  return prop_row::hidden().named(name);
}
constexpr ComponentPropertyInfo number(std::string_view name, std::string_view label, float speed,
                                       float low, float high, double min, double max) {
  return prop_row::number(label, speed, low, high).named(name).bounded(min, max);
}
constexpr ComponentPropertyInfo unit_slider(std::string_view name, std::string_view label) {
  return prop_row::slider(label, 0.0f, 1.0f).named(name).bounded(0.0, 1.0);
}
constexpr ComponentPropertyInfo path_choice(std::string_view name, std::string_view label,
                                       std::span<const std::string_view> choices) {
  return prop_row::choice(label, choices, true).named(name);
}
constexpr ComponentPropertyInfo path_checkbox(std::string_view name, std::string_view label) {
  return prop_row::checkbox(label).named(name);
}

constexpr std::array<ComponentPropertyInfo, 33> kPathInfos = {
    hidden("paths"),
    hidden("path_data"),
    hidden("fill_color"),
    hidden("fill_use_gradient"),
    hidden("fill_gradient_type"),
    hidden("fill_gradient_start"),
    hidden("fill_gradient_end"),
    hidden("fill_gradient_center"),
    hidden("fill_gradient_angle"),
    hidden("fill_gradient_length"),
    hidden("fill_gradient_radius"),
    hidden("stroke_color"),
    hidden("stroke_use_gradient"),
    hidden("stroke_gradient_type"),
    hidden("stroke_gradient_start"),
    hidden("stroke_gradient_end"),
    hidden("stroke_gradient_center"),
    hidden("stroke_gradient_angle"),
    hidden("stroke_gradient_length"),
    hidden("stroke_gradient_radius"),
    number("stroke_width", "Stroke Width", 0.1f, 0.0f, 100.0f, 0.0, kPathMax),
    unit_slider("stroke_taper_start", "Start Taper"),
    unit_slider("stroke_taper_end", "End Taper"),
    path_choice("stroke_line_cap", "Line Cap", kLineCapChoices),
    path_choice("stroke_line_join", "Line Join", kLineJoinChoices),
    unit_slider("trim_start", "Trim Start"),
    unit_slider("trim_end", "Trim End"),
    number("path_offset", "Offset Paths", 0.1f, -1000.0f, 1000.0f, -kPathMax, kPathMax),
    number("stroke_dash_length", "Dash Length", 0.1f, 0.0f, 1000.0f, 0.0, kPathMax),
    number("stroke_gap_length", "Gap Length", 0.1f, 0.0f, 1000.0f, 0.0, kPathMax),
    number("stroke_dash_offset", "Dash Offset", 0.1f, -1000.0f, 1000.0f, -kPathMax, kPathMax),
    path_checkbox("closed", "Closed"),
    path_checkbox("stroke_over_fill", "Stroke Over Fill"),
};

}  // namespace

template <>
const ComponentOps<PathContent>& component_ops<PathContent>() {
  static const ComponentOps<PathContent> kOps = make_path_ops();
  return kOps;
}

std::span<const ComponentPropertyInfo> PathContent::property_infos() { return kPathInfos; }

JsonResult<PathContent> PathContent::deserialize(const Json& value) {
  return read_component_json<PathContent>(value);
}

JsonResult<Json> PathContent::serialize() const { return write_component_json(*this); }

PathContent PathContent::from_shape(const ShapeContent& shape) {
  PathStack stack;
  if (has_drawable_item(shape.paths.base())) {
    stack = shape.paths.base();
  } else if (std::holds_alternative<ShapeType::Rect>(shape.shape_type.base().kind)) {
    stack = PathStack::from_path(Path::rounded_rectangle(
        shape.width.base(), shape.height.base(), shape.roundness.base()));
  } else {
    stack = PathStack::from_path(shape.effective_path_stack(0.0).source_path());
  }
  const Path source = stack.source_path();
  const bool is_closed = std::any_of(source.segments.begin(), source.segments.end(),
                                     [](const PathSegment& s) { return s.kind == PathSegmentKind::Close; });

  PathContent c;
  c.paths = Property<PathStack>(std::move(stack));
  c.closed = Property<bool>(is_closed);
  c.fill_color = shape.fill_color;
  c.fill_use_gradient = shape.fill_use_gradient;
  c.fill_gradient_type = shape.fill_gradient_type;
  c.fill_gradient_start = shape.fill_gradient_start;
  c.fill_gradient_end = shape.fill_gradient_end;
  c.fill_gradient_center = shape.fill_gradient_center;
  c.fill_gradient_angle = shape.fill_gradient_angle;
  c.fill_gradient_length = shape.fill_gradient_length;
  c.fill_gradient_radius = shape.fill_gradient_radius;
  c.stroke_color = shape.stroke_color;
  c.stroke_use_gradient = shape.stroke_use_gradient;
  c.stroke_gradient_type = shape.stroke_gradient_type;
  c.stroke_gradient_start = shape.stroke_gradient_start;
  c.stroke_gradient_end = shape.stroke_gradient_end;
  c.stroke_gradient_center = shape.stroke_gradient_center;
  c.stroke_gradient_angle = shape.stroke_gradient_angle;
  c.stroke_gradient_length = shape.stroke_gradient_length;
  c.stroke_gradient_radius = shape.stroke_gradient_radius;
  c.stroke_width = shape.stroke_width;
  c.stroke_taper_start = shape.stroke_taper_start;
  c.stroke_taper_end = shape.stroke_taper_end;
  c.stroke_line_cap = shape.stroke_line_cap;
  c.stroke_line_join = shape.stroke_line_join;
  c.trim_start = shape.trim_start;
  c.trim_end = shape.trim_end;
  c.path_offset = shape.path_offset;
  c.stroke_dash_length = shape.stroke_dash_length;
  c.stroke_gap_length = shape.stroke_gap_length;
  c.stroke_dash_offset = shape.stroke_dash_offset;
  c.stroke_over_fill = shape.stroke_over_fill;
  return c;
}

bool PathContent::materialize_static_path_data() {
  if (!paths.base().items.empty() || paths.has_keyframes() || paths.expression()) return false;
  if (path_data.has_keyframes() || path_data.expression()) return false;
  Path parsed = parse_path_data(path_data.base());
  if (parsed.segments.empty()) return false;
  if (!paths.set_base(PathStack::from_path(std::move(parsed)))) return false;
  path_data.set_base(std::string());
  return true;
}

Shape PathContent::base_shape() const {
  Shape s;
  s.shape_type = ShapeType{ShapeType::Custom{paths.evaluate(0.0).source_path()}};
  s.fill_color = reduce_paint(fill_color.base());
  s.stroke_color = reduce_paint(stroke_color.base());
  s.width = 100.0f;
  s.height = 100.0f;
  s.roundness = 0.0f;
  s.stroke_width = stroke_width.base();
  s.stroke_taper_start = stroke_taper_start.base();
  s.stroke_taper_end = stroke_taper_end.base();
  s.stroke_line_cap = stroke_line_cap.base();
  s.stroke_line_join = stroke_line_join.base();
  s.trim_start = trim_start.base();
  s.trim_end = trim_end.base();
  s.path_offset = path_offset.base();
  s.stroke_over_fill = stroke_over_fill.base();
  s.stroke_dash_length = stroke_dash_length.base();
  s.stroke_gap_length = stroke_gap_length.base();
  s.stroke_dash_offset = stroke_dash_offset.base();
  return s;
}

Shape PathContent::resolve_render_shape(const EvaluationContext& ctx, EntityId entity,
                                        double time) const {
  Shape s = base_shape();
  auto by_name = [&](const auto& p, std::string_view name) {
    return evaluate_only(p, ctx, entity, name, time);
  };
  const std::string text = by_name(path_data, "path_data");
  if (!trim_white_space(text).empty()) {
    s.shape_type = ShapeType{ShapeType::Custom{parse_path_data(text)}};
  } else if (paths.has_keyframes()) {
    // The stack at the frame time: taking it at time 0 froze animated paths
    // on their first shape.
    s.shape_type = ShapeType{ShapeType::Custom{paths.evaluate(time).source_path()}};
  }
  s.fill_color = reduce_paint(by_name(fill_color, "fill_color"));
  drawn_detail::evaluate_stroke_settings(*this, s, ctx, entity, time);
  return s;
}

void PathContent::apply_cached_values(EntityId entity, const EvaluationContext& ctx, double time) {
  drawn_detail::apply_cached_values(*this, entity, ctx, time);
}

void PathContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId entity,
                                                  Hasher& hasher, double time) const {
  drawn_detail::hash_evaluated(*this, ctx, entity, hasher, time);
}

}  // namespace quorble::core
