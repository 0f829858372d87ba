#pragma once

// Old flat and scoped property names and the property each stands for, the
// parsing of a channel name into its compound property, and the expression
// that applies to a property whatever name it was stored under.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <map>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {

enum class DescriptorScope : std::uint8_t { LayerTransform = 0, Content = 1, Effect = 3 };

struct EvalPropertyDescriptor {
  std::string_view name;  // the canonical name
  // The names to try for the same property: [canonical, alternate] when
  // looked up by the canonical name, [canonical] by the alternate.
  std::span<const std::string_view> aliases;
  float default_value = 0.0f;
  bool is_text = false;
  DescriptorScope scope = DescriptorScope::LayerTransform;
};

// Exact, case-sensitive match against the table of old names.
std::optional<EvalPropertyDescriptor> get_eval_property_descriptor(std::string_view name);

enum class ChannelKind : std::uint8_t {
  Vector2Channel = 0,           // x, y or z of a vector other than the three below
  TransformVectorChannel = 1,   // x, y or z of position, scale or anchor point
  ColorChannel = 2,             // r, g, b or a
};

struct ChannelParentInfo {
  std::string parent_name;  // scope included
  // Flags that, when true, say the parent's dimensions are stored apart.
  std::vector<std::string> separate_keys;
  ChannelKind kind = ChannelKind::Vector2Channel;
};

std::optional<ChannelParentInfo> channel_parent_name_and_separate_keys(std::string_view name);

// An expression text counts when, trimmed, it is neither empty nor "-".
bool is_usable_expression(std::string_view text) noexcept;

using StoredExpressionTable =
    std::unordered_map<EntityId, std::map<std::string, std::string>>;

// The property's own expression when usable, else the first usable text
// stored for the layer under a candidate name of `name`.
std::optional<std::string> resolve_stored_expression(const StoredExpressionTable& table,
                                                     EntityId entity, std::string_view name,
                                                     const std::optional<std::string>& own);

}  // namespace quorble::core
