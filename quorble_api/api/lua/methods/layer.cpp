#include "api/lua/methods/layer.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/lua/methods/support.h"
#include "command/actions/layer.h"
#include "command/actions/layer_content.h"
#include "command/actions/layer_order.h"
#include "command/actions/layer_value.h"
#include "command/history.h"
#include "core/components/effect/impls/transition.h"
#include "core/types/enums.h"

namespace quorble::api::lua::methods::layer {

namespace {

template <class E>
std::string enum_name(E value) {
  return std::string(core::EnumInfo<E>::kNames[static_cast<std::size_t>(value)]);
}

// The variant named exactly (case-sensitive), as the binding's enum reader.
template <class E>
tl::expected<E, std::string> enum_from_value(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& names = core::EnumInfo<E>::kNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == value.get_ref<const std::string&>()) return static_cast<E>(i);
    }
    return tl::unexpected(fmt::format("unknown variant `{}` of {}", value.get<std::string>(),
                                      core::EnumInfo<E>::kTypeName));
  }
  return tl::unexpected(fmt::format("invalid type for {}: expected a variant name", core::EnumInfo<E>::kTypeName));
}

MethodOutcome run_props(session::Application& app, core::EntityId entity, core::LayerMetadata metadata) {
  auto ran = execute_command(app, std::make_unique<command::SetLayerPropsCommand>(entity, std::move(metadata)));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

// The simple setters: a layer without metadata is left alone.
template <class Change>
MethodOutcome change_metadata(session::Application& app, const Args& args, Change change) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const core::LayerMetadata* current = (*composition)->get_layer(*entity);
  if (current == nullptr) return MethodResult{};
  core::LayerMetadata metadata = *current;
  if (auto changed = change(metadata); !changed) return tl::unexpected(std::move(changed.error()));
  return run_props(app, *entity, std::move(metadata));
}

}  // namespace

MethodOutcome list_layers(session::Application& app, const Args&) {
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  std::vector<std::uint64_t> ids;
  for (const core::EntityId entity : (*composition)->all_entities()) ids.push_back(register_layer(app, entity));
  return MethodResult{std::move(ids)};
}

MethodOutcome find_layer(session::Application& app, const Args& args) {
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const std::string& name = arg_text(args[0]);
  const auto& entities = (*composition)->entity_manager.store.entities;
  for (const core::EntityId entity : (*composition)->all_entities()) {
    const core::Entity* record = entities.get(entity);
    if (record != nullptr && record->name == name) {
      return MethodResult{std::optional<std::uint64_t>(register_layer(app, entity))};
    }
  }
  return MethodResult{std::optional<std::uint64_t>()};
}

MethodOutcome create_layer(session::Application& app, const Args& args) {
  auto ran = execute_command(app, std::make_unique<command::CreateLayerCommand>(arg_text(args[0])));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const std::optional<core::EntityId> created = (*composition)->last_created_layer;
  if (!created) return tl::unexpected(runtime_error("Failed to create layer"));
  return MethodResult{register_layer(app, *created)};
}

MethodOutcome delete_layer(session::Application& app, const Args& args) {
  const std::uint64_t id = arg_u64(args[0]);
  auto entity = resolve_entity_id(app, id);
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto ran = execute_command(app, std::make_unique<command::DeleteLayerCommand>(*entity));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  if (const auto it = app.entity_keys.find(id); it != app.entity_keys.end()) {
    app.entity_handles.erase(it->second);
    app.entity_keys.erase(it);
  }
  return MethodResult{};
}

MethodOutcome set_layer_name(session::Application& app, const Args& args) {
  return change_metadata(app, args, [&](core::LayerMetadata& metadata) -> tl::expected<void, MethodError> {
    metadata.name = arg_text(args[1]);
    return {};
  });
}

MethodOutcome set_layer_visible(session::Application& app, const Args& args) {
  return change_metadata(app, args, [&](core::LayerMetadata& metadata) -> tl::expected<void, MethodError> {
    metadata.visible = arg_flag(args[1]);
    return {};
  });
}

MethodOutcome set_layer_duration(session::Application& app, const Args& args) {
  return change_metadata(app, args, [&](core::LayerMetadata& metadata) -> tl::expected<void, MethodError> {
    // Zero and negative durations are stored as given; a NaN or an
    // infinity would poison every timing computation.
    const double duration = arg_number(args[1]);
    if (!std::isfinite(duration)) return tl::unexpected(runtime_error("layer duration must be finite"));
    metadata.duration = duration;
    return {};
  });
}

