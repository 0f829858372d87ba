#pragma once

// Content of an image layer: one still image from the project's asset
// registry, drawn at its own pixel size centred on the layer origin. The
// asset is named by its registry id written in decimal, as an animatable
// text.

#include <cstdint>
#include <optional>
#include <string>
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
#include "core/types/enums.h"

namespace quorble::core {

class EvaluationContext;

struct ImageContent {
  static constexpr std::string_view kTypeName = "ImageContent";

  Property<std::string> asset_id{std::string("0")};
  // Stored, animated and hashed; drawing does not read it yet.
  Property<ImageFitMode> fit_mode{ImageFitMode::Cover};

  static constexpr auto fields() {
    using K = ImageContent;
    return std::make_tuple(field("asset_id", &K::asset_id), field("fit_mode", &K::fit_mode));
  }

  static JsonResult<ImageContent> deserialize(const Json& value);
  JsonResult<Json> serialize() const;

  // asset_id takes its value at `time` (expressions apply), fit_mode its
  // keyframed value; both keep their keyframes.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  // asset_id's text with a 0xFF end mark, then fit_mode's index as u64.
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, double time) const;

  // The inspector rows of the properties, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const ImageContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(ImageContent);

// An asset id as media contents store it: an optional single '+', then one
// or more ASCII digits and nothing else, within 64 bits ("+12" and "007"
// read; "", "+", "-12", " 12", "12a" and 2^64 do not).
std::optional<std::uint64_t> parse_asset_id(std::string_view text) noexcept;

}  // namespace quorble::core
