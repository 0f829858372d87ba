#pragma once

// Content of an audio layer: an audio file from the project's asset
// registry with its gain, start position, looping, mute and pan. It draws
// nothing; playback and export read volume, start_offset, loop_enabled and
// muted (pan is stored and animated but not played yet).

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

namespace quorble::core {

class EvaluationContext;

struct AudioContent {
  static constexpr std::string_view kTypeName = "AudioContent";

  Property<std::string> asset_id{std::string("0")};
  Property<float> volume{1.0f};
  Property<float> start_offset{0.0f};
  Property<bool> loop_enabled{false};
  Property<bool> muted{false};
  Property<float> pan{0.0f};

  static constexpr auto fields() {
    using K = AudioContent;
    return std::make_tuple(field("asset_id", &K::asset_id),
                           field("volume", &K::volume, {.default_value = 1.0f}),
                           field("start_offset", &K::start_offset),
                           field("loop_enabled", &K::loop_enabled), field("muted", &K::muted),
                           field("pan", &K::pan));
  }

  static JsonResult<AudioContent> deserialize(const Json& value);
  JsonResult<Json> serialize() const;

  // Every property takes its value at `time`; all but asset_id lose their
  // keyframes; expressions stay.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, double time) const;

  // The inspector rows of the properties, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const AudioContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(AudioContent);

}  // namespace quorble::core
