#include "core/property/address.h"

#include <algorithm>
#include <array>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/property/path.h"

namespace quorble::core {
namespace {

constexpr std::string_view kContentScope = "Content";
constexpr std::string_view kMotionBlurScope = "MotionBlur";

constexpr std::array<std::string_view, 19> kContentFieldNames = {
    "w",           "h",           "width",        "height",       "points",
    "leading",     "trim_end",    "tracking",     "roundness",    "path_data",
    "font_size",   "trim_start",  "path_offset",  "stroke_width", "inner_radius",
    "corner_radius", "stroke_gap_length", "stroke_dash_length", "stroke_dash_offset"};

// Layer-transform vectors whose channels are stored as separate axis tracks
// named "{field}_{c}".
constexpr std::array<std::string_view, 4> kTransformVectorFields = {
    "position", "scale", "anchor_point", "rotation"};

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_emitter_axis(std::string_view text) { return text == "emitter_x" || text == "emitter_y"; }

std::string_view first_segment(std::string_view path) {
  return path.substr(0, path.find('.'));
}

}  // namespace

char channel_letter(AddressChannel channel) {
  static constexpr char kLetters[] = {'x', 'y', 'z', 'r', 'g', 'b', 'a'};
  return kLetters[static_cast<std::size_t>(channel)];
}

std::optional<AddressChannel> address_channel_from_letter(char letter) {
  switch (letter) {
    case 'x': return AddressChannel::X;
    case 'y': return AddressChannel::Y;
    case 'z': return AddressChannel::Z;
    case 'r': return AddressChannel::R;
    case 'g': return AddressChannel::G;
    case 'b': return AddressChannel::B;
    case 'a': return AddressChannel::A;
    default: return std::nullopt;
  }
}

std::optional<FieldChannel> split_field_channel(std::string_view text) {
  const auto dot = text.rfind('.');
  if (dot != std::string_view::npos && dot + 2 == text.size()) {
    if (const auto channel = address_channel_from_letter(text.back())) {
      return FieldChannel{text.substr(0, dot), *channel};
    }
  }
  if (text.size() > 2 && text[text.size() - 2] == '_') {
    if (const auto channel = address_channel_from_letter(text.back())) {
      return FieldChannel{text.substr(0, text.size() - 2), *channel};
    }
  }
  if (text == "rotation") return FieldChannel{text, AddressChannel::Z};
  return std::nullopt;
}

bool is_content_field_name(std::string_view text) {
  if (text.empty()) return false;
  const std::string lower = ascii_lower(text);
  return contains(kContentFieldNames, lower) || lower.starts_with("fill_") ||
         lower.starts_with("stroke_");
}

ComponentSlot infer_component_for_field(std::string_view field, AddressChannel channel) {
  if (field.starts_with("scale") || field == "opacity" || field == "rotation" ||
      field.starts_with("position") || field.starts_with("anchor_point")) {
    return ComponentSlot::layer_transform();
  }
  if (is_content_field_name(field) || field.starts_with("fill_") || field.starts_with("stroke_")) {
    return ComponentSlot::content();
  }
  switch (channel) {
    case AddressChannel::X:
    case AddressChannel::Y:
    case AddressChannel::Z:
      return ComponentSlot::layer_transform();
    default:
      return ComponentSlot::content();
  }
}

std::string normalize_content_field_alias(std::string_view text) {
  if (text == "solid_color") return "fill_color";
  return std::string(text);
}

PropertyAddress parse_unqualified_field(std::optional<std::uint32_t> composition_id,
                                        EntityId entity, std::string_view text) {
  // Particle emitter axes are two scalar properties, not channels.
  if (text == "paths" || is_emitter_axis(text)) {
    return {std::string(text), ComponentSlot::content(), composition_id, entity, std::nullopt};
  }
  if (const auto split = split_field_channel(text)) {
    std::string field = normalize_content_field_alias(split->base);
    ComponentSlot component = infer_component_for_field(field, split->channel);
    return {std::move(field), std::move(component), composition_id, entity, split->channel};
  }
  std::string field = normalize_content_field_alias(text);
  ComponentSlot component = infer_component_for_field(field, AddressChannel::X);
  return {std::move(field), std::move(component), composition_id, entity, std::nullopt};
}

PropertyAddress parse_typed_effect_field(std::optional<std::uint32_t> composition_id,
                                         EntityId entity, std::string type_name,
                                         std::uint32_t index, std::string_view text) {
  PropertyAddress address{std::string(text), ComponentSlot::effect(std::move(type_name), index),
                          composition_id, entity, std::nullopt};
  const auto dot = text.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && dot + 2 == text.size()) {
    if (const auto channel = address_channel_from_letter(text.back())) {
      address.field = std::string(text.substr(0, dot));
      address.channel = channel;
    }
  }
  return address;
}

