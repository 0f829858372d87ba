#include "core/components/content/shape.h"

#include <utility>
#include <variant>

#include "core/base/numeric.h"
#include "core/component_macros/property_info.h"
#include "core/component_macros/property_name.h"
#include "core/property/keyframe_ops.h"
#include "core/components/content/color_hash.h"
#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/drawn_evaluation_impl.h"
#include "core/property/eval_at.h"

namespace quorble::core {

namespace {

using ShapeK = ShapeContent;

// The shape kinds offered by index (inspector choice, scripts, keyframe
// records): Rect, Circle, Star (5 tips, inner radius 0.5), Polygon (5
// corners), Custom (empty path).
std::optional<ShapeType> shape_preset(std::uint64_t index) {
  switch (index) {
    case 0: return ShapeType{ShapeType::Rect{}};
    case 1: return ShapeType{ShapeType::Circle{}};
    case 2: return ShapeType{ShapeType::Star{5, 0.5f}};
    case 3: return ShapeType{ShapeType::Polygon{5}};
    case 4: return ShapeType{ShapeType::Custom{}};
    default: return std::nullopt;
  }
}

// An f32 preset index: truncated toward zero, negatives and NaN 0.
std::optional<ShapeType> shape_preset_of(float v) {
  return shape_preset(saturating_cast<std::uint64_t>(v));
}

// The two leading fields decide before any other (table order), so a name
// that matches one of them is theirs.
bool names_shape_type(std::string_view name) {
  return check_property_match(name, "shape_type", ShapeK::kTypeName);
}
bool names_paths(std::string_view name) {
  return !names_shape_type(name) && check_property_match(name, "paths", ShapeK::kTypeName);
}

std::optional<float> shape_get_property(const ShapeK& c, std::string_view name) {
  // Neither value has a number of its own: with a channel it reads 0.
  const auto zero_with_channel = [&](std::string_view field) -> std::optional<float> {
    if (property_channel(name, field, ShapeK::kTypeName)) return 0.0f;
    return std::nullopt;
  };
  if (names_shape_type(name)) return zero_with_channel("shape_type");
  if (names_paths(name)) return zero_with_channel("paths");
  return field_ops::get_property<ShapeK>(c, name);
}

void set_base_f32(ShapeK& c, std::string_view name, float v) {
  if (names_shape_type(name)) {
    if (property_channel(name, "shape_type", ShapeK::kTypeName)) return;
    if (auto preset = shape_preset_of(v)) c.shape_type.set_base(std::move(*preset));
    return;
  }
  field_ops::set_base_f32<ShapeK>(c, name, v);
}

void shape_set_base_u32(ShapeK& c, std::string_view name, std::uint32_t v) {
  if (names_shape_type(name)) {
    if (auto preset = shape_preset(v)) c.shape_type.set_base(std::move(*preset));
    return;
  }
  if (field_ops::set_vec2_both(c, name, static_cast<float>(v))) return;
  field_ops::set_base_u32<ShapeK>(c, name, v);
}

void shape_set_base_bool(ShapeK& c, std::string_view name, bool v) {
  if (names_shape_type(name)) {
    c.shape_type.set_base(v ? ShapeType{ShapeType::Circle{}} : ShapeType{ShapeType::Rect{}});
    return;
  }
  if (field_ops::set_vec2_both(c, name, v ? 1.0f : 0.0f)) return;
  field_ops::set_base_bool<ShapeK>(c, name, v);
}

// A keyframe of the shape type holds a preset chosen by the record's
// number; a channel-suffixed name keys the type in effect at that time.
void apply_keyframe(ShapeK& c, std::string_view name, const Keyframe& k) {
  if (!names_shape_type(name)) {
    field_ops::apply_keyframe<ShapeK>(c, name, k);
    return;
  }
  std::optional<ShapeType> value;
  if (keyframe_channel_suffix(name)) {
    value = c.shape_type.evaluate(k.time);
  } else {
    value = shape_preset_of(k.value);
  }
  if (!value) return;
  c.shape_type.add_keyframe_internal(std::move(*value), k.interpolation, k.time, k.ease_in,
                                     k.ease_out);
}

std::optional<PropertyMetadata> get_property_metadata(const ShapeK& c, std::string_view name) {
  auto meta = field_ops::get_property_metadata<ShapeK>(c, name);
  // The shape type is offered as a choice (by index) without variant names
  // of its own.
  if (meta && meta->name == "shape_type" && name == "shape_type") {
    meta->value_type = PropertyValueType::Enum;
  }
  return meta;
}

ComponentOps<ShapeK> make_shape_ops() {
  ComponentOps<ShapeK> ops = field_ops::make_component_ops<ShapeK>();
  ops.table.get_property = field_ops::erased<&shape_get_property>;
  ops.table.set_base_f32 = field_ops::erased<&set_base_f32>;
  ops.table.set_base_u32 = field_ops::erased<&shape_set_base_u32>;
  ops.table.set_base_bool = field_ops::erased<&shape_set_base_bool>;
  ops.table.apply_keyframe = field_ops::erased<&apply_keyframe>;
  ops.table.get_property_metadata = field_ops::erased<&get_property_metadata>;
  return ops;
}

constexpr std::string_view kShapeTypeChoices[] = {"Rect", "Circle", "Star", "Polygon", "Custom"};
constexpr std::string_view kShapeLineCapChoices[] = {"Butt", "Round"};
constexpr std::string_view kShapeLineJoinChoices[] = {"Miter", "Round", "Bevel"};

constexpr ComponentPropertyInfo info_choice(std::string_view name, std::string_view label,
                                            std::span<const std::string_view> choices,
                                            bool clamped) {
  return prop_row::choice(label, choices, clamped).named(name);
}

constexpr ComponentPropertyInfo info_number(std::string_view name, std::string_view label,
                                            float speed, float low, float high, double min,
                                            double max) {
  return prop_row::number(label, speed, low, high).named(name).bounded(min, max);
}

constexpr ComponentPropertyInfo info_slider(std::string_view name, std::string_view label) {
  return prop_row::slider(label, 0.0f, 1.0f).named(name).bounded(0.0, 1.0);
}

constexpr ComponentPropertyInfo info_hidden(std::string_view name) {
  return prop_row::hidden().named(name);
}

constexpr ComponentPropertyInfo info_checkbox(std::string_view name, std::string_view label) {
  return prop_row::checkbox(label).named(name);
}

constexpr double kShapeMax = kUnboundedMax;

constexpr std::array<ComponentPropertyInfo, 39> kShapeInfos = {
    info_choice("shape_type", "Shape Type", kShapeTypeChoices, false),
    info_hidden("paths"),
    info_number("width", "Width", 1.0f, 1.0f, 10000.0f, 0.0, kShapeMax),
    info_number("height", "Height", 1.0f, 1.0f, 10000.0f, 0.0, kShapeMax),
    info_hidden("separate_size"),
    info_hidden("lock_size"),
    info_hidden("fill_color"),
    info_hidden("fill_use_gradient"),
    info_hidden("fill_gradient_type"),
    info_hidden("fill_gradient_start"),
    info_hidden("fill_gradient_end"),
    info_hidden("fill_gradient_center"),
    info_hidden("fill_gradient_angle"),
    info_hidden("fill_gradient_length"),
    info_hidden("fill_gradient_radius"),
    info_hidden("stroke_color"),
    info_hidden("stroke_use_gradient"),
    info_hidden("stroke_gradient_type"),
    info_hidden("stroke_gradient_start"),
    info_hidden("stroke_gradient_end"),
    info_hidden("stroke_gradient_center"),
    info_hidden("stroke_gradient_angle"),
    info_hidden("stroke_gradient_length"),
    info_hidden("stroke_gradient_radius"),
    info_number("stroke_width", "Stroke Width", 0.1f, 0.0f, 100.0f, 0.0, kShapeMax),
    info_slider("stroke_taper_start", "Start Taper"),
    info_slider("stroke_taper_end", "End Taper"),
    info_choice("stroke_line_cap", "Line Cap", kShapeLineCapChoices, true),
    info_choice("stroke_line_join", "Line Join", kShapeLineJoinChoices, true),
    info_slider("trim_start", "Trim Start"),
    info_slider("trim_end", "Trim End"),
    info_number("path_offset", "Offset Paths", 0.1f, -1000.0f, 1000.0f, -kShapeMax, kShapeMax),
    info_number("roundness", "Roundness", 0.1f, 0.0f, 1000.0f, 0.0, kShapeMax),
    info_checkbox("stroke_over_fill", "Stroke Over Fill"),
    info_number("points", "Points", 1.0f, 3.0f, 100.0f, 3.0, 1024.0),
    info_slider("inner_radius", "Inner Radius"),
    info_number("stroke_dash_length", "Dash Length", 0.1f, 0.0f, 1000.0f, 0.0, kShapeMax),
    info_number("stroke_gap_length", "Gap Length", 0.1f, 0.0f, 1000.0f, 0.0, kShapeMax),
    info_number("stroke_dash_offset", "Dash Offset", 0.1f, -1000.0f, 1000.0f, -kShapeMax, kShapeMax),
};

}  // namespace

template <>
const ComponentOps<ShapeContent>& component_ops<ShapeContent>() {
  static const ComponentOps<ShapeContent> kOps = make_shape_ops();
  return kOps;
}

std::span<const ComponentPropertyInfo> ShapeContent::property_infos() {
  return kShapeInfos;
}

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
