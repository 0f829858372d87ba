#pragma once

// Transform properties that move together, named by property text: the
// partner axis an easing edit is mirrored onto, the axes a keyframe removal
// takes along, the grouped parent of an axis property and the sibling axes
// keyframes are copied to. Used by the keyframe commands, the timeline and
// the graph editor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {

class CompositionQueries;

// How scale axes are linked (`scale_link`): 0 while scale is not split into
// axes (what every editor passes), 1 while the layer's lock_scale flag is
// set, any other value in either case.
inline constexpr std::uint8_t kScaleLinkWhenUnsplit = 0;
inline constexpr std::uint8_t kScaleLinkWhenLocked = 1;

// The one transform property to edit together with `name`, if any.
std::optional<std::string> linked_transform_property(const CompositionQueries& composition,
                                                     EntityId layer, std::string_view name,
                                                     std::uint8_t scale_link,
                                                     bool link_anchor_axes);

std::vector<std::string> linked_transform_properties(const CompositionQueries& composition,
                                                     EntityId layer, std::string_view name,
                                                     std::uint8_t scale_link,
                                                     bool link_anchor_axes);

// "LayerTransform.{group}" for an axis property whose group is currently
// edited as one combined property.
std::optional<std::string> grouped_transform_parent_property(const CompositionQueries& composition,
                                                             EntityId layer,
                                                             std::string_view name);

// The properties that hold the other axes of the same value.
std::vector<std::string> linked_axis_counterpart_properties(std::string_view name);

}  // namespace quorble::core
