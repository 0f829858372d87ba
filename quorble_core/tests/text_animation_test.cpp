#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/text/char_layout.h"
#include "core/text/text_animation.h"
#include "core/text/text_selector.h"

namespace quorble::core::text {
namespace {

// ---- range selector -----------------------------------------------------------

std::vector<float> influences(const TextSelectorRuntimeParams& p, std::uint64_t n) {
  std::vector<float> out;
  for (std::uint64_t i = 0; i < n; ++i) out.push_back(calculate_selector_influence(p, i, n));
  return out;
}

void expect_all_near(const std::vector<float>& actual, const std::vector<float>& expected, float tol,
                     const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tol) << what << " unit " << i;
}

TEST(SelectorInfluence, ShapesRangesEasingAndWeightsOverFourUnits) {
  using S = TextAnimatorShape;
  struct Case {
    const char* name;
    S shape;
    float start, end, smoothness, ease_low, ease_high, wmin, wmax;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"square full", S::Square, 0, 100, 0, 0, 0, 0, 1, {1, 1, 1, 1}},
      {"linear full", S::Linear, 0, 100, 0, 0, 0, 0, 1, {1, 1, 1, 1}},
      {"square half", S::Square, 0, 50, 0, 0, 0, 0, 1, {1, 1, 0, 0}},
      {"square half, ends swapped", S::Square, 50, 0, 0, 0, 0, 0, 1, {1, 1, 0, 0}},
      {"square partial cell", S::Square, 0, 37.5f, 0, 0, 0, 0, 1, {1, 0.5f, 0, 0}},
      {"ramp up", S::RampUp, 0, 100, 0, 0, 0, 0, 1, {0.875f, 0.625f, 0.375f, 0.125f}},
      {"ramp down", S::RampDown, 0, 100, 0, 0, 0, 0, 1, {0.125f, 0.375f, 0.625f, 0.875f}},
      {"triangle", S::Triangle, 0, 100, 0, 0, 0, 0, 1, {0.25f, 0.75f, 0.75f, 0.25f}},
      {"round", S::Round, 0, 100, 0, 0, 0, 0, 1, {0.6614f, 0.9682f, 0.9682f, 0.6614f}},
      {"smooth", S::Smooth, 0, 100, 0, 0, 0, 0, 1, {0.1464f, 0.8536f, 0.8536f, 0.1464f}},
      {"linear soft", S::Linear, 0, 100, 100, 0, 0, 0, 1, {0.25f, 0.75f, 0.75f, 0.25f}},
      {"square soft", S::Square, 0, 100, 50, 0, 0, 0, 1, {0.5f, 1, 1, 0.5f}},
      {"smoothness above 100 acts as 100", S::Linear, 0, 100, 250, 0, 0, 0, 1, {0.25f, 0.75f, 0.75f, 0.25f}},
      {"ease low", S::Square, 0, 37.5f, 0, 100, 0, 0, 1, {1, 0.0625f, 0, 0}},
      {"ease high", S::Square, 0, 37.5f, 0, 0, 100, 0, 1, {1, 0.9375f, 0, 0}},
      {"ease low above 100 acts as 100", S::Square, 0, 37.5f, 0, 400, 0, 0, 1, {1, 0.0625f, 0, 0}},
      {"weights", S::Square, 0, 50, 0, 0, 0, 0.2f, 0.8f, {0.8f, 0.8f, 0.2f, 0.2f}},
      {"inverted weights", S::Square, 0, 50, 0, 0, 0, 1, 0, {0, 0, 1, 1}},
      {"centre on the end is inside", S::Linear, 0, 12.5f, 0, 0, 0, 0, 1, {1, 0, 0, 0}},
      // A range of width 0 (30 to 30 is 1.2 units).
      {"empty linear", S::Linear, 30, 30, 0, 0, 0, 0, 1, {0, 0, 0, 0}},
      {"empty triangle", S::Triangle, 30, 30, 0, 0, 0, 0, 1, {0, 0, 0, 0}},
      {"empty round", S::Round, 30, 30, 0, 0, 0, 0, 1, {0, 0, 0, 0}},
      {"empty smooth", S::Smooth, 30, 30, 0, 0, 0, 0, 1, {0, 0, 0, 0}},
      {"empty ramp up", S::RampUp, 30, 30, 0, 0, 0, 0, 1, {1, 1, 0, 0}},
      {"empty ramp down", S::RampDown, 30, 30, 0, 0, 0, 0, 1, {0, 0, 1, 1}},
      {"empty square keeps coverage", S::Square, 30, 30, 0, 0, 0, 0, 1, {0, 0.8f, 0, 0}},
      {"empty square with smoothness", S::Square, 30, 30, 1, 0, 0, 0, 1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TextSelectorRuntimeParams p;
    p.shape = c.shape;
    p.range_start = c.start;
    p.range_end = c.end;
    p.smoothness = c.smoothness;
    p.ease_low = c.ease_low;
    p.ease_high = c.ease_high;
    p.weight_min = c.wmin;
    p.weight_max = c.wmax;
    expect_all_near(influences(p, 4), c.expected, 1e-4f, c.name);
  }
}

TEST(SelectorInfluence, IndexUnitsOffsetAndNoUnits) {
  TextSelectorRuntimeParams p;
  p.range_units = TextSelectorRangeUnits::Index;
  p.range_start = 1;
  p.range_end = 3;
  expect_all_near(influences(p, 5), {0, 1, 1, 0, 0}, 0, "index range");
  p.offset = 1;
  expect_all_near(influences(p, 5), {0, 0, 1, 1, 0}, 0, "offset moves both ends");

  TextSelectorRuntimeParams none;
  none.weight_min = 0.5f;
  EXPECT_EQ(calculate_selector_influence(none, 0, 0), 0.0f);
}

// With RampDown over the whole range in index units, the influence of a unit
// is (rank + 0.5) / n, which reveals the rank.
std::vector<int> ranks(TextSelectorRuntimeParams p, std::uint64_t n) {
  p.shape = TextAnimatorShape::RampDown;
  p.range_units = TextSelectorRangeUnits::Index;
  p.range_start = 0;
  p.range_end = static_cast<float>(n);
  std::vector<int> out;
  for (float v : influences(p, n)) out.push_back(static_cast<int>(std::lround(v * static_cast<float>(n) - 0.5f)));
  return out;
}

TEST(SelectorInfluence, OrdersRankUnits) {
  struct Case {
    TextAnimatorOrder order;
    std::uint64_t n;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {TextAnimatorOrder::Forward, 4, {0, 1, 2, 3}},
      {TextAnimatorOrder::Reverse, 4, {3, 2, 1, 0}},
      {TextAnimatorOrder::FromCenter, 1, {0}},
      {TextAnimatorOrder::FromCenter, 2, {0, 1}},
      {TextAnimatorOrder::FromCenter, 3, {1, 0, 2}},
      {TextAnimatorOrder::FromCenter, 4, {2, 0, 1, 3}},
      {TextAnimatorOrder::FromCenter, 5, {3, 1, 0, 2, 4}},
      {TextAnimatorOrder::FromCenter, 6, {4, 2, 0, 1, 3, 5}},
      {TextAnimatorOrder::Random, 1, {0}},
  };
  for (const Case& c : cases) {
    TextSelectorRuntimeParams p;
    p.order = c.order;
    EXPECT_EQ(ranks(p, c.n), c.expected) << static_cast<int>(c.order) << " n=" << c.n;
  }
}

TEST(SelectorInfluence, RandomOrderIsASeededPermutation) {
  TextSelectorRuntimeParams p;
  p.order = TextAnimatorOrder::Random;
  for (float seed : {0.0f, 7.0f, 123456.0f}) {
    p.random_seed = seed;
    for (std::uint64_t n = 1; n <= 40; ++n) {
      const std::vector<int> r = ranks(p, n);
      const std::set<int> distinct(r.begin(), r.end());
      ASSERT_EQ(distinct.size(), n) << "seed " << seed << " n " << n;
      EXPECT_EQ(*distinct.begin(), 0);
      EXPECT_EQ(*distinct.rbegin(), static_cast<int>(n) - 1);
      EXPECT_EQ(ranks(p, n), r);
    }
  }
  // Seeds become whole non-negative numbers.
  p.random_seed = 0.0f;
  const auto zero = ranks(p, 17);
  for (float seed : {0.9f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    p.random_seed = seed;
    EXPECT_EQ(ranks(p, 17), zero) << seed;
  }
}

TEST(SelectorInfluence, DynamicRandomnessFollowsTimeOnlyWithSpeed) {
  TextSelectorRuntimeParams p;
  p.order = TextAnimatorOrder::Random;
  p.random_seed = 3.0f;
  const auto still = ranks(p, 23);
  p.random_dynamic = true;
  for (float speed : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    p.random_speed = speed;
    for (float t : {0.0f, 1.5f, -2.0f}) {
      p.time = t;
      EXPECT_EQ(ranks(p, 23), still) << "speed " << speed << " t " << t;
    }
  }
  p.random_speed = 1.0f;
  p.time = 0.5f;
  const auto at_half = ranks(p, 23);
  p.time = 0.75f;
  EXPECT_NE(ranks(p, 23), at_half);

  // Random shape values are fixed by seed and unit, in [0, 1].
  TextSelectorRuntimeParams shape;
  shape.shape = TextAnimatorShape::Random;
  const auto a = influences(shape, 12);
  EXPECT_EQ(influences(shape, 12), a);
  for (float v : a) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  EXPECT_GT(std::set<float>(a.begin(), a.end()).size(), 6u);
}

TEST(SelectorInfluence, NonFiniteParametersDoNotStopTheSelector) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int shape = 0; shape <= 7; ++shape) {
    for (auto [start, end] : {std::pair{nan, 100.0f}, std::pair{inf, inf}, std::pair{-inf, inf}}) {
      TextSelectorRuntimeParams p;
      p.shape = static_cast<TextAnimatorShape>(shape);
      p.range_start = start;
      p.range_end = end;
      p.smoothness = 50.0f;
      for (auto order : {TextAnimatorOrder::Forward, TextAnimatorOrder::Random}) {
        p.order = order;
        // Neither a crash nor a sanitizer report; a number that comes out
        // lies between the weights.
        for (float v : influences(p, 9)) {
          if (!std::isnan(v)) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
          }
        }
      }
    }
  }
}

