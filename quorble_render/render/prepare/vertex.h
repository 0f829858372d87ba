#pragma once

// The vertex every layer mesh is made of: tessellated fills and strokes,
// glyph meshes and textured quads alike. The layer shader reads it at
// locations 0 (position) and 1 (tex_coords), so the layout is fixed.

namespace quorble::render {

struct Vertex {
  // Layer-local pixels; z is always 0.
  float position[3];
  // 0..1 across a textured quad; 0, 0 for tessellated geometry.
  float tex_coords[2];

  friend bool operator==(const Vertex&, const Vertex&) = default;
};
static_assert(sizeof(Vertex) == 20);

}  // namespace quorble::render
