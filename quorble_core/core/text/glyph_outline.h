#pragma once

#include <optional>
#include <vector>

#include "core/text/char_layout.h"
#include "core/text/font_face.h"
#include "core/types/path.h"

// Glyph outlines of single characters, in layout units relative to the glyph
// origin, y up (the font's own orientation; nothing is mirrored).

namespace quorble::core::text {

// tan 12°: the shear of faux italic, applied after scaling.
inline constexpr float kItalicSkew = 0.21255657f;

struct GlyphGeometry {
  std::vector<PathSegment> outline;
  // Absent for characters the font does not map and glyphs without an
  // outline (a space).
  std::optional<LayoutRect> bounds;
};

// Records an outline walk as path segments, scaled (and sheared for
// italic). A move-to while a contour is open is dropped, so the segments
// after it continue that contour; a close lets the next contour start.
class OutlineRecorder final : public OutlineSink {
 public:
  OutlineRecorder(float scale, bool italic) noexcept : scale_(scale), italic_(italic) {}

  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void quad_to(float x1, float y1, float x, float y) override;
  void curve_to(float x1, float y1, float x2, float y2, float x, float y) override;
  void close() override;

  std::vector<PathSegment>& segments() noexcept { return segments_; }

 private:
  Vec2 map(float x, float y) const noexcept;

  std::vector<PathSegment> segments_;
  float scale_;
  bool italic_;
  bool contour_may_start_ = true;
};

// The glyph of a character, upright, at `scale` layout units per font unit.
GlyphGeometry build_plain_char_geometry(const FontFace& face, char32_t c, float scale);

// As the plain builder; with italic the outline is sheared and the bounds
// become the box around the sheared corners.
GlyphGeometry build_styled_char_geometry(const FontFace& face, char32_t c, float scale, bool italic);

}  // namespace quorble::core::text
