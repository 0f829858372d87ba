#include "core/text/text_animation.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"

namespace quorble::core::text {

namespace {

// Below this magnitude an animator leaves a character alone.
constexpr float kNoInfluence = 0.001f;
constexpr float kDegreesToRadians = 0.017453292f;

float signed_or_magnitude(float influence, bool use_negative) noexcept {
  return use_negative ? influence : std::fabs(influence);
}

// Clamped to 0..1; NaN gives 0 so that no NaN alpha reaches the batches.
float unit_clamp(float v) noexcept { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

std::size_t table_size(std::span<const CharLayout> layout) noexcept {
  std::size_t n = 0;
  for (const CharLayout& ch : layout) n = std::max(n, ch.char_index + 1);
  return n;
}

void scale_alphas(ColorValue& paint, float factor) noexcept {
  const float f = unit_clamp(factor);
  paint.solid.a = unit_clamp(paint.solid.a * f);
  paint.gradient_start.a = unit_clamp(paint.gradient_start.a * f);
  paint.gradient_end.a = unit_clamp(paint.gradient_end.a * f);
  const std::size_t n = paint.used_stop_count();
  for (std::size_t i = 0; i < n; ++i) {
    paint.gradient_stops[i].color.a = unit_clamp(paint.gradient_stops[i].color.a * f);
  }
}

}  // namespace

std::optional<TextAnimatorValues> evaluate_text_animator(const TextAnimatorEffect& a, double time) {
  if (!a.is_enabled.evaluate(time)) return std::nullopt;
  TextAnimatorValues v;
  v.selector = runtime_params(a, time);
  v.global_influence = a.global_influence.evaluate(time);
  v.apply_position = a.apply_position.evaluate(time);
  v.use_negative_position = a.use_negative_position.evaluate(time);
  v.position = {a.anim_position_x.evaluate(time), a.anim_position_y.evaluate(time)};
  v.apply_rotation = a.apply_rotation.evaluate(time);
  v.use_negative_rotation = a.use_negative_rotation.evaluate(time);
  v.rotation = a.anim_rotation.evaluate(time);
  v.apply_scale = a.apply_scale.evaluate(time);
  v.use_negative_scale = a.use_negative_scale.evaluate(time);
  v.scale = {a.anim_scale_x.evaluate(time), a.anim_scale_y.evaluate(time)};
  v.apply_opacity = a.apply_opacity.evaluate(time);
  v.opacity = a.anim_opacity.evaluate(time);
  v.apply_fill_color = a.apply_fill_color.evaluate(time);
  if (v.apply_fill_color) {
    const ColorValue fill = a.anim_fill_color.evaluate(time);
    v.fill_target = fill.style == ColorStyle::Solid ? fill.solid : fill.gradient_start;
  }
  v.apply_stroke_width = a.apply_stroke_width.evaluate(time);
  v.stroke_width = a.anim_stroke_width.evaluate(time);
  v.apply_tracking = a.apply_tracking.evaluate(time);
  v.use_negative_tracking = a.use_negative_tracking.evaluate(time);
  v.tracking = a.anim_tracking.evaluate(time);
  v.apply_character_offset = a.apply_character_offset.evaluate(time);
  v.character_offset = a.anim_character_offset.evaluate(time);
  return v;
}

std::vector<TextAnimatorValues> evaluate_text_animators(std::span<const TextAnimatorEffect* const> animators,
                                                        double time) {
  std::vector<TextAnimatorValues> out;
  out.reserve(animators.size());
  for (const TextAnimatorEffect* a : animators) {
    if (a == nullptr) continue;
    if (auto v = evaluate_text_animator(*a, time)) out.push_back(*v);
  }
  return out;
}

std::vector<const TextAnimatorEffect*> enabled_text_animators(std::span<const Effect> effects, double time) {
  std::vector<const TextAnimatorEffect*> out;
  for (const Effect& e : effects) {
    const TextAnimatorEffect* a = e.get_if<TextAnimatorEffect>();
    if (a != nullptr && a->is_enabled.evaluate(time)) out.push_back(a);
  }
  return out;
}

TextSelectorInputs TextSelectorInputs::from_layout(std::span<const CharLayout> layout) {
  TextSelectorInputs in;
  in.visible_numbers.assign(table_size(layout), 0);
  in.character_count = layout.size();
  bool any_word = false;
  std::size_t max_word = 0;
  for (const CharLayout& ch : layout) {
    in.visible_numbers[ch.char_index] = in.visible_count;
    if (!ch.is_whitespace) ++in.visible_count;
    if (ch.word_index) {
      any_word = true;
      max_word = std::max(max_word, *ch.word_index);
    }
    in.line_count = std::max(in.line_count, ch.line_index + 1);
  }
  in.word_count = any_word ? max_word + 1 : 0;
  return in;
}

float TextSelectorInputs::influence(const TextSelectorRuntimeParams& selector, const CharLayout& ch) const noexcept {
  // A character the first layout did not have (the second layout is made
  // from the same text, so this is a caller's mistake) is not selected.
  if (ch.char_index >= visible_numbers.size()) return 0.0f;
  return combine_selector_influence(selector, ch, visible_numbers[ch.char_index], character_count,
                                    visible_count, word_count, line_count);
}

std::vector<float> text_tracking_shifts(std::span<const CharLayout> layout, const TextSelectorInputs& inputs,
                                        std::span<const TextAnimatorValues> animators) {
  const std::size_t n = table_size(layout);
  std::vector<float> extra(n, 0.0f);
  for (const TextAnimatorValues& a : animators) {
    if (!a.apply_tracking) continue;
    const float g = a.global_influence / 100.0f;
    for (const CharLayout& ch : layout) {
      const float s = signed_or_magnitude(inputs.influence(a.selector, ch), a.use_negative_tracking);
      extra[ch.char_index] += g * s * (a.tracking * ch.font_size / 1000.0f);
    }
  }
  std::vector<float> shifts(n, 0.0f);
  float sum = 0.0f;
  for (std::size_t k = 0; k < layout.size(); ++k) {
    const CharLayout& ch = layout[k];
    if (k == 0 || ch.line_index != layout[k - 1].line_index) sum = 0.0f;
    shifts[ch.char_index] = sum;
    sum += extra[ch.char_index];
  }
  return shifts;
}

std::vector<std::int32_t> text_character_offsets(std::span<const CharLayout> layout,
                                                 const TextSelectorInputs& inputs,
                                                 std::span<const TextAnimatorValues> animators) {
  std::vector<std::int64_t> sums(table_size(layout), 0);
  for (const TextAnimatorValues& a : animators) {
    if (!a.apply_character_offset) continue;
    const float g = a.global_influence / 100.0f;
    for (const CharLayout& ch : layout) {
      const float step = round_half_away(g * inputs.influence(a.selector, ch) * a.character_offset);
      // Each step fits in i32; the running sum is held wider and saturated
      // once, so no number of animators can overflow it.
      sums[ch.char_index] += saturating_cast<std::int32_t>(step);
    }
  }
  std::vector<std::int32_t> offsets(sums.size(), 0);
  for (std::size_t i = 0; i < sums.size(); ++i) {
    offsets[i] = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sums[i], INT32_MIN, INT32_MAX));
  }
  return offsets;
}

