#pragma once

// The static descriptor of one animatable property of a component: what the
// inspector shows beside it, how it is edited, and the range its numbers
// keep to. Effect kinds, the layer transform and the direct mask publish one
// ordered list each; the scripting API lists property names from them.
//
// A descriptor holds only constant texts and numbers, so lists are constexpr
// arrays in the component's own code and are copied freely.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorble::core {

// The largest finite f32 as an f64: the ends of an unbounded range.
inline constexpr double kUnboundedMax = 3.4028234663852886e38;

// An optional conversion the inspector applies to shown numbers (and the ends
// of their range).
struct DisplayMapping {
  enum class Mode : std::uint8_t { None, Linear, Reciprocal };
  Mode mode = Mode::None;
  // Linear: the scale; reciprocal: the numerator.
  double scale = 1.0;
  // Linear only.
  double offset = 0.0;

  static constexpr DisplayMapping none() { return {}; }
  static constexpr DisplayMapping linear(double scale, double offset) {
    return {Mode::Linear, scale, offset};
  }
  static constexpr DisplayMapping reciprocal(double numerator) {
    return {Mode::Reciprocal, numerator, 0.0};
  }

  // The shown value of a stored one. A reciprocal of 0 follows IEEE
  // division (±inf); the inspector guards its own input.
  constexpr double to_display(double stored) const {
    switch (mode) {
      case Mode::Linear: return stored * scale + offset;
      case Mode::Reciprocal: return scale / stored;
      case Mode::None: break;
    }
    return stored;
  }

  friend constexpr bool operator==(const DisplayMapping&, const DisplayMapping&) = default;
};

// The kind of inspector row, by its stored byte: 0 to 23 in declaration
// order. Values without a name here are rows no component publishes yet.
enum class EditorKind : std::uint8_t {
  Number = 0,            // drag field: speed, slider low and high
  Slider = 1,            // slider: low and high
  ColorGradient = 4,     // colour with gradients and alpha
  ColorGradientOpaque = 5,
  ColorSolid = 6,        // solid colour with alpha
  ColorSolidOpaque = 7,  // solid colour, alpha forced to 1
  TwoAxis = 8,           // one row over a 2-D vector: speed, range, axis labels
  TwoAxisLock = 9,       // as TwoAxis, with a lock property
  Pair = 10,             // two scalar properties: speed, partner, group label, lock, separate flag
  Vec3 = 12,             // three-component vector: speed, group label, lock, 3-D flag
  Vec2Split = 13,        // splittable two-component vector
  Angle = 14,
  Checkbox = 15,
  Toggle = 16,           // number used as a switch: off value (low) and on value (high)
  Choice = 17,           // index into the choice labels
  ChoiceClamped = 18,    // as Choice, the index clamped to the last label
  Layer = 19,            // a layer picked by name
  FontFamily = 20,
  Text = 21,
  TextContent = 22,
  Hidden = 23,           // no row of its own
};

// The kind-specific parameters of a row. Fields a kind does not use stay at
// their defaults.
struct EditorParams {
  float speed = 0.0f;
  // Slider or field range; for Toggle the off and on values.
  float low = 0.0f;
  float high = 0.0f;
  // TwoAxis / TwoAxisLock: x and y labels; Vec3: x, y and z labels.
  std::array<std::string_view, 3> axis_labels{};
  // TwoAxisLock, Pair, Vec3: the bool property that locks the axes.
  std::string_view lock_property;
  // Pair: the bool property that splits the pair into separate rows.
  std::string_view separate_property;
  // Pair, Vec3: the heading of the group.
  std::string_view group_label;
  // Pair: the partner scalar property.
  std::string_view partner_property;
  // Choice / ChoiceClamped: labels in index order.
  std::span<const std::string_view> choices;
  // Vec3: its x and y axes exist only on 3-D layers (the rotation).
  bool axes_3d_only = false;
};

// Whether and how a number's value range applies.
enum class RangeKind : std::uint8_t { None, Real, Whole };

