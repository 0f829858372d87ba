#pragma once

// Content of a null layer: no properties and nothing to draw; such layers
// exist to parent others.

#include <string_view>
#include <tuple>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/types/entity.h"

namespace quorble::core {

class EvaluationContext;

struct NullContent {
  static constexpr std::string_view kTypeName = "NullContent";

  static constexpr auto fields() { return std::make_tuple(); }

  // Any object (its keys are read and dropped) or an empty array; a
  // non-empty array is an invalid length, anything else "invalid type: ...,
  // expected struct NullContent".
  static JsonResult<NullContent> deserialize(const Json& value);
  // An empty object.
  JsonResult<Json> serialize() const;

  // Nothing to evaluate and nothing to hash.
  void apply_cached_values(EntityId, const EvaluationContext&, double) {}
  void compute_evaluated_hash_with_ctx(const EvaluationContext&, EntityId, Hasher&,
                                       double) const {}

  bool operator==(const NullContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(NullContent);

}  // namespace quorble::core
