#pragma once

// Content of an adjustment layer: the layer applies its effects to the
// composite below it. The render graph reads the two values at the frame
// time: composite_original is on from 0.5, and affected_layer_count limits
// the adjustment to the N layers directly below (0: the whole composite).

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

struct AdjustmentContent {
  static constexpr std::string_view kTypeName = "AdjustmentContent";

  Property<float> composite_original{1.0f};
  Property<std::uint32_t> affected_layer_count{0u};

  static constexpr auto fields() {
    using K = AdjustmentContent;
    return std::make_tuple(
        field("composite_original", &K::composite_original, {.default_value = 1.0f}),
        field("affected_layer_count", &K::affected_layer_count));
  }

  static JsonResult<AdjustmentContent> deserialize(const Json& value);
  JsonResult<Json> serialize() const;

  // Both take their value at `time` and lose their keyframes; expressions
  // stay.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  // composite_original's f32 bit pattern, then the count as u32.
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, double time) const;

  // Whether the adjustment renders with the original composite (the
  // evaluated switch at least 0.5).
  bool composite_original_on() const noexcept { return composite_original.base() >= 0.5f; }

  // The inspector rows of the properties, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const AdjustmentContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(AdjustmentContent);

}  // namespace quorble::core
