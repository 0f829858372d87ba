#pragma once

// What a property name stands for on a layer: a single number, a colour, a
// 2-D or 3-D vector, a 2-D vector stored as split "_x"/"_y" channels; and
// what the text alone says (a channel suffix, a transform vector name).
// Nothing is evaluated and nothing fails. Also the candidate name lists
// that dependency detection searches for.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/component/property_value.h"
#include "core/types/entity.h"

namespace quorble::core {
class EvaluationContext;
}

namespace quorble::core::expression {

bool is_color_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
bool has_float_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
bool is_composite_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
bool has_numeric_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
bool has_vec2_style_channels(const EvaluationContext& ctx, EntityId layer, std::string_view name);

bool is_vec3_compound_property_name(std::string_view name) noexcept;
bool has_channel_accessor_suffix(std::string_view name) noexcept;
bool is_vec2_channel_property_name(std::string_view name) noexcept;
bool is_color_channel_property_name(std::string_view name) noexcept;

// Gives `resolved` the channel `written` asks for, unless it carries one.
void resolve_composite_suffix(std::string& resolved, std::string_view written);

struct CandidateList {
  std::vector<std::string> names;  // in order of first insertion
  std::set<std::string, std::less<>> seen;
};
void push_unique_property_name(CandidateList& list, std::string_view name);
void append_channel_candidates(CandidateList& list, std::string_view name, PropertyValueType type);

// Whether the legacy name table knows the name as a number (not text).
bool is_numeric_legacy_name(std::string_view name);

}  // namespace quorble::core::expression
