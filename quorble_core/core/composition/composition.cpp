#include "core/composition/composition.h"

#include "core/project/asset_registry.h"

#include <limits>

namespace quorble::core {

PropertyAddress CompositionQueries::require_property_address(EntityId layer,
                                                             std::string_view text) const {
  const std::uint32_t id = composition_id();
  return quorble::core::require_property_address(
      layer, text, id == 0 ? std::nullopt : std::optional<std::uint32_t>(id));
}

Composition::Composition() : asset_manager(std::make_shared<ProjectAssetManager>()) {}

bool is_transform_property_name(std::string_view name) noexcept {
  for (std::string_view prefix :
       {"LayerTransform.", "Transform(effect).", "Transform.", "TransformEffect."}) {
    if (name.starts_with(prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  for (std::string_view field :
       {"opacity", "scale", "position", "rotation", "lock_scale", "anchor_point"}) {
    if (name == field) return true;
  }
  return false;
}

void Composition::clear_render_caches() {
  layer_hash_cache.clear();
  evaluator.render_hashes.clear();
  evaluator.layer_name_lookups.clear();
  evaluator.active_layer_timeline.reset();
  evaluator.property_locations.clear();
  evaluator.property_cache_versions.clear();
  evaluator.layer_lookup_index.clear();
  render_graph_cache.reset();
}

void Composition::invalidate_render_graph() {
  if (structure_version < std::numeric_limits<std::uint64_t>::max()) ++structure_version;
  render_graph_cache.reset();
  evaluator.render_hashes.clear();
  evaluator.layer_name_lookups.clear();
  evaluator.active_layer_timeline.reset();
  evaluator.property_locations.clear();
  evaluator.property_cache_versions.clear();
  evaluator.layer_lookup_index.clear();
}

}  // namespace quorble::core
