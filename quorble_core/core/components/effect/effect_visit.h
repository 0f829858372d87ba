#pragma once

// Typed access to an effect's record: every record header and a switch over
// the 86 kinds. Include only where a kind's own type is needed; most callers
// use effect.h alone.

#include <type_traits>
#include <utility>

#include "core/components/effect/effect.h"
#include "core/components/effect/effect_body.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/generate.h"
#include "core/components/effect/impls/stylize.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"

namespace quorble::core {

QUORBLE_DECLARE_EFFECT_BODY(TransformEffect);

namespace effect_detail {
template <class T, class Ptr>
using Q = std::conditional_t<std::is_const_v<std::remove_pointer_t<Ptr>>, const T, T>;

template <class Ptr, class Fn>
decltype(auto) visit_record(EffectKind kind, Ptr record, Fn&& fn) {
  switch (kind) {
#include "core/components/effect/effect_visit_cases.inc"
  }
  __builtin_unreachable();
}
}  // namespace effect_detail

// Calls fn(std::type_identity<Record>{}) for the record type of `kind`.
template <class Fn>
decltype(auto) visit_effect_kind(EffectKind kind, Fn&& fn) {
  switch (kind) {
#include "core/components/effect/effect_kind_cases.inc"
  }
  __builtin_unreachable();
}

// Calls fn(record) with the effect's record as its own type. The effect must
// not be a moved-from value.
template <class Fn>
decltype(auto) visit_effect(Effect& effect, Fn&& fn) {
  return effect_detail::visit_record(effect.kind(), effect.record(), std::forward<Fn>(fn));
}
template <class Fn>
decltype(auto) visit_effect(const Effect& effect, Fn&& fn) {
  return effect_detail::visit_record(effect.kind(), effect.record(), std::forward<Fn>(fn));
}

}  // namespace quorble::core