CharAnimation animate_character(const CharLayout& ch, float tracking_shift, TextLayoutMode mode,
                                const Color& fill_solid, float stroke_width, const TextSelectorInputs& inputs,
                                std::span<const TextAnimatorValues> animators) noexcept {
  CharAnimation st;
  st.offset = mode == TextLayoutMode::Vertical ? Vec2{0.0f, -tracking_shift} : Vec2{tracking_shift, 0.0f};
  st.fill_color = fill_solid;
  st.stroke_width = stroke_width;
  for (const TextAnimatorValues& a : animators) {
    const float i = inputs.influence(a.selector, ch);
    const float m = std::fabs(i);
    if (!(m > kNoInfluence)) continue;
    const float g = a.global_influence / 100.0f;
    if (a.apply_position) {
      const float s = signed_or_magnitude(i, a.use_negative_position);
      st.offset.x += g * s * a.position.x;
      st.offset.y += g * s * a.position.y;
    }
    if (a.apply_rotation) {
      st.rotation += g * signed_or_magnitude(i, a.use_negative_rotation) * a.rotation * kDegreesToRadians;
    }
    if (a.apply_scale) {
      const float k = g * signed_or_magnitude(i, a.use_negative_scale);
      st.scale.x *= ((1.0f - k) * 100.0f + a.scale.x * k) / 100.0f;
      st.scale.y *= ((1.0f - k) * 100.0f + a.scale.y * k) / 100.0f;
    }
    if (a.apply_opacity) st.opacity += g * m * a.opacity / 100.0f;
    if (a.apply_fill_color) {
      st.fill_forced_solid = true;
      const float weight = std::fmin(std::fabs(std::fmax(g, -1.0f)), 1.0f) * a.fill_target.a;
      if (weight > 0.0f) {
        const float u = std::fmin(m * weight, 1.0f);
        st.fill_color.r = unit_clamp(st.fill_color.r + (a.fill_target.r - st.fill_color.r) * u);
        st.fill_color.g = unit_clamp(st.fill_color.g + (a.fill_target.g - st.fill_color.g) * u);
        st.fill_color.b = unit_clamp(st.fill_color.b + (a.fill_target.b - st.fill_color.b) * u);
      }
    }
    if (a.apply_stroke_width) st.stroke_width += g * m * a.stroke_width;
  }
  return st;
}

AnimatedCharPaints apply_char_animation(const CharAnimation& st, const ColorValue& fill_paint,
                                        const ColorValue& stroke_paint) {
  const float op = st.opacity;
  const float fill_alpha = unit_clamp(fill_paint.solid.a * op);
  const float stroke_alpha = unit_clamp(stroke_paint.solid.a * op);
  AnimatedCharPaints out;
  const Color fill_color{st.fill_color.r, st.fill_color.g, st.fill_color.b, fill_alpha};
  if (fill_paint.style == ColorStyle::Solid || st.fill_forced_solid) {
    out.fill_paint = ColorValue::make_solid(fill_color);
  } else {
    out.fill_paint = fill_paint;
    scale_alphas(out.fill_paint, op);
  }
  const Color stroke_color{stroke_paint.solid.r, stroke_paint.solid.g, stroke_paint.solid.b, stroke_alpha};
  if (stroke_paint.style == ColorStyle::Solid) {
    out.stroke_paint = ColorValue::make_solid(stroke_color);
  } else {
    out.stroke_paint = stroke_paint;
    scale_alphas(out.stroke_paint, op);
  }
  out.fill_color = fill_color;
  out.stroke_color = stroke_color;
  out.stroke_width = std::fmax(st.stroke_width, 0.0f);
  return out;
}

}  // namespace quorble::core::text
