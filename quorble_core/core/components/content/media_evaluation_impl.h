#pragma once

// Evaluated values and change hashes of the media and utility contents
// (solid, image, video, audio, precomposition, adjustment, particle).
// Include only from their .cpp files: it pulls in the field-list templates.
//
// Each property is evaluated under its bare field name, so keyframes and
// expressions of the layer apply. Choice values (enums) are taken from their
// own keyframes at the exact time: the expression engine produces none of
// them. Texts and choices keep their keyframes when a copy is frozen (an
// editor can still re-evaluate them); every other property loses its list.
//
// The bytes fed are part of the layer-image cache key: f32 by bit pattern,
// u32 as 4 little-endian bytes, flags one byte, texts with a 0xFF end mark,
// 2-D vectors x then y, paints by their own hash, the image fit as a 64-bit
// index and the particle shape as a 32-bit index (the widths stored caches
// were keyed with).

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_value_types.h"
#include "core/property/eval_at.h"

namespace quorble::core::media_detail {

template <class T>
T evaluate_field(const Property<T>& p, const EvaluationContext& ctx, EntityId layer,
                 std::string_view name, double time) {
  if constexpr (EvaluableInContext<T>) {
    return evaluate_only(p, ctx, layer, name, time);
  } else {
    static_assert(ClosedEnum<T>);
    return p.evaluate(time);
  }
}

template <class T>
void feed(const T& v, Hasher& h) {
  if constexpr (std::same_as<T, ParticleShape>) {
    h.write_u32(enum_index(v));
  } else if constexpr (ClosedEnum<T>) {
    h.write_u64(enum_index(v));
  } else {
    hash_into(v, h);
  }
}

template <class K>
void apply_cached_values(K& k, EntityId layer, const EvaluationContext& ctx, double time) {
  field_ops::any_field<K>([&](const auto& d) {
    auto& p = k.*d.member;
    using T = typename field_ops::PropertyTraits<std::remove_cvref_t<decltype(p)>>::value_type;
    T value = evaluate_field(p, ctx, layer, d.name, time);
    if constexpr (!ClosedEnum<T> && !std::same_as<T, std::string>) p.clear_keyframes();
    p.set_base(std::move(value));
    return false;
  });
}

template <class K>
void hash_evaluated(const K& k, const EvaluationContext& ctx, EntityId layer, Hasher& h,
                    double time) {
  field_ops::any_field<K>([&](const auto& d) {
    feed(evaluate_field(k.*d.member, ctx, layer, d.name, time), h);
    return false;
  });
}

}  // namespace quorble::core::media_detail
