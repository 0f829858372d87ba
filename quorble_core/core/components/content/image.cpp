#include "core/components/content/image.h"

#include <cstdint>

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/media_evaluation_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(ImageContent)

JsonResult<ImageContent> ImageContent::deserialize(const Json& value) {
  return read_component_json<ImageContent>(value);
}

JsonResult<Json> ImageContent::serialize() const { return write_component_json(*this); }

void ImageContent::apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time) {
  media_detail::apply_cached_values(*this, layer, ctx, time);
}

void ImageContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                         Hasher& hasher, double time) const {
  media_detail::hash_evaluated(*this, ctx, layer, hasher, time);
}

std::optional<std::uint64_t> parse_asset_id(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace quorble::core