TEST(SelectorRuntimeParams, TakesEveryMemberAtTheTime) {
  TextAnimatorEffect a;
  ASSERT_TRUE(a.order.add_keyframe(TextAnimatorOrder::Forward, 0.0));
  ASSERT_TRUE(a.order.add_keyframe(TextAnimatorOrder::Reverse, 1.0));
  ASSERT_TRUE(a.range_end.add_keyframe(0.0f, 0.0));
  ASSERT_TRUE(a.range_end.add_keyframe(100.0f, 1.0));
  ASSERT_TRUE(a.include_spaces.set_base(true));
  ASSERT_TRUE(a.unit.set_base(TextAnimatorUnit::Lines));
  ASSERT_TRUE(a.random_seed.set_base(9.0f));

  const TextSelectorRuntimeParams p = runtime_params(a, 0.75);
  EXPECT_EQ(p.order, TextAnimatorOrder::Reverse);
  EXPECT_FLOAT_EQ(p.range_end, 75.0f);
  EXPECT_EQ(p.time, 0.75f);
  EXPECT_TRUE(p.include_spaces);
  EXPECT_EQ(p.unit, TextAnimatorUnit::Lines);
  EXPECT_EQ(p.random_seed, 9.0f);
  EXPECT_EQ(runtime_params(a, 0.25).order, TextAnimatorOrder::Forward);
  // Untouched members are the defaults.
  TextSelectorRuntimeParams expected = p;
  expected.order = TextAnimatorOrder::Forward;
  expected.range_end = 100.0f;
  expected.include_spaces = false;
  expected.unit = TextAnimatorUnit::Characters;
  expected.random_seed = 0.0f;
  expected.time = 0.0f;
  EXPECT_EQ(expected, TextSelectorRuntimeParams{});
}

