// Expressions of a layer's properties named by text, and the text forms
// expressions use to name properties and other layers.

#include <algorithm>
#include <utility>

#include "core/component_macros/property_name.h"
#include "core/components/content/content.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"
#include "core/composition/layer_reference.h"
#include "core/composition/paths_property.h"
#include "core/property/vec3_compound.h"
#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

constexpr std::string_view kRotation = "rotation";

// The expression the component's view of that value type carries; the
// outer optional is empty when no view answered.
std::optional<std::optional<std::string>> view_expression(const LayerComponent& c,
                                                          std::string_view field,
                                                          PropertyValueType type) {
  std::optional<std::optional<std::string>> out;
  const auto take = [&](const auto& property) { out = property.expression(); };
  std::string local(field);
  if (c.effect() != nullptr && field.starts_with("Transform(effect).")) {
    local = c.effect()->normalize_property_name(field);
  }
  switch (type) {
    case PropertyValueType::Float:
      if (!c.view_property_f32(local, take) && c.motion_blur() != nullptr &&
          !c.view_property_u32(local, take)) {
        c.view_property_bool(local, take);
      }
      break;
    case PropertyValueType::String:
      c.view_property_string(local, take);
      break;
    case PropertyValueType::Bool:
      c.view_property_bool(local, take);
      break;
    case PropertyValueType::Color:
      c.view_property_color(local, take);
      break;
    case PropertyValueType::ColorValue:
      c.view_property_color_value(local, take);
      break;
    case PropertyValueType::Vec2:
      c.view_property_vec2(local, take);
      break;
    case PropertyValueType::Vec3:
      c.view_property_vec3(local, [&](const Vec3Property& v) { out = v.combined().expression(); });
      break;
    case PropertyValueType::Enum:
      if (!c.view_property_u32(local, take) && c.motion_blur() != nullptr) {
        c.view_property_bool(local, take);
      }
      break;
    case PropertyValueType::Other:
      break;
  }
  return out;
}

}  // namespace

std::string Composition::expression_property_for_storage(EntityId layer,
                                                         std::string_view name) const {
  const std::string s = stack_property_name(layer, name);
  if (s != kRotation && !s.ends_with(".rotation")) return std::string(name);
  const LayerMetadata* metadata = get_layer(layer);
  if ((metadata != nullptr && metadata->is_3d_layer) || is_dimension_split(layer, kRotation) ||
      name.find("rotation_z") != std::string_view::npos) {
    return std::string(name);
  }
  if (name.ends_with(".rotation")) {
    return std::string(name.substr(0, name.size() - 9)) + ".rotation_z";
  }
  if (s.ends_with(".rotation")) return s.substr(0, s.size() - 9) + ".rotation_z";
  return "rotation_z";
}

