#pragma once

// Values and descriptions that by-name property operations exchange with
// any component, whatever its kind.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {

// A property value of any supported type. The alternative order is the
// variant numbering (Float 0 ... U32 7); construct with std::in_place_index
// or the helpers below, since bool, float and u32 convert into each other.
using PropertyValue =
    std::variant<float, std::string, bool, Color, ColorValue, Vec2, Vec3, std::uint32_t>;

enum class PropertyValueIndex : std::uint8_t {
  Float, String, Bool, Color, ColorValue, Vec2, Vec3, U32,
};

inline PropertyValue float_value(float v) { return PropertyValue(std::in_place_index<0>, v); }
inline PropertyValue string_value(std::string v) {
  return PropertyValue(std::in_place_index<1>, std::move(v));
}
inline PropertyValue bool_value(bool v) { return PropertyValue(std::in_place_index<2>, v); }
inline PropertyValue u32_value(std::uint32_t v) { return PropertyValue(std::in_place_index<7>, v); }

// The value type a property reports in its metadata.
enum class PropertyValueType : std::uint8_t {
  Float, String, Bool, Color, ColorValue, Vec2, Vec3, Enum, Other,
};

struct PropertyMetadata {
  // The field's declared name, never the name as queried.
  std::string_view name;
  // Further names; empty for every component kind so far.
  std::vector<std::string_view> names;
  // Variant names of an enum field, only when queried by its exact name.
  std::optional<std::span<const std::string_view>> enum_options;
  float default_value = 0.0f;
  // The field's own type only when queried by its exact name, else Float.
  PropertyValueType value_type = PropertyValueType::Float;
};

}  // namespace quorble::core
