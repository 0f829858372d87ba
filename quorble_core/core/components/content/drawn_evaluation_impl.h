#pragma once

// Evaluated values and change hashes shared by the shape and path contents.
// Include only from their .cpp files: it pulls in the field-list templates.
//
// The bytes fed are part of the layer-image cache key, so they are fixed per
// value type: f32 by bit pattern, flags one byte, gradient types as u32,
// line caps and joins as u64, paints and paths by their content hashes.
// Path stacks, shape types, caps and joins take their own keyframes at the
// exact time (the expression engine produces none of them); every other
// field is evaluated by name through the context.

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/component/field_ops_impl.h"
#include "core/components/content/shape.h"
#include "core/property/eval_at.h"
#include "core/types/path.h"
#include "core/types/shape.h"
#include "core/types/shape_type.h"

namespace quorble::core::drawn_detail {

template <class T>
concept OwnKeyframesValue = std::same_as<T, PathStack> || std::same_as<T, ShapeType> ||
                            std::same_as<T, StrokeLineCap> || std::same_as<T, StrokeLineJoin>;

template <class T>
T evaluate_field(const Property<T>& p, const EvaluationContext& ctx, EntityId entity,
                 std::string_view name, double time) {
  if constexpr (OwnKeyframesValue<T>) {
    return p.evaluate(time);
  } else {
    return field_ops::evaluate_in_context(p, ctx, entity, name, time);
  }
}

template <class T>
void feed(const T& v, Hasher& h) {
  if constexpr (std::same_as<T, float>) {
    h.write_f32(v);
  } else if constexpr (std::same_as<T, bool>) {
    h.write_bool(v);
  } else if constexpr (std::same_as<T, GradientType>) {
    h.write_u32(static_cast<std::uint32_t>(v));
  } else if constexpr (std::same_as<T, StrokeLineCap> || std::same_as<T, StrokeLineJoin>) {
    h.write_u64(static_cast<std::uint64_t>(v));
  } else if constexpr (std::same_as<T, Color>) {
    h.write_f32(v.r);
    h.write_f32(v.g);
    h.write_f32(v.b);
    h.write_f32(v.a);
  } else if constexpr (std::same_as<T, Vec2>) {
    h.write_f32(v.x);
    h.write_f32(v.y);
  } else if constexpr (std::same_as<T, ColorValue>) {
    hash_into(v, h);
  } else if constexpr (std::same_as<T, std::string>) {
    h.write_str(v);
  } else {
    static_assert(std::same_as<T, PathStack> || std::same_as<T, ShapeType>);
    hash_content(v, h);
  }
}

template <class K>
void apply_cached_values(K& k, EntityId entity, const EvaluationContext& ctx, double time) {
  field_ops::any_field<K>([&](const auto& d) {
    auto& p = k.*d.member;
    using T = typename field_ops::PropertyTraits<std::remove_cvref_t<decltype(p)>>::value_type;
    T value = evaluate_field(p, ctx, entity, d.name, time);
    // The text keeps its keyframes so the copy can still be re-evaluated by
    // the path editor; the own-keyframe values are exact at any time anyway.
    if constexpr (!OwnKeyframesValue<T> && !std::same_as<T, std::string>) p.clear_keyframes();
    p.set_base(std::move(value));
    return false;
  });
}

template <class K>
void hash_evaluated(const K& k, const EvaluationContext& ctx, EntityId entity, Hasher& h,
                    double time) {
  field_ops::any_field<K>([&](const auto& d) {
    feed(evaluate_field(k.*d.member, ctx, entity, d.name, time), h);
    return false;
  });
}

// The stroke, trim and dash settings that shape and path content share, as
// the render shape takes them at a time.
template <class K>
void evaluate_stroke_settings(const K& k, Shape& s, const EvaluationContext& ctx, EntityId entity,
                              double time) {
  auto by_name = [&](const auto& p, std::string_view name) {
    return evaluate_only(p, ctx, entity, name, time);
  };
  s.stroke_color = reduce_paint(by_name(k.stroke_color, "stroke_color"));
  s.trim_start = by_name(k.trim_start, "trim_start");
  s.trim_end = by_name(k.trim_end, "trim_end");
  s.path_offset = by_name(k.path_offset, "path_offset");
  s.stroke_width = by_name(k.stroke_width, "stroke_width");
  s.stroke_taper_start = by_name(k.stroke_taper_start, "stroke_taper_start");
  s.stroke_taper_end = by_name(k.stroke_taper_end, "stroke_taper_end");
  s.stroke_dash_length = by_name(k.stroke_dash_length, "stroke_dash_length");
  s.stroke_gap_length = by_name(k.stroke_gap_length, "stroke_gap_length");
  s.stroke_dash_offset = by_name(k.stroke_dash_offset, "stroke_dash_offset");
}

}  // namespace quorble::core::drawn_detail
