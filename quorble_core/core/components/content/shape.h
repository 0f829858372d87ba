#pragma once

// Content of a shape layer: a parametric outline (rectangle, circle, star,
// polygon or custom path) with its size, paints, stroke, trim and dashes.
// Every field is animatable; the field list below is its stored form, its
// by-name addressing and its keyframe and metadata operations.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/entity.h"
#include "core/types/enums.h"
#include "core/types/path.h"
#include "core/types/shape.h"
#include "core/types/shape_type.h"
#include "core/types/vec.h"

namespace quorble::core {

class EvaluationContext;
struct ComponentPropertyInfo;

struct ShapeContent {
  static constexpr std::string_view kTypeName = "ShapeContent";

  Property<ShapeType> shape_type{ShapeType{ShapeType::Rect{}}};
  Property<PathStack> paths{PathStack{}};
  Property<float> width{100.0f};
  Property<float> height{100.0f};
  Property<bool> separate_size{false};
  Property<bool> lock_size{true};
  Property<ColorValue> fill_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<bool> fill_use_gradient{false};
  Property<GradientType> fill_gradient_type{GradientType::Linear};
  Property<Color> fill_gradient_start{Color{1.0f, 1.0f, 1.0f, 1.0f}};
  Property<Color> fill_gradient_end{Color{0.0f, 0.0f, 0.0f, 1.0f}};
  Property<Vec2> fill_gradient_center{Vec2{0.0f, 0.0f}};
  Property<float> fill_gradient_angle{0.0f};
  Property<float> fill_gradient_length{200.0f};
  Property<float> fill_gradient_radius{100.0f};
  Property<ColorValue> stroke_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<bool> stroke_use_gradient{false};
  Property<GradientType> stroke_gradient_type{GradientType::Linear};
  Property<Color> stroke_gradient_start{Color{0.0f, 0.0f, 0.0f, 1.0f}};
  Property<Color> stroke_gradient_end{Color{0.0f, 0.0f, 0.0f, 1.0f}};
  Property<Vec2> stroke_gradient_center{Vec2{0.0f, 0.0f}};
  Property<float> stroke_gradient_angle{0.0f};
  Property<float> stroke_gradient_length{200.0f};
  Property<float> stroke_gradient_radius{100.0f};
  Property<float> stroke_width{0.0f};
  Property<float> stroke_taper_start{0.0f};
  Property<float> stroke_taper_end{0.0f};
  Property<StrokeLineCap> stroke_line_cap{StrokeLineCap::Round};
  Property<StrokeLineJoin> stroke_line_join{StrokeLineJoin::Round};
  Property<float> trim_start{0.0f};
  Property<float> trim_end{1.0f};
  Property<float> path_offset{0.0f};
  Property<float> roundness{0.0f};
  Property<bool> stroke_over_fill{true};
  // Point count of stars and polygons as the render shape reads it; held as
  // f32 so it animates smoothly (the outline uses the count in shape_type).
  Property<float> points{5.0f};
  Property<float> inner_radius{0.5f};
  Property<float> stroke_dash_length{0.0f};
  Property<float> stroke_gap_length{10.0f};
  Property<float> stroke_dash_offset{0.0f};

