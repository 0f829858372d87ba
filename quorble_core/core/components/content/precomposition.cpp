#include "core/components/content/precomposition.h"

#include <cmath>

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/media_evaluation_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(PrecompositionContent)

JsonResult<PrecompositionContent> PrecompositionContent::deserialize(const Json& value) {
  return read_component_json<PrecompositionContent>(value);
}

JsonResult<Json> PrecompositionContent::serialize() const { return write_component_json(*this); }

void PrecompositionContent::apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time) {
  media_detail::apply_cached_values(*this, layer, ctx, time);
}

void PrecompositionContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                         Hasher& hasher, double time) const {
  media_detail::hash_evaluated(*this, ctx, layer, hasher, time);
}

double PrecompositionContent::nested_time(double parent_time, double layer_start,
                                          float time_offset, float time_stretch,
                                          bool loop_enabled, double nested_duration) {
  const double stretch = std::fmax(static_cast<double>(time_stretch) / 100.0, 0.01);
  double t = (parent_time - layer_start - static_cast<double>(time_offset)) / stretch;
  if (loop_enabled && nested_duration > 0.0) {
    t = std::fmod(t, nested_duration);
    if (t < 0.0) t += nested_duration;
  }
  return t;
}

double PrecompositionContent::round_to_parent_frame(double time, double fps) {
  const double rate = std::fmax(fps, 1.0);
  return std::round(time * rate) / rate;
}

}  // namespace quorble::core