// ---- combining a selector with a layout ------------------------------------

CharLayout laid(std::size_t char_index, std::size_t line, std::optional<std::size_t> word, bool space,
                float x = 0.0f, float font_size = 100.0f) {
  CharLayout c;
  c.char_index = char_index;
  c.text_index = char_index + line;
  c.line_index = line;
  c.word_index = word;
  c.is_whitespace = space;
  c.character = space ? U' ' : U'x';
  c.position = {x, -120.0f * static_cast<float>(line)};
  c.advance = 50.0f;
  c.font_size = font_size;
  return c;
}

// "ab cd" / "ef": 7 characters, 6 visible, 3 words, 2 lines.
std::vector<CharLayout> sample_layout() {
  return {laid(0, 0, 0, false), laid(1, 0, 0, false), laid(2, 0, std::nullopt, true), laid(3, 0, 1, false),
          laid(4, 0, 1, false), laid(5, 1, 2, false), laid(6, 1, 2, false)};
}

TEST(CombineSelectorInfluence, PicksIndexAndCountByUnitAndSignsByMode) {
  const auto layout = sample_layout();
  const TextSelectorInputs in = TextSelectorInputs::from_layout(layout);
  ASSERT_EQ(in.character_count, 7u);
  ASSERT_EQ(in.visible_count, 6u);
  ASSERT_EQ(in.word_count, 3u);
  ASSERT_EQ(in.line_count, 2u);
  EXPECT_EQ(in.visible_numbers, (std::vector<std::size_t>{0, 1, 2, 2, 3, 4, 5}));

  // RampDown over the whole range: (index + 0.5) / count.
  TextSelectorRuntimeParams p;
  p.shape = TextAnimatorShape::RampDown;
  struct Case {
    TextAnimatorUnit unit;
    bool spaces;
    TextSelectorMode mode;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {TextAnimatorUnit::Characters, true, TextSelectorMode::Add,
       {0.5f / 7, 1.5f / 7, 2.5f / 7, 3.5f / 7, 4.5f / 7, 5.5f / 7, 6.5f / 7}},
      {TextAnimatorUnit::Characters, false, TextSelectorMode::Add,
       {0.5f / 6, 1.5f / 6, 0, 2.5f / 6, 3.5f / 6, 4.5f / 6, 5.5f / 6}},
      {TextAnimatorUnit::Words, false, TextSelectorMode::Intersect,
       {0.5f / 3, 0.5f / 3, 0, 1.5f / 3, 1.5f / 3, 2.5f / 3, 2.5f / 3}},
      {TextAnimatorUnit::Lines, false, TextSelectorMode::Subtract,
       {-0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.75f, -0.75f}},
  };
  for (const Case& c : cases) {
    p.unit = c.unit;
    p.include_spaces = c.spaces;
    p.mode = c.mode;
    std::vector<float> got;
    for (const CharLayout& ch : layout) got.push_back(in.influence(p, ch));
    expect_all_near(got, c.expected, 1e-6f, std::to_string(static_cast<int>(c.unit)));
  }

  // No words at all: a Words selector selects nothing.
  const std::vector<CharLayout> spaces = {laid(0, 0, std::nullopt, true)};
  p.unit = TextAnimatorUnit::Words;
  p.weight_min = 0.5f;
  EXPECT_EQ(TextSelectorInputs::from_layout(spaces).influence(p, spaces[0]), 0.0f);
}