MethodOutcome get_layer_info(session::Application& app, const Args& args) {
  const std::uint64_t id = arg_u64(args[0]);
  auto entity = resolve_entity_id(app, id);
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const core::Composition& comp = **composition;
  const core::LayerMetadata* metadata = comp.get_layer(*entity);
  if (metadata == nullptr) return tl::unexpected(runtime_error(fmt::format("Layer {} not found", id)));
  nlohmann::json info = nlohmann::json::object();
  info["id"] = id;
  info["name"] = metadata->name;
  info["visible"] = metadata->visible;
  info["solo"] = metadata->solo;
  info["start_time"] = metadata->start_time;
  info["duration"] = metadata->duration;
  info["is_3d"] = metadata->is_3d_layer;
  info["is_camera"] = metadata->is_camera_layer;
  info["camera_fov"] = static_cast<double>(metadata->camera_fov_deg);
  info["viewport_hit_test"] = metadata->viewport_hit_test_enabled;
  info["blend_mode"] = enum_name(metadata->blend_mode);
  info["motion_blur_enabled"] = metadata->motion_blur_enabled;
  info["motion_blur_samples"] = metadata->motion_blur_samples;
  info["motion_blur_shutter_angle"] = static_cast<double>(metadata->motion_blur_shutter_angle);
  if (metadata->mask_layer) info["mask_layer"] = *metadata->mask_layer;
  info["mask_mode"] = enum_name(metadata->mask_mode);
  if (auto index = comp.get_layer_index(*entity)) info["index"] = static_cast<std::uint64_t>(*index + 1);
  if (auto parent = comp.get_parent(*entity)) {
    if (auto parent_id = registered_handle(app, *parent)) info["parent_id"] = *parent_id;
  }
  return MethodResult{std::move(info)};
}

