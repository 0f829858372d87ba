// Whole-layer operations of a composition: creation under unique names,
// removal with everything that refers to the layer, listing, order,
// parenting and metadata.

#include <algorithm>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "core/base/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/composition.h"

namespace quorble::core {

std::string Composition::generate_unique_layer_name(std::string_view base,
                                                    std::optional<EntityId> ignore) const {
  const auto clashes = [&](std::string_view candidate) {
    bool found = false;
    entity_manager.store.entities.for_each([&](EntityId id, const Entity& entity) {
      if (!found && id != ignore && entity.name == candidate) found = true;
    });
    return found;
  };
  std::string candidate(base);
  for (std::uint32_t n = 1; clashes(candidate); ++n) {
    candidate.assign(base);
    candidate += ' ';
    candidate += std::to_string(n);
  }
  return candidate;
}

EntityId Composition::create_entity(std::string name) {
  std::string unique = generate_unique_layer_name(name);
  const EntityId id = entity_manager.create_entity(std::move(unique), scene_graph.layer_order);
  if (id.is_null()) return id;
  if (LayerMetadata* metadata = entity_manager.store.layer_metadata(id)) {
    metadata->duration = config.duration;
  }
  last_created_layer = id;
  invalidate_render_graph();
  return id;
}

void Composition::bump_transform_of(EntityId layer) {
  evaluator.render_hashes.clear();
  version_tracker.increment_local_version(layer, LocalVersionKind::Transform);
  evaluator.aabbs.clear();
  invalidate_render_graph();
}

bool Composition::remove_entity(EntityId layer) {
  std::vector<EntityId> children;
  for (const auto& [child, parent] : scene_graph.parents) {
    if (parent == layer) children.push_back(child);
  }
  // The map's order is not stable across runs; bump children in key order.
  std::sort(children.begin(), children.end());
  if (!entity_manager.store.remove_entity(layer)) return false;
  scene_graph.remove_entity(layer);
  for (EntityId child : children) bump_transform_of(child);
  version_tracker.remove_entity(layer);
  dependency_manager.remove_entity(layer);
  invalidate_render_graph();
  return true;
}

std::vector<EntityId> Composition::all_entities() const {
  std::vector<EntityId> result = scene_graph.layer_order;
  if (result.empty()) {
    entity_manager.store.entities.for_each([&](EntityId id, const Entity&) { result.push_back(id); });
    return result;
  }
  const std::unordered_set<EntityId> ordered(result.begin(), result.end());
  entity_manager.store.entities.for_each([&](EntityId id, const Entity&) {
    if (!ordered.contains(id)) result.push_back(id);
  });
  return result;
}

std::size_t Composition::entity_count() const { return all_entities().size(); }

std::optional<EntityId> Composition::get_parent(EntityId layer) const {
  return scene_graph.parent_of(layer);
}

tl::expected<void, CompositionError> Composition::set_parent(EntityId layer,
                                                             std::optional<EntityId> parent) {
  if (parent && scene_graph.would_create_cycle(layer, *parent)) {
    return tl::unexpected(CompositionError{"Parenting would create a cycle"});
  }
  scene_graph.parents.insert_or_assign(layer, parent);
  bump_transform_of(layer);
  return {};
}

tl::expected<void, CompositionError> Composition::reorder_layer(std::size_t from, std::size_t to) {
  std::vector<EntityId>& order = scene_graph.layer_order;
  if (from >= order.size()) return tl::unexpected(CompositionError{"Layer index out of bounds"});
  const EntityId moved = order[from];
  order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
  const std::size_t at = std::min(to, order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), moved);
  invalidate_render_graph();
  return {};
}

const LayerLookupIndex& Composition::layer_lookup_index() const {
  LayerLookupIndex& index = evaluator.layer_lookup_index;
  const std::uint64_t now = version_tracker.global_version();
  if (index.built_at == now) return index;
  index.clear();
  const auto& order = scene_graph.layer_order;
  for (std::size_t i = 0; i < order.size(); ++i) {
    index.order_index.emplace(order[i], i);  // first occurrence wins
    if (const Entity* entity = entity_manager.store.entities.get(order[i])) {
      index.ordered_by_name[entity->name].push_back(order[i]);
    }
  }
  entity_manager.store.entities.for_each([&](EntityId id, const Entity& entity) {
    StoreNameEntry& entry = index.first_entity_by_name.try_emplace(entity.name, StoreNameEntry{id, 0}).first->second;
    ++entry.count;
  });
  index.built_at = now;
  return index;
}

