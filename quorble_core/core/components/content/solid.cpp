#include "core/components/content/solid.h"

#include <array>
#include <utility>

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/media_evaluation_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(SolidContent)

JsonResult<SolidContent> SolidContent::deserialize(const Json& value) {
  // Older projects wrote the paint as "solid_color"; a stored object holding
  // both spellings is ambiguous and refused.
  static constexpr std::array<JsonFieldSpec, 3> kSpecs{{
      {"solid_width", false},
      {"solid_height", false},
      {"fill_color", false, "solid_color"},
  }};
  SolidContent out;
  auto r = read_json_record(value, kTypeName, kSpecs, [&](std::size_t i, const Json& v) {
    return read_component_field_json(out, i, v);
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return out;
}

JsonResult<Json> SolidContent::serialize() const { return write_component_json(*this); }

void SolidContent::apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time) {
  media_detail::apply_cached_values(*this, layer, ctx, time);
}

void SolidContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                                   Hasher& hasher, double time) const {
  media_detail::hash_evaluated(*this, ctx, layer, hasher, time);
}

}  // namespace quorble::core