// ---- animators ---------------------------------------------------------------

TextAnimatorEffect animator() { return TextAnimatorEffect{}; }

template <class T>
void set(Property<T>& p, T v) {
  ASSERT_TRUE(p.set_base(v));
}

struct Frame {
  std::vector<CharLayout> layout;
  TextSelectorInputs inputs;
  std::vector<TextAnimatorValues> animators;
};

Frame frame_of(std::vector<CharLayout> layout, const std::vector<TextAnimatorEffect>& effects, double t = 0.0) {
  Frame f;
  f.layout = std::move(layout);
  f.inputs = TextSelectorInputs::from_layout(f.layout);
  std::vector<const TextAnimatorEffect*> ptrs;
  for (const auto& e : effects) ptrs.push_back(&e);
  f.animators = evaluate_text_animators(ptrs, t);
  return f;
}

CharAnimation animate(const Frame& f, std::size_t k, Color fill = {1, 1, 1, 1}, float stroke = 2.0f) {
  return animate_character(f.layout[k], 0.0f, TextLayoutMode::Horizontal, fill, stroke, f.inputs, f.animators);
}

TEST(TextAnimation, SwitchedOffAnimatorChangesNothing) {
  TextAnimatorEffect a = animator();
  set(a.anim_position_x, 30.0f);
  set(a.anim_rotation, 45.0f);
  set(a.anim_scale_x, 300.0f);
  set(a.anim_opacity, -100.0f);
  set(a.anim_fill_color, ColorValue::make_solid({1, 0, 0, 1}));
  set(a.anim_stroke_width, 5.0f);
  set(a.anim_tracking, 200.0f);
  set(a.anim_character_offset, 3.0f);
  const Frame f = frame_of(sample_layout(), {a});
  const Color fill{0.2f, 0.4f, 0.6f, 0.8f};
  const CharAnimation st = animate(f, 0, fill, 2.0f);
  EXPECT_EQ(st.offset, (Vec2{0, 0}));
  EXPECT_EQ(st.rotation, 0.0f);
  EXPECT_EQ(st.scale, (Vec2{1, 1}));
  EXPECT_EQ(st.opacity, 1.0f);
  EXPECT_EQ(st.fill_color, fill);
  EXPECT_FALSE(st.fill_forced_solid);
  EXPECT_EQ(st.stroke_width, 2.0f);
  for (float s : text_tracking_shifts(f.layout, f.inputs, f.animators)) EXPECT_EQ(s, 0.0f);
  for (std::int32_t o : text_character_offsets(f.layout, f.inputs, f.animators)) EXPECT_EQ(o, 0);
}

