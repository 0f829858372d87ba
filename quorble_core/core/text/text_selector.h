#pragma once

#include <cstddef>
#include <cstdint>

#include "core/components/effect/effect_value_types.h"
#include "core/text/char_layout.h"

// The range selector of a text animator: how strongly the animator acts on
// one character, word or line.

namespace quorble::core {
struct TextAnimatorEffect;
}

namespace quorble::core::text {

// The selector members of a text animator at one time, as plain values.
struct TextSelectorRuntimeParams {
  float range_start = 0.0f;
  float range_end = 100.0f;
  float offset = 0.0f;
  float ease_low = 0.0f;
  float ease_high = 0.0f;
  float weight_min = 0.0f;
  float weight_max = 1.0f;
  float random_seed = 0.0f;
  float random_speed = 1.0f;
  // Seconds, rounded to f32.
  float time = 0.0f;
  float smoothness = 0.0f;
  TextAnimatorShape shape = TextAnimatorShape::Square;
  TextAnimatorOrder order = TextAnimatorOrder::Forward;
  TextAnimatorUnit unit = TextAnimatorUnit::Characters;
  TextSelectorMode mode = TextSelectorMode::Add;
  bool include_spaces = false;
  TextSelectorRangeUnits range_units = TextSelectorRangeUnits::Percentage;
  bool random_dynamic = false;

  friend bool operator==(const TextSelectorRuntimeParams&, const TextSelectorRuntimeParams&) = default;
};

// The selector members evaluated by their keyframes at `time`; nothing is
// clamped or validated here (the selector copes with any value).
[[nodiscard]] TextSelectorRuntimeParams runtime_params(const TextAnimatorEffect& animator, double time);

// Influence of the selector on the unit at `index` among `count` units:
// between weight_min and weight_max for finite parameters, 0 for no units.
// Pure and allocation-free; random orders and shapes depend only on the
// seed, the count and (with dynamic randomness) the time.
[[nodiscard]] float calculate_selector_influence(const TextSelectorRuntimeParams& params,
                                                 std::uint64_t index, std::uint64_t count) noexcept;

// Influence of one animator's selector on one laid-out character, picking
// the index and count by the selector's unit (lines, words, or characters
// with or without spaces), negated for a Subtract selector.
[[nodiscard]] float combine_selector_influence(const TextSelectorRuntimeParams& params,
                                               const CharLayout& ch, std::size_t visible_number,
                                               std::size_t character_count, std::size_t visible_count,
                                               std::size_t word_count, std::size_t line_count) noexcept;

}  // namespace quorble::core::text
