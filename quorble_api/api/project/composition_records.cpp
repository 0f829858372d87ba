#include "api/project/composition_records.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "api/migration/legacy_properties.h"
#include "core/components/content/content.h"
#include "core/components/content/path.h"
#include "core/components/layer_component_json.h"
#include "core/composition/composition.h"

namespace quorble::api::project {
namespace {

using Kind = ProjectLoadErrorKind;

// The layer record of an entity that has none.
core::LayerMetadata default_layer_record() {
  core::LayerMetadata m;
  m.duration = 5.0;
  m.motion_blur_samples = 8;
  m.motion_blur_shutter_angle = 180.0f;
  return m;
}

// A range is kept only when it still spans time after both ends are clamped
// into [0, duration]; a duration that is not finite admits none.
std::optional<std::pair<double, double>> clamped_range(std::optional<std::pair<double, double>> range,
                                                       double duration) {
  if (!range || !std::isfinite(range->first) || !std::isfinite(range->second)) return std::nullopt;
  const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
  const double start = std::clamp(range->first, 0.0, d);
  const double end = std::clamp(range->second, 0.0, d);
  if (!(start < end)) return std::nullopt;
  return std::pair{start, end};
}

bool is_blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

}  // namespace

tl::expected<CompositionData, std::string> composition_data(const core::Composition& composition,
                                                            bool live_components) {
  CompositionData data;
  data.id = composition.id;
  data.name = composition.name;
  data.config = composition.config;
  data.in_out_range = composition.in_out_range;
  data.loop_enabled = composition.loop_enabled;

  const core::Store& store = composition.entity_manager.store;
  const std::vector<core::EntityId> entities = composition.all_entities();
  data.entities.reserve(entities.size());
  data.parent_relationships.reserve(entities.size());
  std::unordered_map<core::EntityId, const std::string*> ids;
  ids.reserve(entities.size());
  for (core::EntityId entity : entities) {
    const core::Entity* record = store.entities.get(entity);
    if (record == nullptr) return tl::unexpected(std::string("entity missing persistent_id"));
    const core::ComponentStack* stack = store.stack(entity);
    if (stack == nullptr) return tl::unexpected(std::string("entity has no component stack"));
    const core::LayerMetadata* layer = store.layer_metadata(entity);
    EntityData entry{record->persistent_id, record->name, layer != nullptr ? *layer : default_layer_record()};
    if (live_components) {
      entry.live_components = stack;
    } else {
      auto components = core::write_component_stack_json(*stack);
      if (!components) return tl::unexpected(components.error().text());
      entry.components = std::move(*components);
    }
    data.entities.push_back(std::move(entry));
    ids.emplace(entity, &record->persistent_id);
  }
  for (core::EntityId entity : entities) {
    std::optional<std::string> parent;
    if (const auto p = composition.get_parent(entity)) {
      if (const auto it = ids.find(*p); it != ids.end()) parent = *it->second;
    }
    data.parent_relationships.emplace_back(*ids.at(entity), std::move(parent));
  }
  std::stable_sort(data.entities.begin(), data.entities.end(),
            [](const EntityData& a, const EntityData& b) { return a.id < b.id; });
  std::stable_sort(data.parent_relationships.begin(), data.parent_relationships.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (core::EntityId entity : composition.scene_graph.layer_order) {
    if (const auto it = ids.find(entity); it != ids.end()) data.layer_order.push_back(*it->second);
  }
  return data;
}

tl::expected<std::string, std::string> serialize_composition_content(const core::Composition& composition) {
  auto data = composition_data(composition, true);
  if (!data) return tl::unexpected(std::move(data.error()));
  return write_composition_data(*data);
}

tl::expected<core::Composition, ProjectLoadError> composition_from_data(CompositionData data,
                                                                         std::size_t index,
                                                                         const std::filesystem::path& path) {
  const auto at = [&](std::string_view rest, std::size_t i) {
    return fmt::format("$.compositions[{}].{}[{}]", index, rest, i);
  };
  core::Composition composition;
  composition.id = data.id;
  composition.name = std::move(data.name);
  composition.config = data.config;
  composition.in_out_range = clamped_range(data.in_out_range, data.config.duration);
  composition.loop_enabled = data.loop_enabled;

  core::Store& store = composition.entity_manager.store;
  std::unordered_map<std::string, core::EntityId> by_id;
  by_id.reserve(data.entities.size());
  for (std::size_t ei = 0; ei < data.entities.size(); ++ei) {
    EntityData& entity = data.entities[ei];
    if (is_blank(entity.id) || by_id.contains(entity.id)) {
      return tl::unexpected(ProjectLoadError::make(Kind::Reference, path,
                                                   "entity persistent ID is empty or duplicated",
                                                   at("entities", ei) + ".id", entity.id));
    }
    // The entity keeps the name it was saved with. Going through a rename
    // would rewrite other layers' expressions and mask references, which
    // were saved already naming the stored layers. Its layer record bears
    // the same name: documents saved while new layers' records still held a
    // placeholder name differ here, and the entity's name is the one the
    // rest of the document refers to.
    const core::EntityId id = store.insert_entity(core::Entity{entity.name, entity.id});
    if (id.is_null()) {
      return tl::unexpected(ProjectLoadError::make(Kind::Reference, path, "too many layers",
                                                   at("entities", ei) + ".id", entity.id));
    }
    entity.layer.name = entity.name;
    store.metadata.insert_or_assign(id, std::move(entity.layer));

    migration::migrate_layer_components(entity.components);
    auto stack = core::read_component_stack_json(entity.components);
    if (!stack) {
      return tl::unexpected(ProjectLoadError::make(Kind::Schema, path, stack.error().message,
                                                   at("entities", ei) + ".components", entity.id));
    }
    for (core::LayerComponent& component : *stack) {
      if (core::Content* content = component.content()) {
        if (core::PathContent* path_content = content->get_if<core::PathContent>()) {
          path_content->materialize_static_path_data();
        }
      }
    }
    store.components.insert_or_assign(id, std::move(*stack));
    composition.increment_local_version(id, core::LocalVersionKind::Layer);
    by_id.emplace(std::move(entity.id), id);
  }

  for (std::size_t pi = 0; pi < data.parent_relationships.size(); ++pi) {
    const auto& [child, parent] = data.parent_relationships[pi];
    const auto c = by_id.find(child);
    if (c == by_id.end()) {
      return tl::unexpected(ProjectLoadError::make(Kind::Reference, path,
                                                   "parent relationship references a missing child",
                                                   at("parent_relationships", pi) + "[0]", child));
    }
    std::optional<core::EntityId> parent_id;
    if (parent) {
      const auto p = by_id.find(*parent);
      if (p == by_id.end()) {
        return tl::unexpected(ProjectLoadError::make(Kind::Reference, path,
                                                     "parent relationship references a missing parent",
                                                     at("parent_relationships", pi) + "[1]", *parent));
      }
      parent_id = p->second;
    }
    // A refused link (a cycle) leaves the layer unparented, as in the editor.
    (void)composition.set_parent(c->second, parent_id);
  }

  std::vector<core::EntityId> order;
  order.reserve(data.layer_order.size());
  std::unordered_set<core::EntityId> placed;
  for (std::size_t li = 0; li < data.layer_order.size(); ++li) {
    const std::string& text = data.layer_order[li];
    const auto it = by_id.find(text);
    if (it == by_id.end()) {
      return tl::unexpected(ProjectLoadError::make(Kind::Reference, path, "layer order references a missing entity",
                                                   at("layer_order", li), text));
    }
    if (!placed.insert(it->second).second) {
      return tl::unexpected(ProjectLoadError::make(Kind::Reference, path, "layer order contains a duplicate entity",
                                                   at("layer_order", li), text));
    }
    order.push_back(it->second);
  }
  composition.scene_graph.layer_order = std::move(order);

  composition.normalize_precomposition_time_offsets();
  composition.evaluator.clear_cache();
  composition.invalidate_render_graph();
  return composition;
}

}  // namespace quorble::api::project