std::optional<std::size_t> Composition::get_layer_index(EntityId layer) const {
  const LayerLookupIndex& index = layer_lookup_index();
  const auto it = index.order_index.find(layer);
  if (it == index.order_index.end()) return std::nullopt;
  return it->second;
}

const LayerMetadata* Composition::get_layer(EntityId layer) const {
  return entity_manager.store.layer_metadata(layer);
}

tl::expected<void, CompositionError> Composition::set_layer(EntityId layer,
                                                            LayerMetadata metadata) {
  if (!is_valid_utf8(metadata.name) || (metadata.mask_layer && !is_valid_utf8(*metadata.mask_layer))) {
    return tl::unexpected(CompositionError{"Layer name is not valid UTF-8"});
  }
  // Expressions and masks refer to the entity's name, so that is the name a
  // rename starts from (the old metadata may predate this rule and differ).
  const Entity* entity = entity_manager.store.entities.get(layer);
  const LayerMetadata* old = get_layer(layer);
  const std::string* current = entity != nullptr ? &entity->name : old != nullptr ? &old->name : nullptr;
  if (current != nullptr && *current != metadata.name) {
    const std::string from = *current;
    if (auto renamed = rename_layer(layer, from, metadata.name); !renamed) return renamed;
  }
  entity_manager.store.metadata.insert_or_assign(layer, std::move(metadata));
  evaluator.active_layer_timeline.reset();
  evaluator.layer_name_lookups.clear();
  evaluator.render_hashes.clear();
  version_tracker.increment_local_version(layer, LocalVersionKind::Layer);
  evaluator.aabbs.clear();
  invalidate_render_graph();
  return {};
}

namespace {

std::string layer_reference(std::string_view name, char quote) {
  std::string out = "Layer(";
  out += quote;
  out += name;
  out += quote;
  out += ')';
  return out;
}

// Replaces every occurrence of `from` in `text`; true when one was found.
bool replace_all(std::string& text, std::string_view from, std::string_view to) {
  bool changed = false;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
    changed = true;
  }
  return changed;
}

}  // namespace

tl::expected<void, CompositionError> Composition::rename_layer(EntityId layer,
                                                              const std::string& from,
                                                              const std::string& to) {
  // The language reads a name between matching quotes without escapes:
  // double quotes, or single ones for a name holding a double quote.
  const bool to_has_double = to.find('"') != std::string::npos;
  const bool to_has_single = to.find('\'') != std::string::npos;
  const std::string to_ref = layer_reference(to, to_has_double ? '\'' : '"');
  const std::string from_double = layer_reference(from, '"');
  const std::string from_single = layer_reference(from, '\'');

  struct Rewrite {
    EntityId layer;
    std::string name;
    std::string text;
  };
  std::vector<Rewrite> rewrites;
  entity_manager.store.entities.for_each([&](EntityId id, const Entity&) {
    for (auto& [name, text] : collect_all_expressions(id)) {
      std::string rewritten = text;
      const bool a = replace_all(rewritten, from_double, to_ref);
      const bool b = replace_all(rewritten, from_single, to_ref);
      if (a || b) rewrites.push_back({id, name, std::move(rewritten)});
    }
  });
  if (!rewrites.empty() && to_has_double && to_has_single) {
    return tl::unexpected(CompositionError{
        "Layer name cannot contain both quote characters while expressions refer to the layer"});
  }

  if (Entity* entity = entity_manager.store.entities.get_mut(layer)) entity->name = to;
  for (const Rewrite& r : rewrites) set_expression(r.layer, r.name, r.text);
  for (auto& [id, metadata] : entity_manager.store.metadata) {
    if (metadata.mask_layer == from) metadata.mask_layer = to;
  }
  for (auto& [id, stack] : entity_manager.store.components) {
    bool changed = false;
    for (LayerComponent& c : stack) {
      Effect* effect = c.effect();
      MaskEffect* mask = effect != nullptr ? effect->get_if<MaskEffect>() : nullptr;
      if (mask == nullptr || mask->source.base().layer != from) continue;
      mask->source.set_base(MaskSource{to});
      changed = true;
    }
    if (changed) {
      evaluator.render_hashes.clear();
      version_tracker.increment_local_version(id, LocalVersionKind::Effect);
      evaluator.aabbs.clear();
      invalidate_render_graph();
    }
  }
  return {};
}

void Composition::set_persistent_id(EntityId layer, std::string persistent_id) {
  entity_manager.store.entities.set_persistent_id(layer, std::move(persistent_id));
}

}  // namespace quorble::core
