#include "core/components/content/adjustment.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/media_evaluation_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(AdjustmentContent)

JsonResult<AdjustmentContent> AdjustmentContent::deserialize(const Json& value) {
  return read_component_json<AdjustmentContent>(value);
}

JsonResult<Json> AdjustmentContent::serialize() const { return write_component_json(*this); }

void AdjustmentContent::apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time) {
  media_detail::apply_cached_values(*this, layer, ctx, time);
}

void AdjustmentContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                         Hasher& hasher, double time) const {
  media_detail::hash_evaluated(*this, ctx, layer, hasher, time);
}

}  // namespace quorble::core
