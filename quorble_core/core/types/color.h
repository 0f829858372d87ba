#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/base/hash.h"
#include "core/base/numeric.h"
#include "core/types/animatable.h"
#include "core/types/enums.h"
#include "core/types/hashable.h"
#include "core/types/vec.h"

// Colours and gradients: the values of fill, stroke, text-paint, effect and
// colour-control properties.

namespace quorble::core {

// Straight (not premultiplied) RGBA. The nominal range 0..1 is not enforced:
// no operation clamps a component.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  friend constexpr bool operator==(const Color& x, const Color& y) noexcept {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
};

struct GradientStop {
  // Kept through edits; second sort key among stops at one position.
  std::uint32_t id = 0;
  float position = 0.0f;
  Color color{};

  friend constexpr bool operator==(const GradientStop& x, const GradientStop& y) noexcept {
    return x.id == y.id && x.position == y.position && x.color == y.color;
  }
};

// Stored projects hold exactly this many stop slots; the renderer's gradient
// uniform block is sized for it.
inline constexpr std::size_t kMaxGradientStops = 20;
using GradientStopArray = std::array<GradientStop, kMaxGradientStops>;

// The stops as sampling sees them: sorted, clamped, at least two.
struct EffectiveGradientStops {
  GradientStopArray stops{};
  std::uint32_t count = 2;  // 2..20
};

struct GradientPoints {
  Vec2 start;
  Vec2 end;
};

// A paint: a solid colour, or a linear or radial gradient of up to 20 stops.
// A value with fewer than two stops in use behaves as a two-stop gradient
// from `gradient_start` to `gradient_end`.
//
// The default value is the blank gradient description: every colour and stop
// zero, count 0, default geometry.
struct ColorValue {
  ColorStyle style = ColorStyle::Solid;
  Color solid{};
  Color gradient_start{};
  Color gradient_end{};
  // Entries behind `gradient_stop_count` are leftover storage: still copied
  // and compared, not hashed.
  GradientStopArray gradient_stops{};
  // Readers use min(count, 20), so a larger stored count reads as 20.
  std::uint32_t gradient_stop_count = 0;
  Vec2 gradient_point_start{-100.0f, 0.0f};
  Vec2 gradient_point_end{100.0f, 0.0f};
  // True: the two points above are authoritative. False: the end points are
  // derived from centre, angle, length and radius.
  bool gradient_points_explicit = false;
  Vec2 gradient_center{0.0f, 0.0f};
  float gradient_angle = 0.0f;  // degrees
  float gradient_length = 200.0f;
  // Radius of the derived radial geometry, and also the blend (softness)
  // percentage the gradient is sampled with.
  float gradient_radius = 100.0f;
  // Read from the older stored form that held a solid colour only.
  bool legacy_solid_storage = false;

  // A solid value holding c: c in solid, start, end and all 20 stop slots
  // (id 0, position 0), count 0, default geometry.
  [[nodiscard]] static ColorValue make_solid(const Color& c) noexcept;

  // Number of stops in use, capped at the slot count.
  [[nodiscard]] std::size_t used_stop_count() const noexcept {
    return gradient_stop_count < kMaxGradientStops ? gradient_stop_count : kMaxGradientStops;
  }

  // Replaces the stops with the first 20 of `stops`, sorted by position (then
  // id) and clamped to [0, 1]; start and end colours follow the first and
  // last stop and the legacy flag is cleared. Fewer than two stops, or a
  // non-finite number among the kept ones, change nothing; answers whether
  // the stops were stored.
  bool set_gradient_stops(std::span<const GradientStop> stops) noexcept;

  [[nodiscard]] EffectiveGradientStops effective_gradient_stops() const noexcept;

  // The colour at t (clamped to [0, 1]); `blend` (percent, clamped to
  // [0, 100]) is the width of each transition around the midpoint between
  // two stops as a share of their distance: 100 ramps linearly, 0 steps.
  [[nodiscard]] Color sample_gradient_with_blend(float t, float blend) const noexcept;

  [[nodiscard]] GradientPoints gradient_points() const noexcept;

  // Writes the derived end points into the explicit points and marks them
  // explicit; called after centre, angle, length or radius changed.
  void migrate_legacy_gradient_geometry() noexcept;

  // Every field, all 20 stop slots included; IEEE float comparison.
  friend bool operator==(const ColorValue& x, const ColorValue& y) noexcept;

  // The end points derived from centre, angle, length and radius, ignoring
  // the explicit ones.
  [[nodiscard]] GradientPoints derived_gradient_points() const noexcept;

  // Stores already-built stops without the finiteness check (interpolation
  // may extrapolate); n is 2..20.
  void store_stops(std::span<const GradientStop> stops) noexcept;
};

// Feeds the render-cache hash: style as u64, the three colours, the stored
// count as u32, the used stops (id, position, colour), the points, the
// explicit flag as one byte, centre, angle, length, radius, the legacy flag.
void hash_into(const ColorValue& value, Hasher& hasher);
static_assert(HashableFieldAny<ColorValue>);

// Diagnostic texts for logs; nothing parses them.
std::string debug_text(const Color& c);
std::string debug_text(const GradientStop& s);
std::string debug_text(const ColorValue& v);

// --- Value contract ---------------------------------------------------------

template <>
struct Animatable<Color> {
  static Color lerp(const Color& a, const Color& b, float t) noexcept {
    return {lerp_f32(a.r, b.r, t), lerp_f32(a.g, b.g, t), lerp_f32(a.b, b.b, t),
            lerp_f32(a.a, b.a, t)};
  }
  // 'g', 'b', 'a' by name; every other letter reads red.
  static float get_channel(const Color& c, char ch) noexcept;
  // 'r', 'g', 'b', 'a' only; a non-finite number changes nothing.
  static void set_channel(Color& c, char ch, float v) noexcept;
  static std::optional<float> to_f32_scalar(const Color&) noexcept { return std::nullopt; }
  static std::optional<Color> from_f32_scalar(float) noexcept { return std::nullopt; }
  // A table with numbers (or numeric strings) under "r", "g", "b" and
  // optionally "a" (1.0 when absent); keys only, no positions.
  static std::optional<Color> from_lua_value(lua_State* L, int index);
  static bool is_finite(const Color& c) noexcept;
};

template <>
struct Animatable<ColorValue> {
  // Continuous fields blend; style and (unless both sides have the same
  // number of stops) the stop list switch at t = 0.5.
  static ColorValue lerp(const ColorValue& a, const ColorValue& b, float t) noexcept;
  // Channels address `solid` for a solid value, `gradient_start` otherwise.
  static float get_channel(const ColorValue& v, char ch) noexcept;
  static void set_channel(ColorValue& v, char ch, float x) noexcept;
  static std::optional<float> to_f32_scalar(const ColorValue&) noexcept { return std::nullopt; }
  static std::optional<ColorValue> from_f32_scalar(float) noexcept { return std::nullopt; }
  // A colour table ({r, g, b[, a]} by key or position) or a gradient
  // description table.
  static std::optional<ColorValue> from_lua_value(lua_State* L, int index);
  static bool is_finite(const ColorValue& v) noexcept;
};

static_assert(AnimatableValue<Color>);
static_assert(AnimatableValue<ColorValue>);

}  // namespace quorble::core