std::optional<std::string> Composition::get_expression(EntityId layer,
                                                       std::string_view name) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  const std::string storage = expression_property_for_storage(layer, name);
  const std::string s = stack_property_name(layer, storage);
  if (stack != nullptr) {
    // A paths target answers alone, with or without an expression.
    const Property<PathStack>* paths = nullptr;
    scan_component_stack(*stack, s, [&](const LayerComponent& c, std::string_view field) {
      if (field != "paths") return false;
      paths = paths_property_of(c);
      return paths != nullptr;
    });
    if (paths != nullptr) return paths->expression();

    std::optional<std::optional<std::string>> read;
    scan_component_stack(*stack, s, [&](const LayerComponent& c, std::string_view field) {
      const auto metadata = c.get_property_metadata(field);
      if (!metadata) return false;
      read = view_expression(c, field, metadata->value_type);
      return true;
    });
    if (read && *read) return *read;

    const TransformEffect* transform = entity_manager.get_transform_effect(layer);
    const auto address = address_from_legacy_property_name(
        layer, storage, id == 0 ? std::nullopt : std::optional<std::uint32_t>(id));
    if (transform != nullptr && address && address->component.is_layer_transform() &&
        (s == "rotation_z" || s.ends_with(".rotation_z"))) {
      const auto& z = transform->rotation.split_track(Axis::Z);
      if (z && z->expression()) return z->expression();
      if (transform->rotation.combined().expression()) return transform->rotation.combined().expression();
    }
    const auto type = get_property_value_type(layer, s);
    if (transform != nullptr && is_transform_property_name(s) && type != PropertyValueType::Vec2 &&
        type != PropertyValueType::Vec3) {
      std::optional<std::string> found;
      bool decided = false;
      for (std::string_view field : {"opacity", "lock_scale"}) {
        if (!decided && check_property_match(s, field, TransformEffect::kTypeName)) {
          found = field == "opacity" ? transform->opacity.expression()
                                     : transform->lock_scale.expression();
          decided = true;
        }
      }
      for (std::string_view field : {"position", "rotation", "scale", "anchor_point"}) {
        if (decided || !check_property_match(s, field, TransformEffect::kTypeName)) continue;
        decided = true;
        const std::string_view suffix =
            extract_compound_suffix(s, field, TransformEffect::kTypeName);
        const Vec3Property& vector = field == "position"   ? transform->position
                                     : field == "rotation" ? transform->rotation
                                     : field == "scale"    ? transform->scale
                                                           : transform->anchor_point;
        cp_view_f32(vector, suffix, [&](const Property<float>& p) { found = p.expression(); });
      }
      if (found) return found;
    }
  }
  const auto by_layer = dependency_manager.expressions.find(layer);
  if (by_layer != dependency_manager.expressions.end()) {
    if (const auto it = by_layer->second.find(s); it != by_layer->second.end()) return it->second;
  }
  return std::nullopt;
}

std::map<std::string, std::string> Composition::collect_all_expressions(EntityId layer) const {
  std::map<std::string, std::string> out;
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return out;
  const auto put = [&](const std::string& key, std::optional<std::string> text) {
    if (text) out.insert_or_assign(key, std::move(*text));
  };
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  for (const LayerComponent& c : *stack) {
    if (const Content* content = c.content()) {
      for (const PropertyInfo& info : content_property_infos(content->kind())) {
        const std::string key(info.name);
        put(key, get_expression(layer, key));
      }
    } else if (c.layer_transform() != nullptr) {
      for (std::string_view field :
           {"opacity", "lock_scale", "position", "rotation", "scale", "anchor_point"}) {
        const std::string key(field);
        put(key, get_expression(layer, key));
        if (field == "opacity" || field == "lock_scale") continue;
        for (std::string_view axis : {"_x", "_y", "_z"}) put(key + std::string(axis), get_expression(layer, key + std::string(axis)));
      }
    } else if (const Effect* effect = c.effect()) {
      const std::string_view type = effect->static_data().type_name;
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == type; });
      if (it == counts.end()) it = counts.insert(counts.end(), {type, 0});
      const std::size_t i = it->second++;
      for (const ComponentPropertyInfo& info : effect->properties()) {
        std::vector<std::string> names{std::string(info.name)};
        if (info.kind == EditorKind::Vec3 || info.kind == EditorKind::Vec2Split) {
          names.push_back(std::string(info.name) + "_x");
          names.push_back(std::string(info.name) + "_y");
          if (info.kind == EditorKind::Vec3) names.push_back(std::string(info.name) + "_z");
        }
        for (const std::string& g : names) {
          const std::string key = std::string(type) + "[" + std::to_string(i) + "]." + g;
          std::optional<std::string> text = get_expression(layer, key);
          if (!text && i == 0) {
            if (type == kTransformEffectTypeName) {
              text = get_expression(layer, "Transform(effect)." + g);
            } else {
              text = get_expression(layer, std::string(type) + "." + g);
              if (!text) text = get_expression(layer, g);
            }
          }
          put(key, std::move(text));
        }
      }
    }
  }
  if (const auto it = dependency_manager.expressions.find(layer);
      it != dependency_manager.expressions.end()) {
    for (const auto& [name, text] : it->second) out.try_emplace(name, text);
  }
  return out;
}