struct ComponentPropertyInfo {
  // The field name.
  std::string_view name;
  // The row label ("Radius:"); empty for properties without a row.
  std::string_view label;
  DisplayMapping display;
  double min = -kUnboundedMax;
  double max = kUnboundedMax;
  RangeKind range = RangeKind::None;
  EditorKind kind = EditorKind::Hidden;
  EditorParams params;
  // Two words with no reader yet, kept so the record is complete: a small
  // integer (0, 1 or 2) and an f32 (0.0 in every effect record).
  std::uint8_t extra_index = 0;
  float extra_value = 0.0f;

  constexpr std::uint8_t kind_byte() const { return static_cast<std::uint8_t>(kind); }

  // Modifiers for building lists: each returns a changed copy.
  constexpr ComponentPropertyInfo named(std::string_view field) const {
    ComponentPropertyInfo out = *this;
    out.name = field;
    return out;
  }
  // The value range {lo, hi} (kUnboundedMax for an open end).
  constexpr ComponentPropertyInfo bounded(double lo, double hi) const {
    ComponentPropertyInfo out = *this;
    out.min = lo;
    out.max = hi;
    out.range = RangeKind::Real;
    return out;
  }
  // The value range {lo, hi} of whole numbers.
  constexpr ComponentPropertyInfo whole(double lo, double hi) const {
    ComponentPropertyInfo out = bounded(lo, hi);
    out.range = RangeKind::Whole;
    return out;
  }
  constexpr ComponentPropertyInfo shown(DisplayMapping mapping) const {
    ComponentPropertyInfo out = *this;
    out.display = mapping;
    return out;
  }
  constexpr ComponentPropertyInfo axes(std::string_view x, std::string_view y,
                                       std::string_view z = {}) const {
    ComponentPropertyInfo out = *this;
    out.params.axis_labels = {x, y, z};
    return out;
  }
  constexpr ComponentPropertyInfo locked_by(std::string_view lock) const {
    ComponentPropertyInfo out = *this;
    out.params.lock_property = lock;
    return out;
  }
  constexpr ComponentPropertyInfo separated_by(std::string_view flag) const {
    ComponentPropertyInfo out = *this;
    out.params.separate_property = flag;
    return out;
  }
  // True when the range is finite at either end (a -max..max range is not shown).
  constexpr bool has_bounded_range() const {
    return range != RangeKind::None && (min > -kUnboundedMax || max < kUnboundedMax);
  }
};

