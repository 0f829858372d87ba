#include <algorithm>
#include <array>
#include <utility>

#include "command/actions/layer.h"
#include "command/actions/layer_content.h"
#include "command/actions/property.h"
#include "command/history.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/controllers/timeline_controller/timeline_controller.h"

namespace quorble::ui::controllers {

namespace {

// Executes a CreateLayerCommand and returns the layer it reports. The
// composition's record of its last created layer is not read: a failed
// create would leave an older layer there and that layer would be retimed
// and selected in the new one's place.
std::optional<core::EntityId> timeline_execute_create(core::Composition& composition,
                                                      command::CommandHistory& history,
                                                      std::unique_ptr<command::CreateLayerCommand> create) {
  // The history owns the command after a successful execute (as the newest
  // undo entry, or inside an open batch), so the pointer stays valid.
  const command::CreateLayerCommand* raw = create.get();
  if (!history.execute(std::move(create), composition)) return std::nullopt;
  if (!history.batch_open() && !history.undo_entries().empty()) {
    const command::Command& newest = *history.undo_entries().back();
    const auto* wrapper = command::command_as<command::ContextualCommand>(newest);
    const command::Command* inner = wrapper != nullptr ? wrapper->command.get() : &newest;
    if (const auto* created = command::command_as<command::CreateLayerCommand>(*inner)) return created->entity_id;
  }
  return raw->entity_id;
}

void timeline_select_created(editor_state::EditorState& state, core::EntityId layer) {
  state.selection.primary = layer;
  state.selection.layers.clear();
  state.selection.layers.push_back(layer);
}

void timeline_mark_structure_changed(editor_state::EditorState& state) {
  state.repaint_requested = true;
  state.frame.layer_structure_changed = true;
}

}  // namespace

void TimelineController::delete_layer(core::Composition& composition, command::CommandHistory& history,
                                      editor_state::EditorState& state, core::EntityId layer) {
  if (composition.get_layer(layer) != nullptr) {
    (void)history.execute(std::make_unique<command::DeleteLayerCommand>(layer), composition);
  }
  state.selection.primary.reset();
  auto& selected = state.selection.layers;
  selected.erase(std::remove(selected.begin(), selected.end(), layer), selected.end());
  state.repaint_requested = true;
}

void TimelineController::pre_compose_selected(editor_state::EditorState& state, std::string name) {
  std::set<core::EntityId> layers(state.selection.layers.begin(), state.selection.layers.end());
  if (layers.empty()) return;
  state.intents.emplace_back(editor_state::editor_intent::PrecomposeLayers{std::move(name), std::move(layers)});
  state.repaint_requested = true;
}

void TimelineController::add_layer(core::Composition& composition, command::CommandHistory& history,
                                   editor_state::EditorState& state, std::string_view shape_name) {
  std::optional<core::ShapeContent> shape;
  if (shape_name == "Rectangle") {
    shape = core::ShapeContent{};
  } else if (shape_name == "Circle") {
    shape = core::ShapeContent::new_circle();
  } else if (shape_name == "Star") {
    shape = core::ShapeContent::new_star(5, 0.5f);
  } else if (shape_name == "Polygon") {
    shape = core::ShapeContent::new_polygon(5);
  }
  if (!shape) return;
  add_layer_with_content(composition, history, state, std::string(shape_name), core::Content(std::move(*shape)));
}

void TimelineController::add_layer_with_content(core::Composition& composition, command::CommandHistory& history,
                                                editor_state::EditorState& state, std::string name,
                                                core::Content content) {
  auto create = std::make_unique<command::CreateLayerCommand>(std::move(name));
  create->content = std::move(content);
  const std::optional<core::EntityId> layer = timeline_execute_create(composition, history, std::move(create));
  if (layer) {
    if (const core::LayerMetadata* meta = composition.get_layer(*layer)) {
      core::LayerMetadata moved = *meta;
      moved.start_time = state.current_time;
      (void)history.execute(std::make_unique<command::SetLayerPropsCommand>(*layer, std::move(moved)), composition);
    }
    timeline_select_created(state, *layer);
  }
  timeline_mark_structure_changed(state);
}

void TimelineController::add_camera_layer(core::Composition& composition, command::CommandHistory& history,
                                          editor_state::EditorState& state) {
  auto create = std::make_unique<command::CreateLayerCommand>("Camera");
  create->content = core::Content::create_default(core::ContentKind::Null);
  const std::optional<core::EntityId> layer = timeline_execute_create(composition, history, std::move(create));
  if (!layer) {
    timeline_mark_structure_changed(state);
    return;
  }
  const core::CompositionConfig& config = composition.config;
  if (const core::LayerMetadata* meta = composition.get_layer(*layer)) {
    core::LayerMetadata camera = *meta;
    camera.start_time = state.current_time;
    camera.is_3d_layer = true;
    camera.is_camera_layer = true;
    camera.camera_fov_deg = config.camera_fov_deg;
    (void)history.execute(std::make_unique<command::SetLayerPropsCommand>(*layer, std::move(camera)), composition);
  }
  const std::array<std::pair<const char*, float>, 6> placement = {{
      {"LayerTransform.position_x", config.camera_position[0]},
      {"LayerTransform.position_y", config.camera_position[1]},
      {"LayerTransform.position_z", config.camera_position[2]},
      {"LayerTransform.rotation_x", config.camera_rotation_deg[0]},
      {"LayerTransform.rotation_y", config.camera_rotation_deg[1]},
      {"LayerTransform.rotation_z", config.camera_rotation_deg[2]},
  }};
  for (const auto& [path, value] : placement) {
    (void)history.execute(std::make_unique<command::SetPropertyCommand>(*layer, path, core::float_value(value)),
                          composition);
  }
  timeline_select_created(state, *layer);
  timeline_mark_structure_changed(state);
}

}  // namespace quorble::ui::controllers