// Disabled animators used to be applied like enabled ones.
TEST(TextAnimation, DisabledAnimatorTakesNoPart) {
  TextAnimatorEffect a = animator();
  set(a.apply_position, true);
  set(a.anim_position_y, 20.0f);
  set(a.apply_tracking, true);
  set(a.anim_tracking, 100.0f);
  set(a.apply_character_offset, true);
  set(a.anim_character_offset, 1.0f);
  // Switched off from 1 s on.
  ASSERT_TRUE(a.is_enabled.add_keyframe(true, 0.0));
  ASSERT_TRUE(a.is_enabled.add_keyframe(false, 1.0));

  EXPECT_TRUE(evaluate_text_animator(a, 0.0).has_value());
  EXPECT_FALSE(evaluate_text_animator(a, 1.0).has_value());

  const Frame on = frame_of(sample_layout(), {a}, 0.0);
  EXPECT_EQ(animate(on, 0).offset, (Vec2{0, 20}));
  const Frame off = frame_of(sample_layout(), {a}, 2.0);
  EXPECT_TRUE(off.animators.empty());
  EXPECT_EQ(animate(off, 0).offset, (Vec2{0, 0}));
  for (float s : text_tracking_shifts(off.layout, off.inputs, off.animators)) EXPECT_EQ(s, 0.0f);
  for (std::int32_t o : text_character_offsets(off.layout, off.inputs, off.animators)) EXPECT_EQ(o, 0);

  // Among a layer's effects only enabled animators count.
  std::vector<Effect> effects;
  effects.emplace_back(a);
  effects.push_back(Effect::create_default(EffectKind::TimeRemap));
  TextAnimatorEffect plain = animator();
  effects.emplace_back(plain);
  EXPECT_EQ(enabled_text_animators(effects, 0.0).size(), 2u);
  const auto late = enabled_text_animators(effects, 5.0);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0], effects[2].get_if<TextAnimatorEffect>());
}

