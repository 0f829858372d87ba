#include "render/prepare/render_data.h"

#include <cmath>
#include <limits>

namespace quorble::render {

void append_batch(RenderData& data, std::span<const Vertex> vertices,
                  std::span<const std::uint32_t> indices, const InstanceRaw& instance) {
  const auto base = static_cast<std::uint32_t>(data.vertices.size());
  const auto first = static_cast<std::uint32_t>(data.indices.size());
  data.vertices.insert(data.vertices.end(), vertices.begin(), vertices.end());
  data.indices.reserve(data.indices.size() + indices.size());
  for (std::uint32_t i : indices) data.indices.push_back(i + base);
  data.instances.push_back(instance);
  data.draws.emplace_back(first, static_cast<std::uint32_t>(data.indices.size()) - first);
}

Bounds vertex_bounds(std::span<const Vertex> vertices) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  float min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  for (const Vertex& v : vertices) {
    const float x = v.position[0];
    const float y = v.position[1];
    if (!std::isnan(x)) {
      min_x = std::fmin(min_x, x);
      max_x = std::fmax(max_x, x);
    }
    if (!std::isnan(y)) {
      min_y = std::fmin(min_y, y);
      max_y = std::fmax(max_y, y);
    }
  }
  // An axis with no number at all reports 0, as an empty mesh does.
  if (min_x > max_x) min_x = max_x = 0.0f;
  if (min_y > max_y) min_y = max_y = 0.0f;
  return {min_x, min_y, max_x, max_y};
}

TexturedQuad centered_textured_quad(float width, float height) {
  const float hw = width / 2.0f;
  const float hh = height / 2.0f;
  return TexturedQuad{
      {
          Vertex{{-hw, -hh, 0.0f}, {0.0f, 1.0f}},
          Vertex{{hw, -hh, 0.0f}, {1.0f, 1.0f}},
          Vertex{{hw, hh, 0.0f}, {1.0f, 0.0f}},
          Vertex{{-hw, hh, 0.0f}, {0.0f, 0.0f}},
      },
      {0, 1, 2, 0, 2, 3},
  };
}

}  // namespace quorble::render