std::optional<PropertyAddress> address_from_legacy_property_name(
    EntityId entity, std::string_view text, std::optional<std::uint32_t> default_composition_id) {
  std::string_view t = trim_white_space(text);
  if (t.empty()) return std::nullopt;
  std::optional<std::uint32_t> composition_id = default_composition_id;

  bool prefixed = false;
  if (t.starts_with("@c/")) {
    const auto slash = t.find('/', 3);
    if (slash != std::string_view::npos) {
      if (const auto id = parse_u32(t.substr(3, slash - 3))) {
        composition_id = *id;
        t = t.substr(slash + 1);
        prefixed = true;
      }
    }
  }
  if (!prefixed) {
    while (t.starts_with("@/")) t.remove_prefix(2);
  }

  // "Type[n].field" before the dot form, so "Blur[1].radius" keeps its index.
  if (const auto open = t.find('['); open != std::string_view::npos && open > 0) {
    const auto close = t.find(']', open + 1);
    if (close != std::string_view::npos && close + 1 < t.size() && t[close + 1] == '.') {
      if (const auto index = parse_u32(t.substr(open + 1, close - open - 1))) {
        return parse_typed_effect_field(composition_id, entity, std::string(t.substr(0, open)),
                                        *index, t.substr(close + 2));
      }
    }
  }

  if (const auto dot = t.find('.'); dot != std::string_view::npos) {
    const std::string_view scope = t.substr(0, dot);
    const std::string_view rest = t.substr(dot + 1);
    if (scope.empty()) return std::nullopt;

    std::optional<ComponentSlot> component;
    if (scope == kContentScope) {
      if (is_emitter_axis(rest)) {
        return PropertyAddress{std::string(rest), ComponentSlot::content(), composition_id, entity,
                               std::nullopt};
      }
      component = ComponentSlot::content();
    } else if (is_layer_transform_scope(scope)) {
      component = ComponentSlot::layer_transform();
    } else if (scope == kMotionBlurScope) {
      component = ComponentSlot::motion_blur();
    }
    if (component) {
      if (const auto split = split_field_channel(rest)) {
        return PropertyAddress{normalize_content_field_alias(split->base), std::move(*component),
                               composition_id, entity, split->channel};
      }
      return PropertyAddress{normalize_content_field_alias(rest), std::move(*component),
                             composition_id, entity, std::nullopt};
    }
    if (scope == kTransformEffectScope) {
      return parse_typed_effect_field(composition_id, entity, "Transform", 0, rest);
    }
    if (t.front() >= 'A' && t.front() <= 'Z') {
      return parse_typed_effect_field(composition_id, entity, std::string(scope), 0, rest);
    }
  }
  return parse_unqualified_field(composition_id, entity, t);
}

PropertyAddress require_property_address(EntityId entity, std::string_view text,
                                         std::optional<std::uint32_t> default_composition_id) {
  if (auto address = address_from_legacy_property_name(entity, text, default_composition_id)) {
    return std::move(*address);
  }
  return {std::string(trim_white_space(text)), ComponentSlot::layer_transform(), std::nullopt,
          entity, std::nullopt};
}

std::string PropertyAddress::stack_property_name() const {
  std::string name;
  if (const auto* effect = component.as_effect()) {
    name = effect->type_name;
    name += '[';
    name += std::to_string(effect->index);
    name += "].";
  }
  name += field;
  if (channel) {
    // Transform vectors keep one track per axis, named with an underscore.
    const bool axis_track =
        component.is_layer_transform() && contains(kTransformVectorFields, field);
    name += axis_track ? '_' : '.';
    name += channel_letter(*channel);
  }
  return name;
}

std::string PropertyAddress::to_expression_property_path() const {
  std::string path;
  if (const auto* effect = component.as_effect()) {
    path = effect->type_name;
    path += '[';
    path += std::to_string(effect->index);
    path += ']';
  } else if (component.is_content()) {
    path = kContentScope;
  } else if (component.is_layer_transform()) {
    path = kLayerTransformScopes.front();
  } else {
    path = kMotionBlurScope;
  }
  path += '.';
  path += field;
  if (channel) {
    path += '.';
    path += channel_letter(*channel);
  }
  return path;
}

std::optional<PropertyAddress> PropertyAddress::channel_parent() const {
  if (channel) {
    PropertyAddress parent = *this;
    parent.channel.reset();
    return parent;
  }
  const auto split = split_field_channel(field);
  if (!split || split->base == field) return std::nullopt;
  PropertyAddress parent = *this;
  parent.field = std::string(split->base);
  return parent;
}

std::string expression_path_to_stack_name(EntityId entity, std::string_view text,
                                          std::optional<std::uint32_t> default_composition_id) {
  if (const auto address = address_from_legacy_property_name(entity, text, default_composition_id)) {
    return address->stack_property_name();
  }
  return std::string(trim_white_space(text));
}

bool has_explicit_component_prefix(std::string_view path) {
  const std::string_view head = first_segment(path);
  if (head.empty()) return false;
  if (head == kContentScope || head == kMotionBlurScope || head == kTransformEffectScope ||
      is_layer_transform_scope(head)) {
    return true;
  }
  return head.find('[') != std::string_view::npos && head.front() >= 'A' && head.front() <= 'Z';
}

bool layer_ref_path_requires_component_prefix(std::string_view path) {
  const std::string_view t = trim_white_space(path);
  if (t.empty() || has_explicit_component_prefix(t)) return false;
  const std::string_view head = first_segment(t);
  std::string_view base = head;
  for (std::string_view suffix : {"_x", "_y", "_z"}) {
    while (base.ends_with(suffix)) base.remove_suffix(2);
  }
  if (!base.empty() &&
      (base == "opacity" || base == "rotation" || base.starts_with("position") ||
       base.starts_with("scale") || base.starts_with("anchor_point"))) {
    return true;
  }
  return is_content_field_name(head);
}

}  // namespace quorble::core
