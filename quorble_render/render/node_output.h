#pragma once

// The image one render-graph node leaves for the nodes that consume it.

#include <cstdint>
#include <unordered_map>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/render_graph.h"
#include "render/gpu/gpu.h"
#include "render/prepare/render_data.h"

namespace quorble::render {

// Its texture placed in composition space by `transform`, its content
// rectangle in layer space, the identity of its pixels (equal hashes
// promise equal pixels) and the time whose content it shows.
struct NodeOutput {
  core::Mat4 transform = core::Mat4::identity();
  Bounds bounds{};
  std::uint64_t version_hash = 0;
  double time = 0.0;
  gpu::Texture texture;
  gpu::TextureView view;
};

using NodeOutputMap = std::unordered_map<core::RenderNodeId, NodeOutput, core::RenderNodeIdHash>;

}  // namespace quorble::render
