#pragma once

// The rules of colour and gradient editing, free of drawing: the 8-bit
// conversions and the hex form, hue/saturation/value, the wheel's geometry
// and grab, the fill styles, the gradient stop operations, and the
// multi-target edit record that carries only what the user touched.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/color.h"
#include "ui/theme/color.h"
#include "ui/toolkit/interact.h"

namespace quorble::ui::inspector {

// ---- 8-bit forms ------------------------------------------------------------

// Clamped to [0, 1], times 255, halves away from zero, at most 255.
std::uint8_t color_byte(float channel);
// The toolkit colour of a straight-alpha colour (alpha 0: fully transparent).
theme::Color32 color32(const core::Color& color);
// "#RRGGBB" in upper case.
std::string hex_color_text(const core::Color& color);
// White space trimmed, then "#" and six hexadecimal digits, or the six
// alone; either letter case. Anything else gives nothing.
std::optional<std::array<std::uint8_t, 3>> parse_hex_color_text(std::string_view text);

// ---- Hue, saturation, value -------------------------------------------------

struct Hsv {
  float h = 0.0f;  // 0..1, 0 at red
  float s = 0.0f;
  float v = 0.0f;
};
// A grey or a black keeps the remembered hue.
Hsv color_to_hsv(const core::Color& color, std::optional<float> remembered_hue);
// Red, green and blue rebuilt from hsv; alpha untouched.
void set_rgb_from_hsv(core::Color& color, const Hsv& hsv);

// ---- The wheel ----------------------------------------------------------------

struct ColorWheelGeometry {
  float cx = 0.0f, cy = 0.0f;
  float outer = 0.0f;      // R
  float thickness = 0.0f;  // w
  float inner = 0.0f;      // r
  float triangle = 0.0f;   // circumradius q
  float hue_x = 0.0f, hue_y = 0.0f;      // the pure-hue vertex (top)
  float white_x = 0.0f, white_y = 0.0f;  // bottom left
  float black_x = 0.0f, black_y = 0.0f;  // bottom right
};
// The wheel's square side for an available width.
float color_wheel_side(float available_width);
ColorWheelGeometry color_wheel_geometry(const toolkit::Rect& square);

enum class WheelGrab : std::uint8_t { Nothing = 0, Ring = 1, Triangle = 2 };
WheelGrab wheel_grab_at(const ColorWheelGeometry& g, float x, float y);
float wheel_hue_at(const ColorWheelGeometry& g, float x, float y);
// Saturation and value of a point, the barycentric weights clamped first.
std::pair<float, float> wheel_saturation_value_at(const ColorWheelGeometry& g, float x, float y);
// Where the colour marker sits for a saturation and value.
std::pair<float, float> wheel_color_marker(const ColorWheelGeometry& g, float s, float v);

// ---- Values -------------------------------------------------------------------

// Solid with a solid alpha at most the single-precision epsilon.
bool reads_as_none(const core::ColorValue& value);
// Without gradients: Solid. Without alpha: every alpha in use set to 1.
void constrain_color_value(core::ColorValue& value, bool allow_gradient, bool allow_alpha);
// Whether any value differs from the first in any field.
bool color_values_mixed(std::span<const core::ColorValue> values);
// Into [0, 360): remainder by 360, plus 360 when negative.
float normalize_angle_degrees(float degrees);

// ---- Edit flags and the multi-target edit -----------------------------------

using ColorEditFlags = std::uint16_t;
namespace color_edit {
inline constexpr ColorEditFlags kStyle = 0x001;
inline constexpr ColorEditFlags kSolid = 0x002;
inline constexpr ColorEditFlags kGradientStart = 0x004;
inline constexpr ColorEditFlags kGradientEnd = 0x008;
inline constexpr ColorEditFlags kCenterX = 0x010;
inline constexpr ColorEditFlags kCenterY = 0x020;
inline constexpr ColorEditFlags kLength = 0x040;
inline constexpr ColorEditFlags kAngle = 0x080;
inline constexpr ColorEditFlags kStops = 0x200;
inline constexpr ColorEditFlags kBlend = 0x400;
inline constexpr ColorEditFlags kSeedGradient = 0x800;
inline constexpr ColorEditFlags kGeometry = kCenterX | kCenterY | kLength | kAngle;
}  // namespace color_edit

// What a switch from Solid to a gradient starts from, for one target or
// many alike.
struct GradientDefaults {
  core::Vec2 center{0.0f, 0.0f};
  float angle = -90.0f;
  float length = 100.0f;
  float radius = 100.0f;
};
inline constexpr GradientDefaults kGradientDefaults{};

// Seeds a solid value's gradient: the solid colour fading to opaque black.
void seed_gradient_geometry(core::ColorValue& value, const GradientDefaults& defaults);

struct ColorValueBindingEdit {
  core::ColorValue value;
  ColorEditFlags changed = 0;

  // Writes the touched parts into `target` (which keeps the unconstrained
  // result) and returns a copy constrained by the two permissions.
  core::ColorValue apply_to_with_gradient_defaults(core::ColorValue& target, bool allow_gradient, bool allow_alpha,
                                                   const GradientDefaults& defaults) const;
};

// ---- Fill styles --------------------------------------------------------------

enum class FillStyleEntry : std::uint8_t { None, Solid, Linear, Radial };
// In rail order; empty when neither gradients nor alpha are allowed.
std::vector<FillStyleEntry> fill_style_entries(bool allow_gradient, bool allow_alpha);
// The lit entry; nothing when several values disagree.
std::optional<FillStyleEntry> current_fill_style_entry(std::span<const core::ColorValue> values,
                                                       const core::ColorValue& working, bool allow_gradient,
                                                       bool allow_alpha);
// The user picked `entry` on the rail; returns the flags raised.
ColorEditFlags apply_fill_style_pick(core::ColorValue& working, FillStyleEntry entry, bool mixed);

// Which gradient numbers the targets disagree on: centre, size, angle
// (after normalising) and blend (after clamping to [0, 100]).
struct GradientMixedFields {
  bool center_x = false, center_y = false, length = false, angle = false, blend = false;
};
GradientMixedFields gradient_mixed_fields(std::span<const core::ColorValue> values);

// ---- Gradient stops -----------------------------------------------------------

// The stops as the editor shows them: the stored ones (at most 20), or the
// two implicit ones {start, id 1, 0} and {end, id 2, 1}.
std::vector<core::GradientStop> shown_gradient_stops(const core::ColorValue& value);
// The index of the stop nearest to t (the earlier one on a tie).
std::size_t nearest_gradient_stop(std::span<const core::GradientStop> stops, float t);
// A stop at t with the gradient's colour there; the new id, or nothing at
// 20 stops.
std::optional<std::uint32_t> add_gradient_stop(core::ColorValue& value, float t);
// Moves the stop of that id; false when no stop has it.
bool move_gradient_stop(core::ColorValue& value, std::uint32_t id, float position);
// Deletes the stop of that id when at least 3 exist; the id to select
// next (the stop now at its index, or the last), or nothing when refused.
std::optional<std::uint32_t> delete_gradient_stop(core::ColorValue& value, std::uint32_t id);

}  // namespace quorble::ui::inspector
