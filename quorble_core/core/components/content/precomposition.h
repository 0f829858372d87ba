#pragma once

// Content of a precomposition layer: another composition of the project
// placed inside a layer, with the layer's size and how its time maps into
// the nested composition. The nested composition is drawn by the render
// graph from these values; the content itself prepares only a placeholder
// frame.

#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/component_macros/property_info.h"
#include "core/property/property.h"
#include "core/types/entity.h"

namespace quorble::core {

class EvaluationContext;

struct PrecompositionContent {
  static constexpr std::string_view kTypeName = "PrecompositionContent";

  // Held exactly: composition ids above 2^24 must not pass through an f32.
  Property<std::uint32_t> composition_id{0u};
  Property<float> width{1920.0f};
  Property<float> height{1080.0f};
  // Seconds subtracted from the layer-relative time.
  Property<float> time_offset{0.0f};
  // Percent: 100 plays at normal speed, 200 at half speed.
  Property<float> time_stretch{100.0f};
  Property<bool> loop_enabled{false};
  // Stored, edited, evaluated and hashed; no drawing reads it yet.
  Property<bool> collapse_transformations{false};
  // Gain multiplied into the nested composition's audio.
  Property<float> volume{1.0f};

  static constexpr auto fields() {
    using K = PrecompositionContent;
    return std::make_tuple(field("composition_id", &K::composition_id),
                           field("width", &K::width, {.default_value = 1920.0f}),
                           field("height", &K::height, {.default_value = 1080.0f}),
                           field("time_offset", &K::time_offset),
                           field("time_stretch", &K::time_stretch, {.default_value = 100.0f}),
                           field("loop_enabled", &K::loop_enabled),
                           field("collapse_transformations", &K::collapse_transformations),
                           field("volume", &K::volume, {.default_value = 1.0f}));
  }

  static JsonResult<PrecompositionContent> deserialize(const Json& value);
  JsonResult<Json> serialize() const;

  // Every property takes its value at `time` and loses its keyframes;
  // expressions stay.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  // 26 bytes: the id as u32, f32 bit patterns and one byte per flag, in
  // field order.
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, double time) const;

  // The nested composition's time for parent time `parent_time` (already
  // frame-rounded when drawing): (t - layer_start - time_offset) divided by
  // time_stretch / 100, which counts as at least 0.01 (a stretch of 0 or
  // NaN plays a hundredfold fast, never divides by 0); with looping and a
  // positive nested duration D, wrapped into [0, D).
  static double nested_time(double parent_time, double layer_start, float time_offset,
                            float time_stretch, bool loop_enabled, double nested_duration);
  // The drawing's rounding of a parent time to its frame: round(t * fps) /
  // fps with fps at least 1 (NaN counts as 1), halves away from zero.
  static double round_to_parent_frame(double time, double fps);

  // The inspector rows of the properties, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const PrecompositionContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(PrecompositionContent);

}  // namespace quorble::core
