#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/text/char_layout.h"

// One opened face of a font file (a face of a collection by index): the
// metrics, character map, advances, name records and outlines that the
// catalogue, the glyph builders and the layout read. The parser behind it
// stays out of this header.

namespace quorble::core::text {

// Receives a glyph outline in font units, y up. Every contour arrives as
// move_to, drawing segments, close.
class OutlineSink {
 public:
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float x1, float y1, float x, float y) = 0;
  virtual void curve_to(float x1, float y1, float x2, float y2, float x, float y) = 0;
  virtual void close() = 0;

 protected:
  ~OutlineSink() = default;
};

class FontFace {
 public:
  // Nothing when the bytes hold no face with that index, or the face has no
  // scalable outlines (units per em 0). The bytes must outlive the face.
  static std::optional<FontFace> open(std::span<const std::uint8_t> bytes, std::uint32_t index);

  FontFace(FontFace&&) noexcept;
  FontFace& operator=(FontFace&&) noexcept;
  ~FontFace();

  std::span<const std::uint8_t> bytes() const noexcept;
  std::uint32_t index() const noexcept;

  std::uint16_t units_per_em() const noexcept;
  // Font units; the descender is negative below the baseline.
  std::int16_t ascender() const noexcept;
  std::int16_t descender() const noexcept;

  // The glyph of a character through the character map; 0 (the missing
  // glyph) when the font does not map it.
  std::uint32_t glyph_index(char32_t c) const noexcept;
  // Unscaled horizontal advance; nothing when the font has none.
  std::optional<float> glyph_advance(std::uint32_t glyph) const noexcept;
  // Walks the glyph's outline into the sink and gives its bounding box in
  // font units; nothing (and no calls) when the glyph has no outline.
  std::optional<LayoutRect> outline_glyph(std::uint32_t glyph, OutlineSink& sink) const;

  // The first name record with this ID whose text is in a Unicode encoding,
  // decoded from UTF-16BE. Nothing when there is none, or when that first
  // record is empty or only white space.
  std::optional<std::string> name(std::uint16_t name_id) const;

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl) noexcept;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorble::core::text