// Rows without a name, for field lists that give the name once beside them
// (field_table.h); each is one editor kind with its parameters.
namespace prop_row {

constexpr ComponentPropertyInfo make(EditorKind kind, std::string_view label,
                                     RangeKind range = RangeKind::None) {
  ComponentPropertyInfo info;
  info.label = label;
  info.kind = kind;
  info.range = range;
  return info;
}

constexpr ComponentPropertyInfo hidden() { return make(EditorKind::Hidden, {}); }

// A drag field with its slider ends.
constexpr ComponentPropertyInfo number(std::string_view label, float speed, float low,
                                       float high) {
  ComponentPropertyInfo info = make(EditorKind::Number, label, RangeKind::Real);
  info.params.speed = speed;
  info.params.low = low;
  info.params.high = high;
  return info;
}

constexpr ComponentPropertyInfo slider(std::string_view label, float low, float high) {
  ComponentPropertyInfo info = make(EditorKind::Slider, label, RangeKind::Real);
  info.params.low = low;
  info.params.high = high;
  return info;
}

// Kind ColorGradient, ColorSolid or ColorSolidOpaque.
constexpr ComponentPropertyInfo colour(EditorKind kind, std::string_view label) {
  return make(kind, label);
}

// A 2-D vector in one row; axis labels through axes().
constexpr ComponentPropertyInfo two_axis(std::string_view label, float speed, float low,
                                         float high) {
  ComponentPropertyInfo info = make(EditorKind::TwoAxis, label, RangeKind::Real);
  info.params.speed = speed;
  info.params.low = low;
  info.params.high = high;
  return info;
}

constexpr ComponentPropertyInfo two_axis_lock(std::string_view label, float speed, float low,
                                              float high, std::string_view lock) {
  ComponentPropertyInfo info = two_axis(label, speed, low, high).locked_by(lock);
  info.kind = EditorKind::TwoAxisLock;
  return info;
}

// This scalar and `partner` in one row headed by `label`.
constexpr ComponentPropertyInfo pair(std::string_view label, float speed,
                                     std::string_view partner) {
  ComponentPropertyInfo info = make(EditorKind::Pair, label, RangeKind::Real);
  info.params.speed = speed;
  info.params.group_label = label;
  info.params.partner_property = partner;
  return info;
}

// A three-component vector headed by `label`.
constexpr ComponentPropertyInfo vec3(std::string_view label, float speed,
                                     bool axes_3d_only = false) {
  ComponentPropertyInfo info = make(EditorKind::Vec3, label, RangeKind::Real);
  info.params.speed = speed;
  info.params.group_label = label;
  info.params.axes_3d_only = axes_3d_only;
  return info;
}

constexpr ComponentPropertyInfo angle(std::string_view label) {
  return make(EditorKind::Angle, label, RangeKind::Real);
}

constexpr ComponentPropertyInfo checkbox(std::string_view label) {
  return make(EditorKind::Checkbox, label);
}

constexpr ComponentPropertyInfo toggle(std::string_view label, float off, float on) {
  ComponentPropertyInfo info = make(EditorKind::Toggle, label, RangeKind::Real);
  info.params.low = off;
  info.params.high = on;
  return info;
}

constexpr ComponentPropertyInfo choice(std::string_view label,
                                       std::span<const std::string_view> choices,
                                       bool clamped = false) {
  ComponentPropertyInfo info =
      make(clamped ? EditorKind::ChoiceClamped : EditorKind::Choice, label);
  info.params.choices = choices;
  return info;
}

constexpr ComponentPropertyInfo layer(std::string_view label) {
  return make(EditorKind::Layer, label);
}

constexpr ComponentPropertyInfo text(std::string_view label) {
  return make(EditorKind::Text, label);
}

}  // namespace prop_row

// Constructors for the common rows, so lists read one property per line
// (built by assignment: g++ 12 warns about designated initialisers that
// leave members at their defaults).
namespace prop_info {

constexpr ComponentPropertyInfo plain(std::string_view name, std::string_view label,
                                      EditorKind kind) {
  ComponentPropertyInfo info;
  info.name = name;
  info.label = label;
  info.kind = kind;
  return info;
}

constexpr ComponentPropertyInfo hidden(std::string_view name) {
  return plain(name, {}, EditorKind::Hidden);
}

// A drag field; its value range is unbounded until bounded() narrows it.
constexpr ComponentPropertyInfo number(std::string_view name, std::string_view label, float speed,
                                       float low, float high) {
  ComponentPropertyInfo info = plain(name, label, EditorKind::Number);
  info.range = RangeKind::Real;
  info.params.speed = speed;
  info.params.low = low;
  info.params.high = high;
  return info;
}

constexpr ComponentPropertyInfo slider(std::string_view name, std::string_view label, float low,
                                       float high) {
  ComponentPropertyInfo info = plain(name, label, EditorKind::Slider);
  info.range = RangeKind::Real;
  info.params.low = low;
  info.params.high = high;
  return info;
}

// The value range {lo, hi}, optionally of whole numbers.
constexpr ComponentPropertyInfo bounded(ComponentPropertyInfo info, double lo, double hi,
                                        bool whole = false) {
  info.min = lo;
  info.max = hi;
  info.range = whole ? RangeKind::Whole : RangeKind::Real;
  return info;
}

}  // namespace prop_info

}  // namespace quorble::core