MethodOutcome set_layer_options(session::Application& app, const Args& args) {
  const std::uint64_t id = arg_u64(args[0]);
  auto entity = resolve_entity_id(app, id);
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const core::LayerMetadata* current = (*composition)->get_layer(*entity);
  if (current == nullptr) return tl::unexpected(runtime_error(fmt::format("Layer {} not found", id)));
  const ScriptValue& options = arg_value(args[1]);
  if (options.failure) return tl::unexpected(runtime_error(*options.failure));
  // A table with a border reads as an array: none of the keys below is in it.
  static const nlohmann::json kEmpty = nlohmann::json::object();
  const nlohmann::json& table = options.value.is_object() ? options.value : kEmpty;

  core::LayerMetadata metadata = *current;
  const auto given = [&](const char* key) -> const nlohmann::json* {
    const auto it = table.find(key);
    return it == table.end() || it->is_null() ? nullptr : &*it;
  };
  const auto conversion = [](std::string text) { return tl::unexpected(runtime_error(std::move(text))); };
  if (const auto* value = given("name")) {
    auto text = value_as_text(*value);
    if (!text) return conversion(text.error());
    metadata.name = std::move(*text);
  }
  if (const auto* value = given("visible")) metadata.visible = value_truth(*value);
  if (const auto* value = given("solo")) metadata.solo = value_truth(*value);
  if (const auto* value = given("start_time")) {
    auto number = value_as_number(*value, "f64");
    if (!number) return conversion(number.error());
    if (!std::isfinite(*number) || *number < 0.0) {
      return tl::unexpected(runtime_error("layer start_time must be finite and >= 0"));
    }
    metadata.start_time = *number;
  }
  if (const auto* value = given("duration")) {
    auto number = value_as_number(*value, "f64");
    if (!number) return conversion(number.error());
    if (!std::isfinite(*number) || !(*number > 0.0)) {
      return tl::unexpected(runtime_error("layer duration must be finite and > 0"));
    }
    metadata.duration = *number;
  }
  if (const auto* value = given("is_3d")) metadata.is_3d_layer = value_truth(*value);
  if (const auto* value = given("is_camera")) metadata.is_camera_layer = value_truth(*value);
  if (const auto* value = given("camera_fov")) {
    auto number = value_as_number(*value, "f32");
    if (!number) return conversion(number.error());
    metadata.camera_fov_deg = static_cast<float>(*number);
  }
  if (const auto* value = given("viewport_hit_test")) metadata.viewport_hit_test_enabled = value_truth(*value);
  if (const auto* value = given("motion_blur_enabled")) metadata.motion_blur_enabled = value_truth(*value);
  if (const auto* value = given("motion_blur_samples")) {
    auto number = value_as_unsigned(*value, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!number) return conversion(number.error());
    metadata.motion_blur_samples = static_cast<std::uint32_t>(*number);
  }
  if (const auto* value = given("motion_blur_shutter_angle")) {
    auto number = value_as_number(*value, "f32");
    if (!number) return conversion(number.error());
    metadata.motion_blur_shutter_angle = static_cast<float>(*number);
  }
  const nlohmann::json* mask_layer = given("mask_layer");
  if (mask_layer != nullptr) {
    auto text = value_as_text(*mask_layer);
    if (!text) return conversion(text.error());
    metadata.mask_layer = std::move(*text);
  }
  if (const auto* value = given("blend_mode")) {
    auto mode = enum_from_value<core::BlendMode>(*value);
    if (!mode) return conversion(mode.error());
    metadata.blend_mode = *mode;
  }
  const nlohmann::json* mask_mode = given("mask_mode");
  if (mask_mode != nullptr) {
    auto mode = enum_from_value<core::MaskMode>(*mask_mode);
    if (!mode) return conversion(mode.error());
    metadata.mask_mode = *mode;
  }
  // Every field written into the metadata must be finite.
  if (!std::isfinite(metadata.camera_fov_deg) || !std::isfinite(metadata.motion_blur_shutter_angle)) {
    return tl::unexpected(runtime_error("layer options must be finite numbers"));
  }
  if (mask_layer == nullptr && mask_mode == nullptr) return run_props(app, *entity, std::move(metadata));

  core::MaskEffect mask;
  if (auto present = (*composition)->get_mask_effect(*entity)) mask = std::move(*present);
  if (mask_layer != nullptr) mask.source.set_base(core::MaskSource{*metadata.mask_layer});
  if (mask_mode != nullptr) mask.mode.set_base(metadata.mask_mode);
  std::vector<command::CommandPtr> commands;
  commands.push_back(std::make_unique<command::SetLayerPropsCommand>(*entity, std::move(metadata)));
  commands.push_back(std::make_unique<command::SetMaskEffectCommand>(*entity, std::move(mask)));
  auto ran = execute_command(app, std::make_unique<command::CommandGroup>("SetLayerOptions", std::move(commands)));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

MethodOutcome duplicate_layer(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  const std::optional<core::EntityId> before = app.composition().last_created_layer;
  auto ran = execute_command(app, std::make_unique<command::DuplicateLayerCommand>(*entity));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  // The copy is the layer the call recorded as created; a call that made
  // no copy leaves the record as it was.
  const std::optional<core::EntityId> created = (*composition)->last_created_layer;
  if (!created || created == before || !(*composition)->entity_manager.store.entities.contains(*created)) {
    return tl::unexpected(runtime_error("failed to duplicate layer"));
  }
  return MethodResult{register_layer(app, *created)};
}

MethodOutcome reorder_layer(session::Application& app, const Args& args) {
  const std::uint64_t id = arg_u64(args[0]);
  const std::uint64_t position = arg_u64(args[1]);
  auto entity = resolve_entity_id(app, id);
  if (!entity) return tl::unexpected(std::move(entity.error()));
  if (position == 0) return tl::unexpected(runtime_error("layer index is 1-based"));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const auto current = (*composition)->get_layer_index(*entity);
  if (!current) return tl::unexpected(runtime_error(fmt::format("Layer {} not found", id)));
  const std::size_t count = (*composition)->scene_graph.layer_order.size();
  if (position > count) {
    return tl::unexpected(runtime_error(fmt::format("layer index {} exceeds layer count {}", position, count)));
  }
  auto ran = execute_command(app, std::make_unique<command::ReorderLayerCommand>(*current, position - 1));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

MethodOutcome set_opacity(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  std::optional<core::Transform> transform = (*composition)->get_transform_raw(*entity);
  if (!transform) return MethodResult{};
  const double opacity = arg_number(args[1]);
  if (!std::isfinite(static_cast<float>(opacity))) {
    return tl::unexpected(runtime_error("opacity must be finite"));
  }
  transform->opacity = static_cast<float>(opacity);
  auto ran = execute_command(app, std::make_unique<command::SetTransformCommand>(*entity, std::move(*transform)));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

MethodOutcome set_parent(session::Application& app, const Args& args) {
  auto child = resolve_entity_id_with_label(app, arg_u64(args[0]), "Child");
  if (!child) return tl::unexpected(std::move(child.error()));
  std::optional<core::EntityId> parent;
  if (const std::uint64_t parent_id = arg_u64(args[1]); parent_id != 0) {
    auto resolved = resolve_entity_id_with_label(app, parent_id, "Parent");
    if (!resolved) return tl::unexpected(std::move(resolved.error()));
    parent = *resolved;
  }
  // The command refuses a link that would make the layer its own ancestor.
  auto ran = execute_command(app, std::make_unique<command::SetParentCommand>(*child, parent));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

MethodOutcome get_parent(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const auto parent = (*composition)->get_parent(*entity);
  if (!parent) return MethodResult{std::optional<std::uint64_t>()};
  return MethodResult{registered_handle(app, *parent)};
}

}  // namespace quorble::api::lua::methods::layer
