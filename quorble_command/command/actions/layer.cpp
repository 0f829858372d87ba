#include "command/actions/layer.h"

#include <algorithm>
#include <cmath>

#include "core/base/text.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "core/composition/entity_manager.h"
#include "core/types/path.h"

namespace quorble::command {

namespace {

std::optional<std::size_t> order_index_of(const core::Composition& composition,
                                          core::EntityId layer) {
  const auto& order = composition.scene_graph.layer_order;
  const auto it = std::find(order.begin(), order.end(), layer);
  if (it == order.end()) return std::nullopt;
  return static_cast<std::size_t>(it - order.begin());
}

core::Content content_for_shape(const core::ShapeType& shape) {
  return std::visit(
      [](const auto& kind) -> core::Content {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, core::ShapeType::Rect>) {
          return core::Content(core::ShapeContent{});
        } else if constexpr (std::is_same_v<K, core::ShapeType::Circle>) {
          return core::Content(core::ShapeContent::new_circle());
        } else if constexpr (std::is_same_v<K, core::ShapeType::Star>) {
          return core::Content(core::ShapeContent::new_star(kind.points, kind.inner_radius));
        } else if constexpr (std::is_same_v<K, core::ShapeType::Polygon>) {
          return core::Content(core::ShapeContent::new_polygon(kind.points));
        } else {
          core::PathContent path;
          path.paths.set_base(core::PathStack::from_path(kind.path));
          return core::Content(std::move(path));
        }
      },
      shape.kind);
}

void finish_structure_edit(core::Composition& composition) {
  bump_structure_version(composition);
  composition.invalidate_render_graph();
  composition.clear_render_caches();
}

}  // namespace

void publish_created_layers(core::Composition& composition,
                            const std::vector<core::EntityId>& created) {
  composition.created_layers = created;
  composition.last_created_layer =
      created.empty() ? std::nullopt : std::optional<core::EntityId>(created.back());
}

void undo_created_layers(core::Composition& composition, const std::vector<core::EntityId>& created,
                         std::vector<LayerSnapshot>& undone) {
  undone = remove_layers(composition, created);
  composition.created_layers.clear();
  composition.last_created_layer.reset();
  finish_structure_edit(composition);
}

void redo_created_layers(core::Composition& composition, const std::vector<core::EntityId>& created,
                         std::vector<LayerSnapshot>& undone) {
  restore_layers(composition, undone);
  publish_created_layers(composition, created);
  finish_structure_edit(composition);
}

// ---- create ------------------------------------------------------------------------------

CommandResult CreateLayerCommand::execute(core::Composition& composition) {
  if (!undone_.empty()) {
    restore_layers(composition, undone_);
    composition.last_created_layer = entity_id;
    return {};
  }
  if (!core::is_valid_utf8(name)) return command_error("Layer name is not valid UTF-8");
  const core::EntityId layer = composition.create_entity(name);
  if (layer.is_null()) return command_error("Layer could not be created");
  entity_id = layer;
  name = composition.entity_manager.store.entities.get(layer)->name;

  core::LayerMetadata metadata = *composition.get_layer(layer);
  metadata.name = name;
  if (duration) metadata.duration = *duration;
  set_new_layer_metadata(composition, layer, std::move(metadata));
  composition.set_transform(layer, core::Transform{});

  if (content) {
    composition.set_content(layer, *content);
  } else if (shape) {
    composition.set_content(layer, content_for_shape(*shape));
  }
  return {};
}

CommandResult CreateLayerCommand::undo(core::Composition& composition) {
  if (entity_id) undone_ = remove_layers(composition, {*entity_id});
  return {};
}

// ---- delete ------------------------------------------------------------------------------

CommandResult DeleteLayerCommand::execute(core::Composition& composition) {
  removed = remove_layer(composition, entity_id);
  bump_structure_version(composition);
  return {};
}

CommandResult DeleteLayerCommand::undo(core::Composition& composition) {
  if (removed) {
    if (!restore_layer(composition, *removed)) return command_error("Layer could not be restored");
    removed.reset();
  }
  bump_structure_version(composition);
  return {};
}

// ---- duplicate ---------------------------------------------------------------------------