TEST(TextAnimation, PositionRotationAndScaleFollowInfluence) {
  struct Case {
    float global, weight, position_y;
    bool subtract, use_negative;
    float expected_y;
  };
  const Case cases[] = {
      {100, 1, 20, false, true, 20},
      {50, 1, 20, false, true, 10},
      {100, 0.5f, 20, false, true, 10},
      {100, 1, 20, true, true, -20},
      {100, 1, 20, true, false, 20},        // magnitude only
      {100, 0.0005f, 20, false, true, 0},   // below the threshold: untouched
  };
  for (const Case& c : cases) {
    TextAnimatorEffect a = animator();
    set(a.apply_position, true);
    set(a.anim_position_y, c.position_y);
    set(a.global_influence, c.global);
    set(a.weight_max, c.weight);
    set(a.use_negative_position, c.use_negative);
    if (c.subtract) set(a.mode, TextSelectorMode::Subtract);
    set(a.apply_opacity, true);
    set(a.anim_opacity, -100.0f);
    const Frame f = frame_of(sample_layout(), {a});
    const CharAnimation st = animate(f, 0);
    EXPECT_NEAR(st.offset.y, c.expected_y, 1e-5f) << c.global << " " << c.weight;
    if (c.weight < 0.001f) {
      EXPECT_EQ(st.opacity, 1.0f);
    }
  }

  TextAnimatorEffect move = animator();
  set(move.apply_position, true);
  set(move.anim_position_x, 5.0f);
  TextAnimatorEffect grow = animator();
  set(grow.apply_scale, true);
  set(grow.anim_scale_x, 200.0f);
  set(grow.anim_scale_y, 200.0f);
  TextAnimatorEffect turn = animator();
  set(turn.apply_rotation, true);
  set(turn.anim_rotation, 90.0f);
  const Frame f = frame_of(sample_layout(), {move, grow, move, grow, turn});
  const CharAnimation st = animate(f, 1);
  EXPECT_FLOAT_EQ(st.offset.x, 10.0f);
  EXPECT_FLOAT_EQ(st.scale.x, 4.0f);
  EXPECT_FLOAT_EQ(st.scale.y, 4.0f);
  EXPECT_NEAR(st.rotation, 1.5707963f, 1e-6f);
}

TEST(TextAnimation, OpacityFillColourAndStrokeReachThePaints) {
  ColorValue gradient;
  gradient.style = ColorStyle::Linear;
  gradient.solid = {0, 0, 1, 0.6f};
  gradient.gradient_start = {0, 1, 0, 1};
  gradient.gradient_end = {0, 0, 1, 0.5f};
  const GradientStop stops[] = {{1, 0.0f, {0, 1, 0, 1}}, {2, 1.0f, {0, 0, 1, 0.5f}}};
  ASSERT_TRUE(gradient.set_gradient_stops(stops));
  const ColorValue half_white = ColorValue::make_solid({1, 1, 1, 0.5f});

  struct Case {
    float opacity;
    float fill_alpha;      // solid fill of alpha 0.5
    float gradient_scale;  // factor on every alpha of a gradient fill
  };
  for (const Case& c : {Case{-100, 0, 0}, Case{-50, 0.25f, 0.5f}, Case{50, 0.75f, 1}}) {
    TextAnimatorEffect a = animator();
    set(a.apply_opacity, true);
    set(a.anim_opacity, c.opacity);
    const Frame f = frame_of(sample_layout(), {a});
    const CharAnimation st = animate(f, 0, half_white.solid);
    const AnimatedCharPaints solid = apply_char_animation(st, half_white, half_white);
    EXPECT_NEAR(solid.fill_color.a, c.fill_alpha, 1e-6f);
    EXPECT_NEAR(solid.fill_paint.solid.a, c.fill_alpha, 1e-6f);
    EXPECT_NEAR(solid.stroke_color.a, c.fill_alpha, 1e-6f);
    const AnimatedCharPaints grad = apply_char_animation(st, gradient, gradient);
    EXPECT_EQ(grad.fill_paint.style, ColorStyle::Linear);
    EXPECT_NEAR(grad.fill_paint.gradient_start.a, 1.0f * c.gradient_scale, 1e-6f);
    EXPECT_NEAR(grad.fill_paint.gradient_end.a, 0.5f * c.gradient_scale, 1e-6f);
    EXPECT_NEAR(grad.fill_paint.gradient_stops[0].color.a, 1.0f * c.gradient_scale, 1e-6f);
    EXPECT_NEAR(grad.fill_paint.gradient_stops[1].color.a, 0.5f * c.gradient_scale, 1e-6f);
    EXPECT_NEAR(grad.stroke_paint.gradient_start.a, 1.0f * c.gradient_scale, 1e-6f);
  }

  // An opaque red target turns a gradient fill solid red, keeping the alpha
  // of the paint's solid colour.
  TextAnimatorEffect red = animator();
  set(red.apply_fill_color, true);
  set(red.anim_fill_color, ColorValue::make_solid({1, 0, 0, 1}));
  set(red.apply_stroke_width, true);
  set(red.anim_stroke_width, -5.0f);
  const Frame f = frame_of(sample_layout(), {red});
  const CharAnimation st = animate(f, 0, gradient.solid, 2.0f);
  EXPECT_TRUE(st.fill_forced_solid);
  const AnimatedCharPaints p = apply_char_animation(st, gradient, half_white);
  EXPECT_EQ(p.fill_paint.style, ColorStyle::Solid);
  EXPECT_EQ(p.fill_paint.solid, (Color{1, 0, 0, 0.6f}));
  EXPECT_EQ(p.fill_color, (Color{1, 0, 0, 0.6f}));
  EXPECT_EQ(p.stroke_width, 0.0f);  // 2 - 5 is raised to 0

  // A half-transparent target moves the colour half way.
  set(red.anim_fill_color, ColorValue::make_solid({1, 0, 0, 0.5f}));
  const Frame half = frame_of(sample_layout(), {red});
  const CharAnimation hs = animate(half, 0, {0, 0, 1, 1});
  EXPECT_EQ(hs.fill_color, (Color{0.5f, 0, 0.5f, 1}));

  CharAnimation nan_width;
  nan_width.stroke_width = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(apply_char_animation(nan_width, half_white, half_white).stroke_width, 0.0f);
}

