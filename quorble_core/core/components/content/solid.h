#pragma once

// Content of a solid layer: a rectangle covering the composition frame,
// painted with one colour value (solid colour or gradient). The stored
// width and height are kept and animatable, but the drawn quad always takes
// the composition's size.

#include <span>
#include <string_view>
#include <tuple>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/component_macros/property_info.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/entity.h"

namespace quorble::core {

class EvaluationContext;

struct SolidContent {
  static constexpr std::string_view kTypeName = "SolidContent";

  Property<float> solid_width{1920.0f};
  Property<float> solid_height{1080.0f};
  Property<ColorValue> fill_color{ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f})};

  static constexpr auto fields() {
    using K = SolidContent;
    return std::make_tuple(field("solid_width", &K::solid_width, {.default_value = 1920.0f}),
                           field("solid_height", &K::solid_height, {.default_value = 1080.0f}),
                           field("fill_color", &K::fill_color));
  }

  // An object keyed by field name ("solid_color" is an older spelling of
  // "fill_color"; both at once is "duplicate field `fill_color`") or an
  // array by position; else "invalid type: ..., expected struct SolidContent".
  static JsonResult<SolidContent> deserialize(const Json& value);
  JsonResult<Json> serialize() const;

  // Bakes the values at `time` into this (discardable) copy: keyframes are
  // dropped, expressions stay.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  // Width, height (f32 bit patterns) and the paint's own hash.
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, double time) const;

  // The inspector rows of the properties, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const SolidContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(SolidContent);

}  // namespace quorble::core