  // Declaration order is the stored order, the positional JSON form and the
  // order in which by-name lookups, evaluation and hashing visit fields.
  static constexpr auto fields() {
    using K = ShapeContent;
    return std::make_tuple(
        field("shape_type", &K::shape_type), field("paths", &K::paths),
        field("width", &K::width, {.default_value = 100.0f}),
        field("height", &K::height, {.default_value = 100.0f}),
        field("separate_size", &K::separate_size),
        field("lock_size", &K::lock_size, {.default_value = 1.0f}),
        field("fill_color", &K::fill_color), field("fill_use_gradient", &K::fill_use_gradient),
        field("fill_gradient_type", &K::fill_gradient_type),
        field("fill_gradient_start", &K::fill_gradient_start),
        field("fill_gradient_end", &K::fill_gradient_end),
        field("fill_gradient_center", &K::fill_gradient_center),
        field("fill_gradient_angle", &K::fill_gradient_angle),
        field("fill_gradient_length", &K::fill_gradient_length, {.default_value = 200.0f}),
        field("fill_gradient_radius", &K::fill_gradient_radius, {.default_value = 100.0f}),
        field("stroke_color", &K::stroke_color),
        field("stroke_use_gradient", &K::stroke_use_gradient),
        field("stroke_gradient_type", &K::stroke_gradient_type),
        field("stroke_gradient_start", &K::stroke_gradient_start),
        field("stroke_gradient_end", &K::stroke_gradient_end),
        field("stroke_gradient_center", &K::stroke_gradient_center),
        field("stroke_gradient_angle", &K::stroke_gradient_angle),
        field("stroke_gradient_length", &K::stroke_gradient_length, {.default_value = 200.0f}),
        field("stroke_gradient_radius", &K::stroke_gradient_radius, {.default_value = 100.0f}),
        field("stroke_width", &K::stroke_width),
        field("stroke_taper_start", &K::stroke_taper_start),
        field("stroke_taper_end", &K::stroke_taper_end),
        field("stroke_line_cap", &K::stroke_line_cap, {.default_value = 1.0f}),
        field("stroke_line_join", &K::stroke_line_join, {.default_value = 1.0f}),
        field("trim_start", &K::trim_start),
        field("trim_end", &K::trim_end, {.default_value = 1.0f}),
        field("path_offset", &K::path_offset), field("roundness", &K::roundness),
        field("stroke_over_fill", &K::stroke_over_fill, {.default_value = 1.0f}),
        field("points", &K::points, {.default_value = 5.0f}),
        field("inner_radius", &K::inner_radius, {.default_value = 0.5f}),
        field("stroke_dash_length", &K::stroke_dash_length),
        field("stroke_gap_length", &K::stroke_gap_length, {.default_value = 10.0f}),
        field("stroke_dash_offset", &K::stroke_dash_offset));
  }

  // The inspector and scripting descriptors of the 39 properties, in field
  // order.
  static std::span<const ComponentPropertyInfo> property_infos();

  // ---- construction ------------------------------------------------------------
  // The default-constructed content is the starting content of new shape
  // layers: a 100 x 100 rectangle, white fill, black stroke of width 0.
  static ShapeContent new_circle();
  static ShapeContent new_polygon(std::uint32_t points);
  static ShapeContent new_star(std::uint32_t points, float inner_radius);
  // The content a flat shape description (scripts, older tools) stands for.
  static ShapeContent from_legacy(Shape shape);

  // ---- stored form ---------------------------------------------------------------
  // An object keyed by field name (unknown keys skipped, absent ones keep
  // their default) or an array by position; else "invalid type: ...,
  // expected struct ShapeContent".
  static JsonResult<ShapeContent> deserialize(const Json& value);
  // All 39 keys, each property in its stored form.
  JsonResult<Json> serialize() const;

  // ---- geometry ------------------------------------------------------------------
  // Base values as a flat shape; a drawable custom path stack gives Custom
  // with the outline at time 0.
  Shape base_shape() const;
  // The outline at `time`: the evaluated path stack when it holds an
  // enabled item with segments, else one item built from the shape type.
  PathStack effective_path_stack(double time) const;
  // What the renderer draws at `time`: size, stroke, trim and dash values
  // evaluated through the context (expressions applied); custom paths are
  // taken at `time` so keyframed paths animate.
  Shape resolve_render_shape(const EvaluationContext& ctx, EntityId entity, double time) const;

  // ---- evaluated values --------------------------------------------------------
  // Bakes the values at the context's time into this (discardable) copy.
  // The context carries no time of its own, so the caller passes the time
  // it evaluates at.
  void apply_cached_values(EntityId entity, const EvaluationContext& ctx, double time);
  // Feeds the same values into `hasher` in field order; nothing else (no
  // names, no time).
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId entity,
                                       Hasher& hasher, double time) const;

  bool operator==(const ShapeContent&) const = default;
};

// By name, `shape_type` is set from an index (f32 truncated, u32, or a bool
// for Circle/Rect) that picks a preset: Rect, Circle, Star (5 tips, inner
// radius 0.5), Polygon (5 corners), Custom (empty path); indices from 5 on
// change nothing. Its keyframe records carry the index the same way (a
// channel-suffixed name keys the type in effect at the record's time), and
// its metadata reports an enum without variant names. `shape_type` and
// `paths` read 0.0 through a channel and nothing without one.
QUORBLE_DECLARE_COMPONENT_OPS(ShapeContent);

// A paint reduced to one colour: the solid colour of a solid paint, the
// gradient start colour of a gradient.
Color reduce_paint(const ColorValue& paint) noexcept;

// Whether a path stack item would draw anything (enabled, with segments).
bool has_drawable_item(const PathStack& stack) noexcept;

}  // namespace quorble::core
