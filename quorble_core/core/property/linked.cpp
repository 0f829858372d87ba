#include "core/property/linked.h"

#include <array>

#include "core/composition/composition_queries.h"
#include "core/property/path.h"

namespace quorble::core {
namespace {

std::string qualify(std::optional<std::string_view> scope, std::string_view name) {
  if (!scope) return std::string(name);
  std::string text(*scope);
  text += '.';
  text += name;
  return text;
}

bool linked_is_3d_layer(const CompositionQueries& composition, EntityId layer) {
  const LayerMetadata* metadata = composition.layer_metadata(layer);
  return metadata != nullptr && metadata->is_3d_layer;
}

bool ends_with_axis(std::string_view field) {
  return field.size() >= 2 && field[field.size() - 2] == '_' &&
         (field.back() == 'x' || field.back() == 'y' || field.back() == 'z');
}

}  // namespace

std::optional<std::string> linked_transform_property(const CompositionQueries& composition,
                                                     EntityId layer, std::string_view name,
                                                     std::uint8_t scale_link,
                                                     bool link_anchor_axes) {
  const ScopeSplit split = split_transform_scope(name);
  const std::string_view scope = split.scope.value_or(kLayerTransformScopes.front());
  const std::string_view field = split.rest;

  const bool position_split = composition.is_dimension_split_for_scope(layer, scope, "position");
  const bool anchor_split = composition.is_dimension_split_for_scope(layer, scope, "anchor_point");
  const bool scale_split = composition.is_dimension_split_for_scope(layer, scope, "scale");
  const bool lock = composition.is_property_true(layer, std::string(scope) + ".lock_scale");
  bool scale_linked = false;
  switch (scale_link) {
    case kScaleLinkWhenUnsplit: scale_linked = !scale_split; break;
    case kScaleLinkWhenLocked: scale_linked = lock; break;
    default: scale_linked = lock || !scale_split; break;
  }

  struct Pair {
    std::string_view field;
    std::string_view partner;
    bool linked;
  };
  const bool anchor_linked = link_anchor_axes && !anchor_split;
  const std::array<Pair, 6> pairs = {{
      {"position_x", "position_y", !position_split},
      {"position_y", "position_x", !position_split},
      {"scale_x", "scale_y", scale_linked},
      {"scale_y", "scale_x", scale_linked},
      {"anchor_point_x", "anchor_point_y", anchor_linked},
      {"anchor_point_y", "anchor_point_x", anchor_linked},
  }};
  for (const Pair& pair : pairs) {
    if (pair.field == field) {
      if (!pair.linked) return std::nullopt;
      return qualify(split.scope, pair.partner);
    }
  }
  return std::nullopt;
}

std::vector<std::string> linked_transform_properties(const CompositionQueries& composition,
                                                     EntityId layer, std::string_view name,
                                                     std::uint8_t scale_link,
                                                     bool link_anchor_axes) {
  const ScopeSplit split = split_transform_scope(name);
  const std::string_view scope = split.scope.value_or(kLayerTransformScopes.front());
  std::string_view field = split.rest;
  if (field == "rotation") field = "rotation_z";
  const bool rotation_axis =
      field == "rotation_x" || field == "rotation_y" || field == "rotation_z";
  if (rotation_axis && linked_is_3d_layer(composition, layer) &&
      !composition.is_dimension_split_for_scope(layer, scope, "rotation")) {
    std::vector<std::string> others;
    for (std::string_view axis : {"rotation_x", "rotation_y", "rotation_z"}) {
      if (axis != field) others.push_back(qualify(split.scope, axis));
    }
    return others;
  }
  std::vector<std::string> result;
  if (auto partner =
          linked_transform_property(composition, layer, name, scale_link, link_anchor_axes)) {
    result.push_back(std::move(*partner));
  }
  return result;
}

std::optional<std::string> grouped_transform_parent_property(const CompositionQueries& composition,
                                                             EntityId layer,
                                                             std::string_view name) {
  const ScopeSplit split = split_transform_scope(name);
  const std::string_view scope = split.scope.value_or(kLayerTransformScopes.front());
  const std::string_view field = split.rest;
  if (field.size() < 2) return std::nullopt;

  std::optional<std::string_view> parent;
  if (field == "rotation") {
    if (linked_is_3d_layer(composition, layer)) parent = "rotation";
  } else if (ends_with_axis(field)) {
    const std::string_view base = field.substr(0, field.size() - 2);
    if (base == "scale" || base == "position" || base == "anchor_point") {
      parent = base;
    } else if (base == "rotation" && linked_is_3d_layer(composition, layer)) {
      parent = base;
    }
  }
  if (!parent || composition.is_dimension_split_for_scope(layer, scope, *parent)) {
    return std::nullopt;
  }
  return qualify(scope, *parent);
}

std::vector<std::string> linked_axis_counterpart_properties(std::string_view name) {
  const OwnedScopeSplit owned = split_property_scope_owned(name);
  const std::string_view f1 = owned.rest;
  if (f1.ends_with(".x") || f1.ends_with(".y")) {
    std::string other = owned.scope ? *owned.scope + "." : std::string();
    other += f1.substr(0, f1.size() - 2);
    other += f1.back() == 'x' ? ".y" : ".x";
    return {std::move(other)};
  }

  const ScopeSplit split = split_transform_scope(name);
  const std::string_view f2 = split.rest;
  const auto q = [&](std::string_view base, std::string_view suffix) {
    std::string axis(base);
    axis += suffix;
    return qualify(split.scope, axis);
  };
  if (f2.size() >= 2 && f2[f2.size() - 2] == '_') {
    const std::string_view base = f2.substr(0, f2.size() - 2);
    switch (f2.back()) {
      case 'x':
        if (base == "rotation" || base == "scale") return {q(base, "_y"), q(base, "_z")};
        return {q(base, "_y")};
      case 'y':
        if (base == "rotation") return {q(base, "_x"), q(base, "_z")};
        return {q(base, "_x")};
      case 'z':
        if (base == "rotation") return {q(base, "_x"), q(base, "_y")};
        return {q(base, "_x")};
      default:
        break;
    }
  }
  if (f2 == "scale" || f2 == "position" || f2 == "rotation") {
    return {q(f2, "_x"), q(f2, "_y"), q(f2, "_z")};
  }
  if (f2 == "anchor_point") return {q(f2, "_x"), q(f2, "_y")};
  return {};
}

}  // namespace quorble::core
