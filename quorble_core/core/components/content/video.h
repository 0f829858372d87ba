#pragma once

// Content of a video layer: a video file from the project's asset registry,
// drawn one frame per time at its own pixel size. The layer time maps to a
// source time through the start offset, the playback speed and looping
// (core/project/media_time.h).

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

struct VideoContent {
  static constexpr std::string_view kTypeName = "VideoContent";

  Property<std::string> asset_id{std::string("0")};
  // Source seconds per layer second; negative plays backwards, 0 freezes.
  Property<float> playback_speed{1.0f};
  // Source time shown at the layer's start, seconds.
  Property<float> start_offset{0.0f};
  // Read by audio playback and export only.
  Property<float> volume{1.0f};
  Property<bool> loop_enabled{true};

  static constexpr auto fields() {
    using K = VideoContent;
    return std::make_tuple(field("asset_id", &K::asset_id),
                           field("playback_speed", &K::playback_speed, {.default_value = 1.0f}),
                           field("start_offset", &K::start_offset),
                           field("volume", &K::volume, {.default_value = 1.0f}),
                           field("loop_enabled", &K::loop_enabled, {.default_value = 1.0f}));
  }

  static JsonResult<VideoContent> deserialize(const Json& value);
  JsonResult<Json> serialize() const;

  // Every property takes its value at `time`; all but asset_id lose their
  // keyframes; expressions stay.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, double time) const;

  // The inspector rows of the properties, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const VideoContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(VideoContent);

}  // namespace quorble::core
