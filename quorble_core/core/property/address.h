#pragma once

// The structured, owned name of one property of one layer: which field, in
// which entry of the layer's component stack, optionally which channel of a
// compound value and which composition. Edit commands, the evaluation
// system, expressions and the inspector carry addresses; this header makes
// them from the property texts users, scripts and stored commands write, and
// writes them back as stack names and expression paths.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/types/entity.h"

namespace quorble::core {

// One channel of a compound value. The index order is the stored order.
enum class AddressChannel : std::uint8_t { X, Y, Z, R, G, B, A };

char channel_letter(AddressChannel channel);
std::optional<AddressChannel> address_channel_from_letter(char letter);

// Which entry of a layer's component stack holds a field.
struct ComponentSlot {
  struct Content {
    bool operator==(const Content&) const = default;
  };
  struct LayerTransform {
    bool operator==(const LayerTransform&) const = default;
  };
  struct MotionBlur {
    bool operator==(const MotionBlur&) const = default;
  };
  struct Effect {
    std::string type_name;    // PascalCase type name of the effect kind
    std::uint32_t index = 0;  // occurrence among effects of that type name
    bool operator==(const Effect&) const = default;
  };
  using Kind = std::variant<Content, LayerTransform, MotionBlur, Effect>;

  Kind kind;

  static ComponentSlot content() { return {Content{}}; }
  static ComponentSlot layer_transform() { return {LayerTransform{}}; }
  static ComponentSlot motion_blur() { return {MotionBlur{}}; }
  static ComponentSlot effect(std::string type_name, std::uint32_t index) {
    return {Effect{std::move(type_name), index}};
  }

  bool is_content() const { return std::holds_alternative<Content>(kind); }
  bool is_layer_transform() const { return std::holds_alternative<LayerTransform>(kind); }
  bool is_motion_blur() const { return std::holds_alternative<MotionBlur>(kind); }
  const Effect* as_effect() const { return std::get_if<Effect>(&kind); }

  bool operator==(const ComponentSlot&) const = default;
};

struct PropertyAddress {
  std::string field;  // without scope and without channel
  ComponentSlot component;
  std::optional<std::uint32_t> composition_id;
  EntityId entity;
  std::optional<AddressChannel> channel;

  // The name relative to the layer's stack, in the forms PropertyPath
  // resolves ("position_x", "fill_color.r", "Blur[1].radius").
  std::string stack_property_name() const;
  // The fully qualified text used in expressions ("LayerTransform.position.x").
  std::string to_expression_property_path() const;
  // The address of the whole value a channel address belongs to.
  std::optional<PropertyAddress> channel_parent() const;

  bool operator==(const PropertyAddress&) const = default;
};

struct FieldChannel {
  std::string_view base;
  AddressChannel channel;
  bool operator==(const FieldChannel&) const = default;
};

// "name.c" or "name_c" with c a channel letter; a plain "rotation" is the z
// rotation.
std::optional<FieldChannel> split_field_channel(std::string_view text);

// Field names that live on the layer's content (case-insensitive).
bool is_content_field_name(std::string_view text);

// Content or LayerTransform for a field named without a component.
ComponentSlot infer_component_for_field(std::string_view field, AddressChannel channel);

// Older projects call the solid fill "solid_color".
std::string normalize_content_field_alias(std::string_view text);

PropertyAddress parse_unqualified_field(std::optional<std::uint32_t> composition_id,
                                        EntityId entity, std::string_view text);

PropertyAddress parse_typed_effect_field(std::optional<std::uint32_t> composition_id,
                                         EntityId entity, std::string type_name,
                                         std::uint32_t index, std::string_view text);

// Reads any property text: "@c/{id}/" composition prefixes, "@/" prefixes,
// "Type[n].field", component scopes and bare field names. Nothing only for
// empty text or text that starts with '.'.
std::optional<PropertyAddress> address_from_legacy_property_name(
    EntityId entity, std::string_view text, std::optional<std::uint32_t> default_composition_id);

// As address_from_legacy_property_name, falling back to the trimmed text as a
// layer-transform field with no composition id.
PropertyAddress require_property_address(EntityId entity, std::string_view text,
                                         std::optional<std::uint32_t> default_composition_id);

std::string expression_path_to_stack_name(EntityId entity, std::string_view text,
                                          std::optional<std::uint32_t> default_composition_id);

bool has_explicit_component_prefix(std::string_view path);

// Whether a reference to another layer's property by this path must carry a
// component prefix.
bool layer_ref_path_requires_component_prefix(std::string_view path);

}  // namespace quorble::core
