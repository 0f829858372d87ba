#include "command/actions/layer_content.h"

#include <algorithm>

#include "command/actions/layer.h"
#include "command/composition_result.h"
#include "core/composition/composition.h"

namespace quorble::command {

namespace {

void put_expressions(core::Composition& composition, core::EntityId layer,
                     const std::map<std::string, std::string>& expressions) {
  auto& named = composition.dependency_manager.expressions;
  if (expressions.empty()) {
    named.erase(layer);
  } else {
    named.insert_or_assign(layer, expressions);
  }
}

void apply_spec(core::Composition& composition, core::EntityId layer,
                const TextLayerSplitSpec& spec, bool new_layer) {
  if (new_layer) {
    set_new_layer_metadata(composition, layer, spec.metadata);
  } else {
    (void)composition.set_layer(layer, spec.metadata);
  }
  composition.set_component_stack(layer, spec.components);
  put_expressions(composition, layer, spec.expressions);
  (void)composition.set_parent(layer, spec.parent);
  composition.increment_local_version(layer, core::LocalVersionKind::All);
}

void finish_split_edit(core::Composition& composition) {
  composition.version_tracker.increment_global_version();
  composition.invalidate_render_graph();
  composition.clear_render_caches();
}

}  // namespace

// ---- content -------------------------------------------------------------------------------

CommandResult ReplaceContentCommand::execute(core::Composition& composition) {
  if (!before_) {
    before_ = record_layer_stack(composition, entity_id);
    previous_content = composition.get_content_raw(entity_id);
  }
  composition.set_content(entity_id, content);
  return {};
}

CommandResult ReplaceContentCommand::undo(core::Composition& composition) {
  if (before_) restore_layer_stack(composition, entity_id, *before_);
  return {};
}

bool ReplaceContentCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<ReplaceContentCommand>(later);
  return other != nullptr && other->id() == id() && other->entity_id == entity_id;
}

void ReplaceContentCommand::merge_with(CommandPtr later) {
  if (const auto* other = command_as<ReplaceContentCommand>(*later)) content = other->content;
}

// ---- settings ------------------------------------------------------------------------------

CommandResult SetLayerPropsCommand::execute(core::Composition& composition) {
  std::optional<core::LayerMetadata> before;
  if (const core::LayerMetadata* current = composition.get_layer(entity_id)) before = *current;
  if (CommandResult set = from_composition(composition.set_layer(entity_id, metadata)); !set) {
    return set;
  }
  if (!previous_metadata) previous_metadata = std::move(before);
  return {};
}

CommandResult SetLayerPropsCommand::undo(core::Composition& composition) {
  if (!previous_metadata) return {};
  return from_composition(composition.set_layer(entity_id, *previous_metadata));
}

bool SetLayerPropsCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<SetLayerPropsCommand>(later);
  return other != nullptr && other->entity_id == entity_id;
}

void SetLayerPropsCommand::merge_with(CommandPtr later) {
  if (const auto* other = command_as<SetLayerPropsCommand>(*later)) metadata = other->metadata;
}

// ---- text split ----------------------------------------------------------------------------

CommandResult SplitTextLayerCommand::execute(core::Composition& composition) {
  if (specs.empty()) return {};
  const core::Store& store = composition.entity_manager.store;
  if (!store.entities.contains(source)) return {};
  if (!source_snapshot) {
    if (store.layer_metadata(source) == nullptr || store.stack(source) == nullptr) return {};
    source_snapshot = capture_layer(composition, source);
  }
  apply_spec(composition, source, specs.front(), false);

  if (!undone_.empty()) {
    restore_layers(composition, undone_);
  } else {
    created.clear();
    for (std::size_t i = 1; i < specs.size(); ++i) {
      const core::EntityId layer = composition.create_entity(specs[i].name);
      if (layer.is_null()) continue;
      apply_spec(composition, layer, specs[i], true);
      created.push_back(layer);
    }
    auto& order = composition.scene_graph.layer_order;
    std::erase_if(order, [&](core::EntityId id) {
      return std::find(created.begin(), created.end(), id) != created.end();
    });
    const auto at = std::find(order.begin(), order.end(), source);
    std::size_t k = at == order.end() ? 1 : static_cast<std::size_t>(at - order.begin()) + 1;
    for (core::EntityId id : created) {
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(k, order.size())), id);
      ++k;
    }
  }
  std::vector<core::EntityId> all{source};
  all.insert(all.end(), created.begin(), created.end());
  publish_created_layers(composition, all);
  finish_split_edit(composition);
  return {};
}

CommandResult SplitTextLayerCommand::undo(core::Composition& composition) {
  undone_ = remove_layers(composition, created);
  if (source_snapshot && composition.entity_manager.store.entities.contains(source)) {
    const LayerSnapshot& snap = *source_snapshot;
    if (snap.metadata) (void)composition.set_layer(source, *snap.metadata);
    if (snap.components) composition.set_component_stack(source, *snap.components);
    put_expressions(composition, source, snap.expressions.value_or(std::map<std::string, std::string>{}));
    (void)composition.set_parent(source, snap.parent);
    auto& order = composition.scene_graph.layer_order;
    std::erase(order, source);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(
                                     std::min(snap.order_index.value_or(0), order.size())),
                 source);
    composition.increment_local_version(source, core::LocalVersionKind::All);
  }
  composition.created_layers.clear();
  composition.last_created_layer.reset();
  finish_split_edit(composition);
  return {};
}

// ---- text to path --------------------------------------------------------------------------

CommandResult ConvertTextToPathCommand::execute(core::Composition& composition) {
  if (!previous_content) {
    std::optional<core::Content> current = composition.get_content_raw(entity_id);
    if (!current || current->kind() != core::ContentKind::Text) return {};
    previous_content = std::move(current);
  }
  composition.set_content(entity_id, content);
  composition.increment_local_version(entity_id, core::LocalVersionKind::All);
  return {};
}

CommandResult ConvertTextToPathCommand::undo(core::Composition& composition) {
  if (!previous_content) return {};
  composition.set_content(entity_id, *previous_content);
  composition.increment_local_version(entity_id, core::LocalVersionKind::All);
  return {};
}

}  // namespace quorble::command