void Composition::write_expression(EntityId layer, std::string_view name,
                                   const std::optional<std::string>& text) {
  const std::string s = stack_property_name(layer, name);
  if (ComponentStack* stack = entity_manager.store.stack(layer)) {
    Property<PathStack>* paths = nullptr;
    scan_component_stack(*stack, s, [&](const LayerComponent& c, std::string_view field) {
      if (field != "paths") return false;
      paths = paths_property_of(const_cast<LayerComponent&>(c));
      return paths != nullptr;
    });
    if (paths != nullptr) {
      paths->set_expression(text);
      return;
    }
  }
  const auto store = [&](auto& property) { property.set_expression(text); };
  switch (get_property_value_type(layer, s).value_or(PropertyValueType::Other)) {
    case PropertyValueType::String:
      access_string_property_by_name(layer, name, store);
      return;
    case PropertyValueType::Bool:
      access_bool_property_by_name(layer, name, store);
      return;
    case PropertyValueType::Color:
      access_color_property_by_name(layer, name, store);
      return;
    case PropertyValueType::ColorValue:
      access_color_value_property_by_name(layer, name, store);
      return;
    case PropertyValueType::Vec2:
      access_vec2_property_by_name(layer, name, store);
      return;
    case PropertyValueType::Vec3:
      access_vec3_property_by_name(layer, name, [&](Vec3Property& v) {
        v.combined().set_expression(text);
      });
      return;
    case PropertyValueType::Enum:
      if (ComponentStack* stack = entity_manager.store.stack(layer)) {
        // Enumerations have no typed access: the first component that has
        // the field takes the text, the field handed on unchanged.
        scan_component_stack(*stack, s, [&](const LayerComponent& c, std::string_view field) {
          return const_cast<LayerComponent&>(c).set_property_expression(field, text);
        });
      }
      return;
    case PropertyValueType::Float:
    case PropertyValueType::Other:
      access_float_property_by_name(layer, name, store);
      return;
  }
}

void Composition::set_expression(EntityId layer, std::string_view name, std::string_view text) {
  const std::string storage = expression_property_for_storage(layer, name);
  if (storage != name) {
    set_expression(layer, storage, text);
    return;
  }
  const std::string s = stack_property_name(layer, name);
  const bool prior = get_expression(layer, name).has_value();
  write_expression(layer, name, std::string(text));
  increment_property_version_for_change(layer, name);
  if (s != name) increment_property_version_for_change(layer, s);
  dependency_manager.dirty_entities.insert(layer);
  if (!prior) ++animated_properties_version;
  invalidate_render_graph();
  invalidate_property_evaluation_caches();
}

void Composition::remove_expression(EntityId layer, std::string_view name) {
  const bool prior = get_expression(layer, name).has_value();
  const std::string s = stack_property_name(layer, name);
  write_expression(layer, name, std::nullopt);
  if (const auto it = dependency_manager.expressions.find(layer);
      it != dependency_manager.expressions.end()) {
    it->second.erase(s);
  }
  increment_property_version_for_change(layer, s);
  if (prior) {
    dependency_manager.dirty_entities.insert(layer);
    ++animated_properties_version;
  }
  invalidate_property_evaluation_caches();
}

std::string Composition::expression_property_path(EntityId layer, std::string_view name) const {
  return require_property_address(layer, name).to_expression_property_path();
}

tl::expected<std::string, CompositionError> Composition::format_layer_property_reference(
    EntityId layer, std::string_view name) const {
  const Entity* entity = entity_manager.store.entities.get(layer);
  const std::string_view layer_name = entity != nullptr ? std::string_view(entity->name) : "Layer";
  std::optional<std::string> reference =
      layer_property_reference(layer_name, expression_property_path(layer, name));
  if (!reference) {
    return tl::unexpected(CompositionError{
        "A layer name with both quote characters cannot be referred to in an expression"});
  }
  return std::move(*reference);
}

}  // namespace quorble::core
