#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/text/char_layout.h"
#include "core/text/text_selector.h"
#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/vec.h"

// Per-character text animation: text animators shift, offset, move, turn,
// scale, fade and recolour single characters. Render preparation evaluates
// the animators once per frame (evaluate_text_animators), runs the tracking
// and character-offset passes over the first layout, then animates every
// character of the final layout and applies the result to its paints.

namespace quorble::core {
struct TextAnimatorEffect;
class Effect;
}  // namespace quorble::core

namespace quorble::core::text {

// One enabled animator's values at the frame time.
struct TextAnimatorValues {
  TextSelectorRuntimeParams selector;
  float global_influence = 100.0f;  // percent
  bool apply_position = false;
  bool use_negative_position = true;
  Vec2 position{};  // layout units
  bool apply_rotation = false;
  bool use_negative_rotation = true;
  float rotation = 0.0f;  // degrees
  bool apply_scale = false;
  bool use_negative_scale = true;
  Vec2 scale{100.0f, 100.0f};  // percent
  bool apply_opacity = false;
  float opacity = 0.0f;  // percent points
  bool apply_fill_color = false;
  // The colour a fill is pulled toward: the solid colour of a solid value,
  // else its gradient start.
  Color fill_target{};
  bool apply_stroke_width = false;
  float stroke_width = 0.0f;
  bool apply_tracking = false;
  bool use_negative_tracking = true;
  float tracking = 0.0f;  // thousandths of the font size
  bool apply_character_offset = false;
  float character_offset = 0.0f;
};

// The animator's values at `time`; none when its `is_enabled` is off at that
// time: a disabled animator takes no part in the frame.
[[nodiscard]] std::optional<TextAnimatorValues> evaluate_text_animator(const TextAnimatorEffect& animator,
                                                                       double time);

// The enabled animators among `animators`, in order, evaluated at `time`.
// Empty means the layer has no text animators for this frame.
[[nodiscard]] std::vector<TextAnimatorValues> evaluate_text_animators(
    std::span<const TextAnimatorEffect* const> animators, double time);

// The text animators among a layer's effects whose `is_enabled` is on at
// `time`, in effect order.
[[nodiscard]] std::vector<const TextAnimatorEffect*> enabled_text_animators(std::span<const Effect> effects,
                                                                            double time);

// What every selector needs from the first layout.
struct TextSelectorInputs {
  // Per char_index: the number of non-white-space characters before it.
  std::vector<std::size_t> visible_numbers;
  std::size_t character_count = 0;
  std::size_t visible_count = 0;
  std::size_t word_count = 0;
  std::size_t line_count = 0;

  [[nodiscard]] static TextSelectorInputs from_layout(std::span<const CharLayout> layout);

  // Signed influence of one animator on one character.
  [[nodiscard]] float influence(const TextSelectorRuntimeParams& selector, const CharLayout& ch) const noexcept;
};

// Per char_index: how far each character moves along its line, the extra
// tracking of the characters before it on the same line.
[[nodiscard]] std::vector<float> text_tracking_shifts(std::span<const CharLayout> layout,
                                                      const TextSelectorInputs& inputs,
                                                      std::span<const TextAnimatorValues> animators);

// Per char_index: the character offset the animators ask for. When any is
// not 0 the text is laid out again with them.
[[nodiscard]] std::vector<std::int32_t> text_character_offsets(std::span<const CharLayout> layout,
                                                              const TextSelectorInputs& inputs,
                                                              std::span<const TextAnimatorValues> animators);

// The animated state of one character.
struct CharAnimation {
  Vec2 offset{};
  float rotation = 0.0f;  // radians
  Vec2 scale{1.0f, 1.0f};
  float opacity = 1.0f;  // factor
  Color fill_color{};    // r, g, b animated; a is the fill paint's
  bool fill_forced_solid = false;
  float stroke_width = 0.0f;
};

// Runs every animator over one character of the final layout, starting from
// its tracking shift (along x, or along -y in vertical layout), its fill
// paint's solid colour and its stroke width.
[[nodiscard]] CharAnimation animate_character(const CharLayout& ch, float tracking_shift, TextLayoutMode mode,
                                              const Color& fill_solid, float stroke_width,
                                              const TextSelectorInputs& inputs,
                                              std::span<const TextAnimatorValues> animators) noexcept;

// A character's paints after animation.
struct AnimatedCharPaints {
  ColorValue fill_paint;
  ColorValue stroke_paint;
  Color fill_color;
  Color stroke_color;
  float stroke_width = 0.0f;  // at least 0
};

[[nodiscard]] AnimatedCharPaints apply_char_animation(const CharAnimation& state, const ColorValue& fill_paint,
                                                      const ColorValue& stroke_paint);

}  // namespace quorble::core::text
