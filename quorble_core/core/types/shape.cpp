#include "core/types/shape.h"

#include <cmath>
#include <variant>

namespace quorble::core {

namespace {

// Offsets that differ by whole dash periods draw the same dashes.
float normalized_dash_offset(float dash, float gap, float offset) noexcept {
  const float period = dash + gap;
  if (!(period > 1e-6f)) return offset;
  float r = std::fmod(offset, period);  // quotient truncated toward zero
  if (r < 0.0f) r += period;
  return r;
}

}  // namespace

std::uint64_t Shape::compute_geometry_hash() const noexcept {
  Hasher h;
  h.write_f32(width);
  h.write_f32(height);

  h.write_u64(shape_type.variant_number());
  if (const auto* s = std::get_if<ShapeType::Star>(&shape_type.kind)) {
    h.write_u32(s->points);
    h.write_f32(s->inner_radius);
  } else if (const auto* p = std::get_if<ShapeType::Polygon>(&shape_type.kind)) {
    h.write_u32(p->points);
  } else if (const auto* c = std::get_if<ShapeType::Custom>(&shape_type.kind)) {
    for (const PathSegment& seg : c->path.segments) {
      h.write_u8(static_cast<std::uint8_t>(seg.kind));
      for (const Vec2& pt : seg.used_points()) {
        h.write_f32(pt.x);
        h.write_f32(pt.y);
      }
    }
  }

  h.write_f32(stroke_width);
  h.write_f32(stroke_taper_start);
  h.write_f32(stroke_taper_end);
  h.write_u8(enum_index(stroke_line_cap));
  h.write_u8(enum_index(stroke_line_join));
  h.write_f32(roundness);
  h.write_f32(trim_start);
  h.write_f32(trim_end);
  h.write_f32(path_offset);
  h.write_bool(stroke_over_fill);
  h.write_f32(stroke_dash_length);
  h.write_f32(stroke_gap_length);
  h.write_f32(normalized_dash_offset(stroke_dash_length, stroke_gap_length, stroke_dash_offset));
  return h.finish();
}

}  // namespace quorble::core
