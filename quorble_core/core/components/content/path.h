#pragma once

// Content of a path layer: free Bézier paths held as a path stack and as
// path-data text, with a closed flag and the fill and stroke block that the
// shape content also has. The field list below is its stored form, its
// by-name addressing and its keyframe and metadata operations.

#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/components/content/path_data.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/entity.h"
#include "core/types/enums.h"
#include "core/types/path.h"
#include "core/types/shape.h"
#include "core/types/vec.h"

namespace quorble::core {

class EvaluationContext;
struct ComponentPropertyInfo;
struct ShapeContent;

struct PathContent {
  static constexpr std::string_view kTypeName = "PathContent";

  Property<PathStack> paths{PathStack{}};
  Property<std::string> path_data{std::string()};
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
  Property<float> stroke_width{2.0f};
  Property<float> stroke_taper_start{0.0f};
  Property<float> stroke_taper_end{0.0f};
  Property<StrokeLineCap> stroke_line_cap{StrokeLineCap::Round};
  Property<StrokeLineJoin> stroke_line_join{StrokeLineJoin::Round};
  Property<float> trim_start{0.0f};
  Property<float> trim_end{1.0f};
  Property<float> path_offset{0.0f};
  Property<float> stroke_dash_length{0.0f};
  Property<float> stroke_gap_length{10.0f};
  Property<float> stroke_dash_offset{0.0f};
  Property<bool> closed{false};
  Property<bool> stroke_over_fill{true};

  static constexpr auto fields() {
    using K = PathContent;
    return std::make_tuple(
        field("paths", &K::paths), field("path_data", &K::path_data),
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
        field("stroke_width", &K::stroke_width, {.default_value = 2.0f}),
        field("stroke_taper_start", &K::stroke_taper_start),
        field("stroke_taper_end", &K::stroke_taper_end),
        field("stroke_line_cap", &K::stroke_line_cap, {.default_value = 1.0f}),
        field("stroke_line_join", &K::stroke_line_join, {.default_value = 1.0f}),
        field("trim_start", &K::trim_start),
        field("trim_end", &K::trim_end, {.default_value = 1.0f}),
        field("path_offset", &K::path_offset),
        field("stroke_dash_length", &K::stroke_dash_length),
        field("stroke_gap_length", &K::stroke_gap_length, {.default_value = 10.0f}),
        field("stroke_dash_offset", &K::stroke_dash_offset), field("closed", &K::closed),
        field("stroke_over_fill", &K::stroke_over_fill, {.default_value = 1.0f}));
  }

  // The inspector and scripting descriptors of the 33 properties, in field
  // order.
  static std::span<const ComponentPropertyInfo> property_infos();

  // ---- stored form ---------------------------------------------------------------
  // Default construction is the starting content of new path layers: no
  // paths, empty path data, open, stroke width 2.
  static JsonResult<PathContent> deserialize(const Json& value);
  JsonResult<Json> serialize() const;

  // ---- conversions -------------------------------------------------------------
  // The editor's convert-shape-to-path: the shape's outline (rounded corners
  // of a rectangle included) as a path stack, its paint and stroke
  // properties copied with their animation.
  static PathContent from_shape(const ShapeContent& shape);
  // Moves static path-data text into an empty, unanimated path stack (run
  // on every path content after a project is read). True when it moved.
  bool materialize_static_path_data();

  // ---- geometry ------------------------------------------------------------------
  // Base values as a flat shape: Custom with the stack's path at time 0,
  // 100 x 100, no roundness.
  Shape base_shape() const;
  // What the renderer draws at `time`: evaluated path data when not blank,
  // else the path stack at `time`; paints and stroke evaluated by name.
  Shape resolve_render_shape(const EvaluationContext& ctx, EntityId entity, double time) const;

  // ---- evaluated values --------------------------------------------------------
  void apply_cached_values(EntityId entity, const EvaluationContext& ctx, double time);
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId entity,
                                       Hasher& hasher, double time) const;

  bool operator==(const PathContent&) const = default;
};

// By name, `paths` reads 0.0 through a channel and nothing without one;
// `path_data` is the one text: set_base_string stores any text unparsed.
QUORBLE_DECLARE_COMPONENT_OPS(PathContent);

}  // namespace quorble::core
