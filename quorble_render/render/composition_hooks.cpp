#include "render/composition_hooks.h"

#include "core/composition/composition.h"
#include "core/evaluation/layer_bounds.h"

namespace quorble::render {

CompositionHooks::CompositionHooks(const core::Composition& composition, double time)
    : composition_(composition), context_(composition, time) {}

Bounds CompositionHooks::layer_local_bounds(core::EntityId layer, double time) const {
  return core::layer_local_aabb_at(context_, layer, time);
}

Mat4 CompositionHooks::global_transform_at(core::EntityId layer, double time) const {
  return composition_.compute_global_matrix_at(layer, time);
}

std::optional<std::array<std::uint32_t, 2>> CompositionHooks::composition_size() const {
  return std::array<std::uint32_t, 2>{composition_.config.width, composition_.config.height};
}

const core::ProjectAssetManager* CompositionHooks::asset_registry() const {
  return composition_.asset_manager.get();
}

double CompositionHooks::layer_start_time(core::EntityId layer) const {
  const auto* meta = composition_.get_layer(layer);
  return meta ? meta->start_time : 0.0;
}

}  // namespace quorble::render
