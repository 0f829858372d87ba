#pragma once

// The per-draw-batch record the layer shader reads as instance attributes
// (locations 2 to 15). Its byte layout is shared with the shader, so every
// member and bit position below is fixed.

#include <array>
#include <cstdint>
#include <vector>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/color.h"

namespace quorble::render {

using Mat4 = core::Mat4;

struct InstanceRaw {
  // Four columns; the shader uses columns 0, 1 and 3 and takes column 2 as
  // (0, 0, 1, 0).
  std::array<float, 16> model_matrix{};
  // Gradient start x, y and end x, y in layer-local pixels.
  std::array<float, 4> gradient_points{};
  // Two words per colour stop. Word 2i: stop i's colour, 8 bits per channel
  // (red in bits 0-7 ... alpha in 24-31). Word 2i+1: the stop's position
  // x 65535 in the low 16 bits. High halves: word 1 the opacity x 65535,
  // word 3 the paint (bits 0-1 type, bits 2-6 stop count), word 5 the stop
  // transition width x 65535, word 7 the local-position-from-tex-coords
  // flag; all others 0.
  std::array<std::uint32_t, 40> packed{};

  // Paint types in word 3.
  static constexpr std::uint32_t kPaintSolid = 0;
  static constexpr std::uint32_t kPaintLinear = 1;
  static constexpr std::uint32_t kPaintRadial = 2;

  // The instance of a paint: its stops in use (sorted, clamped; start and
  // end colours when fewer than two), every stop taking the solid colour
  // for a solid paint, later slots repeating the last stop; opacity and the
  // paint's radius (as transition width, percent) clamped and quantised.
  static InstanceRaw with_color_value(const Mat4& base, const core::ColorValue& value,
                                      float opacity, float start_x, float start_y, float end_x,
                                      float end_y);
  // A solid paint of `color`, gradient points all 0.
  static InstanceRaw solid(const Mat4& base, const core::Color& color, float opacity);

  // Readers of the packed words, for the renderer's debug views and tests.
  std::uint32_t paint_type() const { return (packed[3] >> 16) & 0x3u; }
  std::uint32_t stop_count() const { return (packed[3] >> 18) & 0x1Fu; }
  std::uint32_t opacity_word() const { return packed[1] >> 16; }

  friend bool operator==(const InstanceRaw&, const InstanceRaw&) = default;
};
static_assert(sizeof(InstanceRaw) == 240);

// One white, fully opaque solid instance with `projection` as its matrix:
// the instance of a textured quad.
std::vector<InstanceRaw> default_instance(const Mat4& projection);

}  // namespace quorble::render
