#pragma once

#include <cstdint>

#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/shape_type.h"

// The render-ready geometry and stroke of a shape or path layer at one time,
// built from the evaluated properties of its content. The renderer caches
// the tessellated geometry under `compute_geometry_hash`.

namespace quorble::core {

struct Shape {
  ShapeType shape_type;  // a path content supplies Custom with its path
  Color fill_color{};
  Color stroke_color{};
  float width = 0.0f;
  float height = 0.0f;
  float stroke_width = 0.0f;
  float stroke_taper_start = 0.0f;
  float stroke_taper_end = 0.0f;
  float roundness = 0.0f;
  float trim_start = 0.0f;
  float trim_end = 0.0f;
  float path_offset = 0.0f;
  float stroke_dash_length = 0.0f;
  float stroke_gap_length = 0.0f;
  float stroke_dash_offset = 0.0f;
  StrokeLineCap stroke_line_cap = StrokeLineCap::Butt;
  StrokeLineJoin stroke_line_join = StrokeLineJoin::Miter;
  bool stroke_over_fill = false;

  // SipHash-1-3 (zero keys) over everything that shapes the tessellation:
  // size, kind (a custom path's segments without a count), stroke geometry,
  // trims and the dash pattern with the offset reduced to one period. The
  // colours take no part, so recolouring reuses the cached geometry.
  std::uint64_t compute_geometry_hash() const noexcept;
};

}  // namespace quorble::core
