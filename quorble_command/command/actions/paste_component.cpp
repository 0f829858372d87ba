#include "command/actions/paste_component.h"

#include "core/components/content/content_visit.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/composition/composition.h"
#include "core/composition/layer_reference.h"
#include "core/property/vec3_property.h"

namespace quorble::command {

namespace {

std::span<const core::ComponentPropertyInfo> descriptors_of(const core::LayerComponent& component) {
  if (const core::Content* content = component.content()) {
    return core::content_detail::visit_content_kind(
        content->kind(), []<class K>(std::type_identity<K>) {
          if constexpr (requires { K::property_infos(); }) {
            return std::span<const core::ComponentPropertyInfo>(K::property_infos());
          } else {
            return std::span<const core::ComponentPropertyInfo>();
          }
        });
  }
  switch (component.kind()) {
    case core::LayerComponentKind::LayerTransform:
      return core::layer_transform_property_infos();
    case core::LayerComponentKind::DirectMask:
      return core::direct_mask_property_infos();
    case core::LayerComponentKind::Effect:
      return component.effect()->properties();
    case core::LayerComponentKind::MotionBlur:
      return core::motion_blur_property_infos();
    case core::LayerComponentKind::Content:
      break;
  }
  return {};
}

std::string link_path(const core::LayerComponent& component, std::string_view name) {
  std::string path;
  switch (component.kind()) {
    case core::LayerComponentKind::LayerTransform:
      path = "LayerTransform.";
      break;
    case core::LayerComponentKind::DirectMask:
      path = "DirectMask.";
      break;
    case core::LayerComponentKind::Effect: {
      const std::string_view type_name = component.effect()->static_data().type_name;
      path = type_name == "Transform" ? std::string("Transform(effect).")
                                      : std::string(type_name) + ".";
      break;
    }
    case core::LayerComponentKind::Content:
    case core::LayerComponentKind::MotionBlur:
      break;
  }
  path += name;
  return path;
}

// The one expression write every accessor runs.
template <class P>
void set_link(P& property, const std::string& text) {
  property.set_expression(text);
}

void link_property(core::LayerComponent& component, const std::string& path,
                   const std::string& text) {
  const auto metadata = component.get_property_metadata(path);
  const core::PropertyValueType type =
      metadata ? metadata->value_type : core::PropertyValueType::Other;
  switch (type) {
    case core::PropertyValueType::String:
      component.access_property_string(path, [&](auto& p) { set_link(p, text); });
      return;
    case core::PropertyValueType::Bool:
      component.access_property_bool(path, [&](auto& p) { set_link(p, text); });
      return;
    case core::PropertyValueType::Color:
      component.access_property_color(path, [&](auto& p) { set_link(p, text); });
      return;
    case core::PropertyValueType::ColorValue:
      component.access_property_color_value(path, [&](auto& p) { set_link(p, text); });
      return;
    case core::PropertyValueType::Vec2:
      component.access_property_vec2(path, [&](auto& p) { set_link(p, text); });
      return;
    case core::PropertyValueType::Vec3:
      component.access_property_vec3(path,
                                     [&](core::Vec3Property& p) { set_link(p.combined(), text); });
      return;
    case core::PropertyValueType::Float:
    case core::PropertyValueType::Enum:
    case core::PropertyValueType::Other:
      break;
  }
  if (component.kind() == core::LayerComponentKind::MotionBlur && path != "shutter_angle") return;
  const std::string name =
      component.effect() != nullptr ? component.effect()->normalize_property_name(path) : path;
  component.access_property_f32(name, [&](auto& p) { set_link(p, text); });
}

std::string rewrite_scope(const std::string& address, const std::string& from,
                          const std::string& to) {
  if (address.starts_with(from + ".")) return to + "." + address.substr(from.size() + 1);
  if (address.starts_with(from)) return to + address.substr(from.size());
  return address;
}

}  // namespace

CommandResult link_component_properties_to_layer(const core::Composition& composition,
                                                 core::EntityId source,
                                                 core::LayerComponent& component) {
  const core::Entity* entity = composition.entity_manager.store.entities.get(source);
  const std::string name = entity != nullptr ? entity->name : source.to_string();
  const auto descriptors = descriptors_of(component);
  // Every text is built before the first write: a refusal leaves the
  // component as it was.
  std::vector<std::pair<std::string, std::string>> links;
  // The motion blur's list holds names only, no rows to tell by.
  const bool names_only = component.kind() == core::LayerComponentKind::MotionBlur;
  for (const core::ComponentPropertyInfo& info : descriptors) {
    if (!names_only && info.kind == core::EditorKind::Hidden) continue;
    std::string path = link_path(component, info.name);
    std::optional<std::string> text = core::layer_property_reference(name, path);
    if (!text) {
      return command_error("Layer name cannot contain both quote characters in an expression");
    }
    links.emplace_back(std::move(path), std::move(*text));
  }
  for (const auto& [path, text] : links) link_property(component, path, text);
  return {};
}

CommandResult PasteComponentCommand::execute(core::Composition& composition) {
  const core::Store& store = composition.entity_manager.store;
  if (!store.entities.contains(target_entity_id)) {
    return command_error("component paste target does not exist");
  }
  core::LayerComponent working = component;
  if (link_to_source) {
    if (!source_entity_id || !store.entities.contains(*source_entity_id)) {
      return command_error("linked component source does not exist");
    }
    if (CommandResult linked =
            link_component_properties_to_layer(composition, *source_entity_id, working);
        !linked) {
      return linked;
    }
  }
  before_ = record_layer_stack(composition, target_entity_id);
  const auto& named = composition.dependency_manager.expressions;
  if (const auto it = named.find(target_entity_id); it != named.end()) {
    named_before_ = it->second;
  } else {
    named_before_.reset();
  }

  const core::LayerComponentKind kind = working.kind();
  if (kind != core::LayerComponentKind::DirectMask && kind != core::LayerComponentKind::Effect) {
    if (before_) {
      if (auto same = first_component_of_kind(*before_, kind)) previous_component = std::move(same);
    }
    composition.add_component(target_entity_id, std::move(working));
    for (const auto& [address, text] : expressions) {
      composition.set_expression(target_entity_id, address, text);
    }
    return {};
  }

  effects_added = 0;
  const bool particle =
      working.effect() != nullptr && working.effect()->kind() == core::EffectKind::Particle;
  composition.add_component(target_entity_id, std::move(working));
  if (!particle) {
    effects_added = 1;
    const auto effects =
        composition.resolved_processing_effects_at(target_entity_id, composition.current_time);
    if (!effect_index) {
      for (const auto& [address, text] : expressions) {
        composition.set_expression(target_entity_id, address, text);
      }
    } else if (effects && !effects->empty()) {
      const auto from = composition.effect_property_scope(
          source_entity_id.value_or(target_entity_id), static_cast<std::size_t>(*effect_index));
      const auto to = composition.effect_property_scope(target_entity_id, effects->size() - 1);
      for (const auto& [address, text] : expressions) {
        const std::string at =
            (!from || !to || *from == *to) ? address : rewrite_scope(address, *from, *to);
        composition.set_expression(target_entity_id, at, text);
      }
    }
  }
  composition.increment_local_version(target_entity_id, core::LocalVersionKind::Effect);
  return {};
}

CommandResult PasteComponentCommand::undo(core::Composition& composition) {
  if (!before_) return {};
  previous_component.reset();
  auto& named = composition.dependency_manager.expressions;
  if (named_before_) {
    named.insert_or_assign(target_entity_id, *named_before_);
  } else {
    named.erase(target_entity_id);
  }
  restore_layer_stack(composition, target_entity_id, *before_);
  return {};
}

}  // namespace quorble::command
