#pragma once

// One read-only description of one property of one component kind: what it
// is called, how it is edited, its default, the rule new values must keep
// and its unit. Front ends (inspector, scripting API, effect library) read
// these instead of the component records themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/component/property_value.h"
#include "core/component_macros/property_info.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::api::component_descriptors {

// The rule values written to the property must keep.
struct ConstraintNone {
  friend bool operator==(const ConstraintNone&, const ConstraintNone&) = default;
};
struct ConstraintBoolean {
  friend bool operator==(const ConstraintBoolean&, const ConstraintBoolean&) = default;
};
struct ConstraintInclusiveRange {
  float min = 0.0f;
  float max = 0.0f;
  friend bool operator==(const ConstraintInclusiveRange&, const ConstraintInclusiveRange&) = default;
};
struct ConstraintIntegerRange {
  double min = 0.0;
  double max = 0.0;
  friend bool operator==(const ConstraintIntegerRange&, const ConstraintIntegerRange&) = default;
};
struct ConstraintChoice {
  std::uint64_t count = 0;
  friend bool operator==(const ConstraintChoice&, const ConstraintChoice&) = default;
};
using PropertyConstraint =
    std::variant<ConstraintNone, ConstraintBoolean, ConstraintInclusiveRange, ConstraintIntegerRange, ConstraintChoice>;

enum class PropertyEditorKind : std::uint8_t {
  Number,
  Slider,
  Angle,
  Toggle,
  Choice,
  SimpleColor,
  Color,
  Vector,
  Layer,
  Font,
  Text,
  Hidden,
};

struct PropertyEditor {
  PropertyEditorKind kind = PropertyEditorKind::Hidden;
  // Number only.
  float step = 0.0f;
  // Choice only: the option labels, from the property record.
  std::span<const std::string_view> choices;
  // Text only.
  bool multiline = false;
};

enum class DescriptorValueType : std::uint8_t {
  Float = 0,
  String = 1,
  Bool = 2,
  Color = 3,
  ColorValue = 4,
  Vec2 = 5,
  Vec3 = 6,
  Enum = 7,
  LayerReference = 8,
  Other = 9,
};

enum class PropertyUnit : std::uint8_t {
  None = 0,
  Normalized = 1,
  Ratio = 2,
  FramesPerSecond = 3,
  Percent = 4,
  Pixels = 5,
  Degrees = 6,
  Seconds = 7,
  Frames = 8,
  Color = 9,
  Choice = 10,
  Text = 11,
};

// The default value: a number (also a choice index), a 2- or 3-D vector, a
// flag, a colour, a colour value (boxed: it may hold up to 20 gradient
// stops) or a text.
using PropertyDefault = std::variant<float, core::Vec2, core::Vec3, bool, core::Color,
                                     std::shared_ptr<const core::ColorValue>, std::string>;

struct PropertyDescriptor {
  core::DisplayMapping display_hint;
  std::string label_key;
  std::string help_key;
  PropertyDefault default_value;
  PropertyConstraint constraint;
  PropertyEditor editor;
  std::string_view name;
  std::vector<std::string_view> aliases;
  std::string_view display_label;
  std::string_view group_key = "properties.general";
  std::optional<std::pair<float, float>> ui_range;
  bool animatable = true;
  bool expressions_allowed = true;
  std::uint8_t visibility = 0;
  bool internal = false;
  DescriptorValueType value_type = DescriptorValueType::Float;
  PropertyUnit unit = PropertyUnit::None;
};

// Builds one descriptor of `owner`'s property (`owner` is the effect id, the
// content id or "motion_blur") from its record, the further names and value
// type its metadata reports, and its default.
PropertyDescriptor property_descriptor(std::string_view owner, const core::ComponentPropertyInfo& record,
                                       std::vector<std::string_view> aliases,
                                       core::PropertyValueType metadata_type, PropertyDefault default_value);

// The unit of a property by the classification rules (record kind, fixed
// owner/field pairs, field name words).
PropertyUnit classify_unit(std::string_view owner, const core::ComponentPropertyInfo& record);

}  // namespace quorble::api::component_descriptors
