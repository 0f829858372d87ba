#pragma once

// What every content preparation receives: the composition being rendered,
// the renderer's caches and tessellator, the GPU, the frame time and the
// render size. Read-only except for the caches, which are single-thread
// cells the preparation borrows for each lookup and insert.

#include <array>
#include <cstdint>
#include <optional>

#include "core/types/entity.h"
#include "render/prepare/render_data.h"

namespace quorble::core {
class ProjectAssetManager;
class Composition;
class EvaluationContext;
}  // namespace quorble::core

namespace quorble::render {

namespace gpu {
class Device;
class Queue;
}  // namespace gpu

namespace geometry {
class GeometryTessellator;
}  // namespace geometry

class RenderCache;

// The composition-level answers a preparation needs that the composition
// does not give yet: its evaluation context, its cached layer bounds and a
// layer's global transform. The frame pipeline implements it over the
// composition it renders; tests implement it with fixed answers.
class PrepareHooks {
 public:
  virtual ~PrepareHooks() = default;

  // The composition's evaluation context (its frame rate, width, height,
  // stores; not continuous). Preparations pass the frame time to each
  // evaluation.
  virtual const core::EvaluationContext& evaluation_context() const = 0;

  // The layer's content bounds at `time` in layer-local pixels, through the
  // composition's bounds cache (keyed by layer, exact time, composition
  // width and height, not continuous): computed on a miss, then stored.
  virtual Bounds layer_local_bounds(core::EntityId layer, double time) const = 0;

  // The layer's transform at `time` composed with its parents', from
  // layer-local to composition pixels.
  virtual Mat4 global_transform_at(core::EntityId layer, double time) const = 0;

  // What the media preparations read besides. Hooks that cannot answer
  // keep these defaults: a solid then takes the render size, and image and
  // video layers draw nothing because no asset can be resolved.
  // The composition's width and height from its settings.
  virtual std::optional<std::array<std::uint32_t, 2>> composition_size() const {
    return std::nullopt;
  }
  // The registry of the project the composition belongs to.
  virtual const core::ProjectAssetManager* asset_registry() const { return nullptr; }
  // The layer's start time in the composition (seconds); 0.0 for a layer
  // without a metadata entry.
  virtual double layer_start_time(core::EntityId /*layer*/) const { return 0.0; }
};

struct PrepareContext {
  // The composition being rendered.
  const core::Composition* composition = nullptr;
  // Never null during a frame; preparations borrow it for single calls.
  RenderCache* render_cache = nullptr;
  // The path tessellator (a counting fake in tests).
  geometry::GeometryTessellator* geometry = nullptr;
  // Null when preparing without a GPU (tests, bounds queries).
  const gpu::Device* device = nullptr;
  const gpu::Queue* queue = nullptr;
  // Frame time in seconds.
  double time = 0.0;
  // The frame's logical size in pixels before the preview scale, each at
  // least 1.
  std::uint32_t render_width = 1;
  std::uint32_t render_height = 1;
  // Required by every kind that evaluates properties.
  const PrepareHooks* hooks = nullptr;
};

// The frame's projection: a right-handed orthographic projection of the
// render area centred on the origin, x from -w/2 to w/2, y from -h/2 to h/2,
// z from -1000 to 1000. Preparations copy it into every instance.
Mat4 frame_projection(std::uint32_t render_width, std::uint32_t render_height);

}  // namespace quorble::render
