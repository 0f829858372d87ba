#pragma once

// The scope of an adjustment layer that adjusts only the N layers directly
// below it: those N (the scope) are re-composited into a target of their
// own and adjusted there; the layers further down (the outer list) are
// composited first, unadjusted. Both lists are drawn from the layers'
// retained output textures, never re-rendered.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "render/bridge.h"
#include "render/renderer.h"

namespace quorble::render {

// A layer's finished texture as the frame produced it: where it lies, its
// version and the time it was drawn at.
struct LayerOutput {
  core::Mat4 transform = core::Mat4::identity();
  Bounds bounds{};
  gpu::TextureView texture;
  std::uint64_t version = 0;
  double time = 0.0;
};

using LayerOutputs = std::map<core::EntityId, LayerOutput>;

// One layer of a scope ready for compositing; it never carries a matte.
using ScopedCompositeLayer = LayerCompositeRecord;

// Walks `ids` (front to back) from the last to the first and keeps a layer
// only when it is in the frame's active list, is no adjustment layer, has
// opacity above 0.001 and has an output. Adjustment layers further down are
// therefore not applied again when a scope re-composites what lies below.
std::vector<ScopedCompositeLayer> collect_scoped_layers_back_to_front(
    std::span<const core::EntityId> ids, const LayerOutputs& outputs,
    const std::map<core::EntityId, LayerRenderInfo>& infos);

// With m = min(k, ids.size()): the outer list from ids[m..] and the scope
// from ids[..m], each back to front. Layers dropped by the filter still
// count towards k.
std::pair<std::vector<ScopedCompositeLayer>, std::vector<ScopedCompositeLayer>>
split_stack_scoped_layers(std::span<const core::EntityId> ids, std::size_t k,
                          const LayerOutputs& outputs,
                          const std::map<core::EntityId, LayerRenderInfo>& infos);

}  // namespace quorble::render
