#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/components/effect/impls/time_text_control.h"
#include "core/text/char_layout.h"
#include "core/text/text_animation.h"

namespace {

using namespace quorble::core;
using namespace quorble::core::text;

// A one-line title of 20 characters (two words), font size 72.
std::vector<CharLayout> title_layout() {
  const std::u32string text = U"Quorble Motion Title";
  std::vector<CharLayout> out;
  std::size_t word = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    CharLayout c;
    c.char_index = i;
    c.text_index = i;
    c.character = text[i];
    c.is_whitespace = text[i] == U' ';
    if (!c.is_whitespace) {
      if (!in_word && i > 0) ++word;
      c.word_index = word;
    }
    in_word = !c.is_whitespace;
    c.position = {40.0f * static_cast<float>(i), 0.0f};
    c.advance = 40.0f;
    c.font_size = 72.0f;
    c.bounds = LayoutRect{0.0f, -10.0f, 36.0f, 52.0f};
    out.push_back(c);
  }
  return out;
}

// A typical title reveal: a moving, fading smooth range, a colour wash and
// extra tracking, each keyframed.
std::vector<TextAnimatorEffect> title_animators() {
  TextAnimatorEffect reveal;
  reveal.shape.set_base(TextAnimatorShape::Smooth);
  reveal.offset.add_keyframe(-100.0f, 0.0);
  reveal.offset.add_keyframe(100.0f, 2.0);
  reveal.apply_position.set_base(true);
  reveal.anim_position_y.set_base(-40.0f);
  reveal.apply_opacity.set_base(true);
  reveal.anim_opacity.set_base(-100.0f);
  reveal.apply_rotation.set_base(true);
  reveal.anim_rotation.set_base(15.0f);

  TextAnimatorEffect wash;
  wash.unit.set_base(TextAnimatorUnit::Words);
  wash.apply_fill_color.set_base(true);
  wash.anim_fill_color.set_base(ColorValue::make_solid({1.0f, 0.4f, 0.1f, 1.0f}));
  wash.global_influence.add_keyframe(0.0f, 0.0);
  wash.global_influence.add_keyframe(100.0f, 2.0);

  TextAnimatorEffect spread;
  spread.apply_tracking.set_base(true);
  spread.anim_tracking.add_keyframe(0.0f, 0.0);
  spread.anim_tracking.add_keyframe(200.0f, 2.0);
  spread.apply_scale.set_base(true);
  spread.anim_scale_x.set_base(120.0f);
  spread.anim_scale_y.set_base(120.0f);
  return {reveal, wash, spread};
}

void BM_AnimateTitleFrame(benchmark::State& state) {
  const std::vector<CharLayout> layout = title_layout();
  const std::vector<TextAnimatorEffect> effects = title_animators();
  std::vector<const TextAnimatorEffect*> ptrs;
  for (const auto& e : effects) ptrs.push_back(&e);
  const ColorValue fill = ColorValue::make_solid({1.0f, 1.0f, 1.0f, 1.0f});
  const ColorValue stroke = ColorValue::make_solid({0.0f, 0.0f, 0.0f, 1.0f});
  double t = 0.0;
  for (auto _ : state) {
    const std::vector<TextAnimatorValues> animators = evaluate_text_animators(ptrs, t);
    const TextSelectorInputs inputs = TextSelectorInputs::from_layout(layout);
    const std::vector<float> shifts = text_tracking_shifts(layout, inputs, animators);
    const std::vector<std::int32_t> offsets = text_character_offsets(layout, inputs, animators);
    benchmark::DoNotOptimize(offsets.data());
    for (const CharLayout& ch : layout) {
      const CharAnimation st = animate_character(ch, shifts[ch.char_index], TextLayoutMode::Horizontal,
                                                 fill.solid, 1.0f, inputs, animators);
      AnimatedCharPaints paints = apply_char_animation(st, fill, stroke);
      benchmark::DoNotOptimize(paints);
    }
    t += 1.0 / 30.0;
    if (t > 2.0) t = 0.0;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(layout.size()));
}
BENCHMARK(BM_AnimateTitleFrame);

}  // namespace
