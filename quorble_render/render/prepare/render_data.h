#pragma once

// The drawable form of one layer's content at one frame time, as every
// content kind's preparation fills it. The layer pass uploads the three
// lists as GPU buffers and issues one indexed draw per `draws` entry with
// the instance of the same position; the renderer caches the whole record
// per (layer, content version).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "render/prepare/instance.h"
#include "render/prepare/vertex.h"

namespace quorble::render {

// (min x, min y, max x, max y) in layer-local pixels.
using Bounds = std::array<float, 4>;

struct RenderData {
  // All batches' vertices, batch after batch.
  std::vector<Vertex> vertices;
  // Triangle list of absolute indices into `vertices`.
  std::vector<std::uint32_t> indices;
  // One per batch, in drawing order (later ones over earlier ones).
  std::vector<InstanceRaw> instances;
  // (first index, index count) per batch, in the order of `instances`.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> draws;
  // The content's bounds in layer-local pixels; sizes the layer texture.
  Bounds aabb{0.0f, 0.0f, 0.0f, 0.0f};
  // The layer's global transform (layer-local to composition pixels).
  Mat4 transform = Mat4::identity();
  // The texture the batches sample (image and video content); absent for
  // the untextured kinds.
  std::optional<std::string> texture_key;

  friend bool operator==(const RenderData&, const RenderData&) = default;
};

// Appends one batch: its vertices, its indices (relative to its own
// vertices) offset by the vertices already present, its instance and its
// draw range.
void append_batch(RenderData& data, std::span<const Vertex> vertices,
                  std::span<const std::uint32_t> indices, const InstanceRaw& instance);

// Per-axis minimum and maximum of the vertices' x and y, NaN coordinates
// ignored; all 0 when there are no vertices (or only NaN ones).
Bounds vertex_bounds(std::span<const Vertex> vertices);

struct TexturedQuad {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

// A width x height quad centred on the origin, texture v = 1 at the bottom
// edge (y = -h/2): corners bottom-left, bottom-right, top-right, top-left;
// indices 0 1 2, 0 2 3.
TexturedQuad centered_textured_quad(float width, float height);

}  // namespace quorble::render
