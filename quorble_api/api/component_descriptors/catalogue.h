#pragma once

// What components exist and what each holds: one descriptor per effect kind
// (86), per content kind (11) and the motion blur component's two
// properties, each built once on first use from the core model's static
// property records and default instances, then shared read-only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/component_descriptors/property_descriptor.h"
#include "core/components/effect/effect.h"

namespace quorble::api::component_descriptors {

enum class EffectCategory : std::uint8_t {
  Color,
  BlurDetail,
  Stylize,
  Distort,
  Transition,
  Generate,
  CompositeMatte,
  TimeRepeat,
  Text,
  Control,
  Other,
};

// "color", "blur_detail", ...: the effects library's section label keys end
// in it.
std::string_view effect_category_name(EffectCategory category) noexcept;

// Icon kinds by their numbers (the front end maps each to a glyph).
enum class DescriptorIcon : std::uint8_t {
  Control = 10,
  Shape = 13,
  Path = 14,
  Text = 15,
  Media = 16,
  Audio = 17,
  Particle = 18,
  Adjustment = 19,
  Precomposition = 20,
  Null = 21,
  Composite = 22,
  Matte = 23,
  Generator = 25,
  ColorAdjust = 26,
  Stylize = 27,
  Distort = 28,
  Time = 29,
  Generic = 30,
};

enum class EffectAvailability : std::uint8_t {
  Available,
  // Made through another feature (particle content, mask and blend settings).
  ReplacedByLayerFeature,
  // Kept so existing projects keep working; never added to a new stack.
  LegacyOnly,
};

struct EffectDescriptor {
  std::string_view id;
  std::string_view type_name;
  std::span<const std::string_view> aliases;
  std::string label_key;
  std::vector<PropertyDescriptor> properties;
  bool addable = true;
  EffectAvailability availability = EffectAvailability::Available;
  EffectCategory category = EffectCategory::Other;
  DescriptorIcon icon = DescriptorIcon::Generic;
};

struct ContentDescriptor {
  std::string_view id;
  std::string_view type_name;
  std::span<const std::string_view> aliases;
  std::string label_key;
  std::vector<PropertyDescriptor> properties;
  DescriptorIcon icon = DescriptorIcon::Generic;
};

// In effect-kind order.
const std::vector<EffectDescriptor>& all_effect_descriptors();
// shape, path, solid, text, image, video, audio, particle, adjustment,
// precomposition, null.
const std::vector<ContentDescriptor>& all_content_descriptors();
// samples, then shutter_angle.
const std::vector<PropertyDescriptor>& motion_blur_property_descriptors();

// The first descriptor whose id, type name or alias is exactly `name`.
const EffectDescriptor* effect_descriptor(std::string_view name);
const ContentDescriptor* content_descriptor(std::string_view name);

// The value of an effect's property as the catalogue reads defaults: the
// layer transform's position, rotation, scale and anchor point as 3-D
// vectors, otherwise the first of number, flag, text, colour value, 2-D
// vector and whole number that reads.
std::optional<core::PropertyValue> read_effect_property(const core::Effect& effect, std::string_view name);

}  // namespace quorble::api::component_descriptors
