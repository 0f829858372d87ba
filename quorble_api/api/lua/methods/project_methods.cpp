#include "api/lua/methods/project_methods.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/composition/composition.h"

namespace quorble::api::lua {

namespace {

std::uint32_t composition_id(const Arg& arg) { return static_cast<std::uint32_t>(arg_u64(arg)); }

nlohmann::json number_triple(const std::array<float, 3>& values) {
  nlohmann::json items = nlohmann::json::array();
  for (const float v : values) items.push_back(static_cast<double>(v));
  return items;
}

}  // namespace

nlohmann::json composition_config_value(const core::CompositionConfig& config) {
  nlohmann::json fields = nlohmann::json::object();
  const auto integer = [](std::uint32_t v) { return nlohmann::json(static_cast<std::int64_t>(v)); };
  fields.emplace("width", integer(config.width));
  fields.emplace("height", integer(config.height));
  fields.emplace("fps", integer(config.frame_rate));
  fields.emplace("duration", nlohmann::json(config.duration));
  fields.emplace("msaa_enabled", nlohmann::json(config.msaa_enabled));
  fields.emplace("msaa_samples", integer(config.msaa_sample_count));
  fields.emplace("motion_blur_enabled", nlohmann::json(config.motion_blur_enabled));
  fields.emplace("motion_blur_samples", integer(config.motion_blur_samples));
  fields.emplace("motion_blur_shutter_angle", nlohmann::json(static_cast<double>(config.motion_blur_shutter_angle)));
  fields.emplace("camera_position", number_triple(config.camera_position));
  fields.emplace("camera_rotation", number_triple(config.camera_rotation_deg));
  fields.emplace("camera_fov", nlohmann::json(static_cast<double>(config.camera_fov_deg)));
  return fields;
}

MethodOutcome get_composition_config(session::Application& app, const Args& args) {
  const std::uint32_t id = composition_id(args[0]);
  const auto it = app.session.project.compositions.find(id);
  if (it == app.session.project.compositions.end()) {
    return tl::unexpected(runtime_error(fmt::format("composition {} not found", id)));
  }
  return MethodResult{composition_config_value(it->second.config)};
}

MethodOutcome set_composition_name(session::Application& app, const Args& args) {
  const std::string& name = arg_text(args[1]);
  // Trimmed only to test it: the name is stored as given.
  if (core::trim_white_space(name).empty()) {
    return tl::unexpected(runtime_error("composition name must not be empty"));
  }
  auto renamed = execute_project_mutation(app, session::mutation::RenameComposition{composition_id(args[0]), name});
  if (!renamed) return tl::unexpected(std::move(renamed.error()));
  return MethodResult{};
}

MethodOutcome duplicate_composition(session::Application& app, const Args& args) {
  auto summary = execute_project_mutation(app, session::mutation::DuplicateComposition{composition_id(args[0])});
  if (!summary) return tl::unexpected(std::move(summary.error()));
  if (!summary->created_composition) return tl::unexpected(runtime_error("composition was not duplicated"));
  return MethodResult{std::uint64_t{*summary->created_composition}};
}

MethodOutcome remove_composition(session::Application& app, const Args& args) {
  auto summary = execute_project_mutation(app, session::mutation::DeleteComposition{composition_id(args[0])});
  if (!summary) return tl::unexpected(std::move(summary.error()));
  return MethodResult{};
}

MethodOutcome precompose_layers(session::Application& app, const Args& args) {
  const std::uint32_t id = composition_id(args[0]);
  // The composition stays active whatever happens next.
  if (auto selected = app.select_composition(id); !selected) {
    return tl::unexpected(runtime_error(selected.error().text()));
  }
  std::vector<core::EntityId> layers;
  for (const std::uint64_t handle : std::get<std::vector<std::uint64_t>>(args[1])) {
    auto layer = resolve_entity_id(app, handle);
    if (!layer) return tl::unexpected(std::move(layer.error()));
    layers.push_back(*layer);
  }
  auto summary = execute_project_mutation(
      app, session::mutation::PrecomposeLayers{id, std::move(layers), arg_text(args[2])});
  if (!summary) return tl::unexpected(std::move(summary.error()));
  if (!summary->selected_layer) return tl::unexpected(runtime_error("precomposition layer was not created"));
  return MethodResult{app.register_entity_id(summary->selected_layer->index(), summary->selected_layer->version())};
}

}  // namespace quorble::api::lua