TEST(TextAnimation, TrackingShiftsFollowingCharactersOfEachLine) {
  // "ABC" / "DE", font size 100: tracking 100 adds 10 after each character.
  const std::vector<CharLayout> layout = {laid(0, 0, 0, false), laid(1, 0, 0, false), laid(2, 0, 0, false),
                                          laid(3, 1, 1, false), laid(4, 1, 1, false)};
  TextAnimatorEffect a = animator();
  set(a.apply_tracking, true);
  set(a.anim_tracking, 100.0f);
  const Frame f = frame_of(layout, {a});
  const std::vector<float> shifts = text_tracking_shifts(f.layout, f.inputs, f.animators);
  expect_all_near(shifts, {0, 10, 20, 0, 10}, 1e-5f, "shifts");

  // The shift starts the character's offset: along x, or down in vertical layout.
  const auto h = animate_character(layout[2], shifts[2], TextLayoutMode::Horizontal, {}, 0, f.inputs, f.animators);
  EXPECT_EQ(h.offset, (Vec2{20, 0}));
  const auto v = animate_character(layout[2], shifts[2], TextLayoutMode::Vertical, {}, 0, f.inputs, f.animators);
  EXPECT_EQ(v.offset, (Vec2{0, -20}));
}

TEST(TextAnimation, CharacterOffsetsRoundTheSignedInfluence) {
  struct Case {
    float weight;
    bool subtract;
    float value;
    std::int32_t expected;
  };
  for (const Case& c : {Case{0.5f, false, 1, 1}, Case{1, true, 1, -1}, Case{0.4f, false, 1, 0},
                        Case{1, false, 2.5f, 3}, Case{1, false, 1e30f, std::numeric_limits<std::int32_t>::max()}}) {
    TextAnimatorEffect a = animator();
    set(a.apply_character_offset, true);
    set(a.anim_character_offset, c.value);
    set(a.weight_max, c.weight);
    if (c.subtract) set(a.mode, TextSelectorMode::Subtract);
    const Frame f = frame_of(sample_layout(), {a, a});
    const auto offsets = text_character_offsets(f.layout, f.inputs, f.animators);
    ASSERT_EQ(offsets.size(), 7u);
    EXPECT_EQ(offsets[0], c.expected == std::numeric_limits<std::int32_t>::max() ? c.expected : 2 * c.expected)
        << c.value;
    EXPECT_EQ(offsets[2], 0);  // white space is not counted without include_spaces
  }
}

}  // namespace
}  // namespace quorble::core::text
