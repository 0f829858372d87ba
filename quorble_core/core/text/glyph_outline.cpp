#include "core/text/glyph_outline.h"

namespace quorble::core::text {

Vec2 OutlineRecorder::map(float x, float y) const noexcept {
  const float sx = x * scale_;
  const float sy = y * scale_;
  if (italic_) return {sx + kItalicSkew * sy, sy};
  return {sx, sy};
}

void OutlineRecorder::move_to(float x, float y) {
  if (!contour_may_start_) return;
  segments_.push_back(PathSegment::move_to(map(x, y)));
  contour_may_start_ = false;
}

void OutlineRecorder::line_to(float x, float y) { segments_.push_back(PathSegment::line_to(map(x, y))); }

void OutlineRecorder::quad_to(float x1, float y1, float x, float y) {
  segments_.push_back(PathSegment::quad_to(map(x1, y1), map(x, y)));
}

void OutlineRecorder::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
  segments_.push_back(PathSegment::cubic_to(map(x1, y1), map(x2, y2), map(x, y)));
}

void OutlineRecorder::close() {
  segments_.push_back(PathSegment::close());
  contour_may_start_ = true;
}

GlyphGeometry build_styled_char_geometry(const FontFace& face, char32_t c, float scale, bool italic) {
  GlyphGeometry out;
  const std::uint32_t glyph = face.glyph_index(c);
  if (glyph == 0) return out;
  OutlineRecorder recorder(scale, italic);
  const std::optional<LayoutRect> box = face.outline_glyph(glyph, recorder);
  if (!box) return out;
  LayoutRect bounds{box->min_x * scale, box->min_y * scale, box->max_x * scale, box->max_y * scale};
  if (italic) {
    bounds.min_x += kItalicSkew * bounds.min_y;
    bounds.max_x += kItalicSkew * bounds.max_y;
  }
  out.bounds = bounds;
  out.outline = std::move(recorder.segments());
  return out;
}

GlyphGeometry build_plain_char_geometry(const FontFace& face, char32_t c, float scale) {
  return build_styled_char_geometry(face, c, scale, false);
}

}  // namespace quorble::core::text