CommandResult DuplicateLayersCommand::execute(core::Composition& composition) {
  if (!undone_.empty()) {
    redo_created_layers(composition, created, undone_);
    return {};
  }
  created.clear();
  core::Store& store = composition.entity_manager.store;
  for (DuplicateLayerEntry& entry : entries) {
    if (!entry.snapshot) {
      const core::Entity* source = store.entities.get(entry.source);
      if (source == nullptr) continue;
      DuplicateLayerSnapshot snap;
      snap.name = source->name + " (Copy)";
      const core::LayerMetadata* metadata = store.layer_metadata(entry.source);
      snap.metadata = metadata != nullptr ? *metadata : core::new_layer_metadata();
      snap.metadata.name = snap.name;
      if (const core::ComponentStack* stack = store.stack(entry.source)) snap.components = *stack;
      const auto& expressions = composition.dependency_manager.expressions;
      if (const auto it = expressions.find(entry.source); it != expressions.end()) {
        snap.expressions = it->second;
      }
      snap.parent = composition.get_parent(entry.source);
      entry.snapshot = std::move(snap);
    }
    const DuplicateLayerSnapshot& snap = *entry.snapshot;
    const std::optional<std::size_t> at = order_index_of(composition, entry.source);
    const core::EntityId layer = composition.create_entity(snap.name);
    if (layer.is_null()) continue;
    if (at) move_new_layer_to(composition, *at);
    // The copy keeps the unique name the composition gave it: expressions
    // find layers by name, so a second copy must not share the first's.
    core::LayerMetadata metadata = snap.metadata;
    metadata.name = store.entities.get(layer)->name;
    set_new_layer_metadata(composition, layer, std::move(metadata));
    if (snap.components) store.components.insert_or_assign(layer, *snap.components);
    for (const auto& [property, text] : snap.expressions) {
      composition.set_expression(layer, property, text);
    }
    if (snap.parent) (void)composition.set_parent(layer, snap.parent);
    composition.increment_local_version(layer, core::LocalVersionKind::All);
    entry.created = layer;
    created.push_back(layer);
  }
  publish_created_layers(composition, created);
  finish_structure_edit(composition);
  return {};
}

CommandResult DuplicateLayersCommand::undo(core::Composition& composition) {
  undo_created_layers(composition, created, undone_);
  return {};
}

// ---- paste -------------------------------------------------------------------------------

CommandResult PasteLayersCommand::execute(core::Composition& composition) {
  if (!undone_.empty()) {
    redo_created_layers(composition, created, undone_);
    return {};
  }
  created.clear();
  const double offset = paste_time - source_time;
  std::optional<core::EntityId> current_anchor = anchor;
  const auto paste_one = [&](const LayerClipboardData& entry) {
    std::optional<std::size_t> at;
    if (current_anchor) at = order_index_of(composition, *current_anchor);
    const std::string name = entry.name + " (Copy)";
    const core::EntityId layer = composition.create_entity(name);
    if (layer.is_null()) return;
    if (at) move_new_layer_to(composition, *at);

    core::LayerMetadata metadata = core::new_layer_metadata();
    if (entry.metadata) {
      metadata = *entry.metadata;
      metadata.start_time += offset;
    } else {
      metadata.start_time = offset;
    }
    metadata.name = composition.entity_manager.store.entities.get(layer)->name;

    if (!entry.components) {
      set_new_layer_metadata(composition, layer, std::move(metadata));
      if (entry.transform) {
        composition.set_transform_effect(layer, *entry.transform);
        composition.increment_local_version(layer, core::LocalVersionKind::Transform);
      }
      if (entry.content) composition.set_content(layer, *entry.content);
      for (const core::Effect& effect : entry.effects) composition.add_effect(layer, effect);
    } else {
      composition.entity_manager.store.components.insert_or_assign(layer, *entry.components);
      composition.increment_local_version(layer, core::LocalVersionKind::All);
      set_new_layer_metadata(composition, layer, std::move(metadata));
    }
    for (const auto& [property, text] : entry.expressions) {
      composition.set_expression(layer, property, text);
    }
    if (std::abs(offset) > 1e-9) composition.shift_all_keyframes(layer, offset);
    created.push_back(layer);
    current_anchor = layer;
  };
  if (forward_order) {
    for (const LayerClipboardData& entry : entries) paste_one(entry);
  } else {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) paste_one(*it);
    std::reverse(created.begin(), created.end());
  }
  publish_created_layers(composition, created);
  finish_structure_edit(composition);
  return {};
}

CommandResult PasteLayersCommand::undo(core::Composition& composition) {
  undo_created_layers(composition, created, undone_);
  return {};
}

}  // namespace quorble::command
