#include "core/property/keyframe_ops.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorble::core {
namespace {

constexpr float kKeyframeOpsNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kKeyframeOpsInf = std::numeric_limits<float>::infinity();

Keyframe record(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

Keyframe eased_record(double time, float value) {
  Keyframe k = record(time, value);
  k.ease_in = {0.25f, 0.5f};
  k.ease_out = {0.75f, 1.0f};
  k.interpolation = InterpolationType::Bezier;
  return k;
}

static_assert(KeyframeApplicable<Property<float>>);
static_assert(KeyframeApplicable<Property<ColorValue>>);
static_assert(KeyframeApplicable<Property<BlendMode>>);

TEST(KeyframeChannelSuffixTest, LastTwoBytes) {
  const struct {
    std::string_view name;
    std::optional<char> letter;
  } cases[] = {
      {"fill_color.g", 'g'}, {"fill_color_g", 'g'}, {"position.z", 'z'}, {".x", 'x'},
      {"x", std::nullopt},   {"Position.Y", std::nullopt}, {"color", std::nullopt},
      {"a-b", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(keyframe_channel_suffix(c.name), c.letter) << c.name;
}

TEST(KeyframeOpsTest, ListingGivesAbsentForNoKeyframesAndOneRecordPerKeyframe) {
  Property<float> empty(3.0f);
  EXPECT_EQ(get_keyframes_named(empty, "opacity"), std::nullopt);

  Property<float> p(0.0f);
  ASSERT_TRUE(p.add_keyframe_full({2.0, 5.0f, {0.1f, 0.2f}, {0.3f, 0.4f}, InterpolationType::Hold}));
  ASSERT_TRUE(p.add_keyframe(1.0f, 0.5));
  const auto records = get_keyframes_named(p, "opacity");
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0], record(0.5, 1.0f));
  Keyframe second = record(2.0, 5.0f);
  second.ease_in = {0.1f, 0.2f};
  second.ease_out = {0.3f, 0.4f};
  second.interpolation = InterpolationType::Hold;
  EXPECT_EQ((*records)[1], second);
}

TEST(KeyframeOpsTest, ListingReadsTheChannelNamedByTheSuffix) {
  Property<Vec2> position(Vec2{});
  ASSERT_TRUE(position.add_keyframe({1.0f, 2.0f}, 0.0));
  Property<Color> color(Color{});
  ASSERT_TRUE(color.add_keyframe({0.1f, 0.2f, 0.3f, 0.4f}, 0.0));
  Property<BlendMode> blend(BlendMode::Normal);
  ASSERT_TRUE(blend.add_keyframe(BlendMode::Luminosity, 0.0));
  Property<std::uint32_t> count(0u);
  ASSERT_TRUE(count.add_keyframe(7u, 0.0));
  Property<bool> flag(false);
  ASSERT_TRUE(flag.add_keyframe(true, 0.0));
  Property<std::string> text(std::string{});
  ASSERT_TRUE(text.add_keyframe("abc", 0.0));

  const auto first_value = [](const auto& property, std::string_view name) {
    return get_keyframes_named(property, name)->front().value;
  };
  const struct {
    float got;
    float expected;
    const char* what;
  } cases[] = {
      {first_value(position, "position.x"), 1.0f, "vec2 .x"},
      {first_value(position, "position_y"), 2.0f, "vec2 _y"},
      {first_value(position, "Position.Y"), 2.0f, "reading lower-cases the suffix"},
      {first_value(position, "position"), 1.0f, "vec2 without suffix reads x"},
      {first_value(position, "position.z"), 1.0f, "vec2 .z reads x"},
      {first_value(color, "color.g"), 0.2f, "color g"},
      {first_value(color, "color_A"), 0.4f, "color A"},
      {first_value(color, "color.x"), 0.1f, "color x reads r"},
      {first_value(color, "color"), 0.1f, "color without suffix reads r"},
      {first_value(blend, "blend_mode"), 17.0f, "enum index"},
      {first_value(count, "count"), 7.0f, "u32"},
      {first_value(flag, "flag"), 1.0f, "bool"},
      {first_value(text, "text.x"), 0.0f, "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(get_keyframes_named(color, "color")->front().color_value, std::nullopt);
}

TEST(KeyframeOpsTest, ApplyReplacesWithinToleranceElseInserts) {
  Property<float> p(0.0f);
  ASSERT_TRUE(p.add_keyframe(1.0f, 0.0));
  ASSERT_TRUE(p.add_keyframe(2.0f, 2.0));

  EXPECT_TRUE(apply_keyframe_named(p, "opacity", eased_record(0.0004, 5.0f)));
  ASSERT_EQ(p.keyframes().size(), 2u);
  EXPECT_EQ(p.keyframes()[0], (PropertyKeyframe<float>{0.0004, 5.0f, {0.25f, 0.5f},
                                                       {0.75f, 1.0f}, InterpolationType::Bezier}));

  EXPECT_TRUE(apply_keyframe_named(p, "opacity", record(0.0014, 6.0f)));
  ASSERT_EQ(p.keyframes().size(), 3u);
  EXPECT_EQ(p.keyframes()[1].time, 0.0014);
  EXPECT_EQ(p.keyframes()[1].value, 6.0f);
}

TEST(KeyframeOpsTest, ApplyRefusesNonFiniteRecordsOnEveryValueType) {
  Property<float> f(1.0f);
  Property<std::uint32_t> u(1u);
  Property<bool> b(true);
  Property<BlendMode> e(BlendMode::Add);
  Property<Vec2> v(Vec2{1.0f, 1.0f});
  Property<Color> c(Color{1.0f, 1.0f, 1.0f, 1.0f});
  Property<ColorValue> cv(ColorValue::make_solid({1.0f, 1.0f, 1.0f, 1.0f}));

  Keyframe nan_time = record(std::numeric_limits<double>::quiet_NaN(), 0.5f);
  Keyframe inf_time = record(std::numeric_limits<double>::infinity(), 0.5f);
  Keyframe nan_ease = record(1.0, 0.5f);
  nan_ease.ease_out = {kKeyframeOpsNaN, 0.0f};
  const Keyframe bad_records[] = {record(1.0, kKeyframeOpsNaN), record(1.0, kKeyframeOpsInf), record(1.0, -kKeyframeOpsInf),
                                  nan_time, inf_time, nan_ease};
  for (const Keyframe& k : bad_records) {
    EXPECT_FALSE(apply_keyframe_named(f, "opacity", k));
    EXPECT_FALSE(apply_keyframe_named(u, "count", k));
    EXPECT_FALSE(apply_keyframe_named(b, "visible", k));
    EXPECT_FALSE(apply_keyframe_named(e, "blend_mode.x", k));
    EXPECT_FALSE(apply_keyframe_named(v, "position", k));
    EXPECT_FALSE(apply_keyframe_named(v, "position.x", k));
    EXPECT_FALSE(apply_keyframe_named(c, "color.r", k));
    EXPECT_FALSE(apply_keyframe_named(cv, "fill_color.r", k));
  }
  Keyframe bad_colour = record(1.0, 0.5f);
  bad_colour.color_value = ColorValue::make_solid({kKeyframeOpsNaN, 0.0f, 0.0f, 1.0f});
  EXPECT_FALSE(apply_keyframe_named(cv, "fill_color", bad_colour));

  EXPECT_TRUE(f.keyframes().empty());
  EXPECT_TRUE(u.keyframes().empty());
  EXPECT_TRUE(b.keyframes().empty());
  EXPECT_TRUE(e.keyframes().empty());
  EXPECT_TRUE(v.keyframes().empty());
  EXPECT_TRUE(c.keyframes().empty());
  EXPECT_TRUE(cv.keyframes().empty());
}

TEST(KeyframeOpsTest, ApplyConvertsNumbersPerValueType) {
  const auto applied_u32 = [](float v) {
    Property<std::uint32_t> p(9u);
    EXPECT_TRUE(apply_keyframe_named(p, "count.x", record(0.0, v)));
    return p.keyframes().front().value;
  };
  EXPECT_EQ(applied_u32(2.7f), 2u);
  EXPECT_EQ(applied_u32(-1.0f), 0u);
  EXPECT_EQ(applied_u32(4294967295.0f), 4294967295u);  // 2^32 as f32 saturates
  EXPECT_EQ(applied_u32(1e20f), 4294967295u);
  EXPECT_EQ(applied_u32(16777216.0f), 16777216u);

  const auto applied_bool = [](float v) {
    Property<bool> p(false);
    EXPECT_TRUE(apply_keyframe_named(p, "visible", record(0.0, v)));
    return p.keyframes().front().value;
  };
  EXPECT_TRUE(applied_bool(0.5f));
  EXPECT_FALSE(applied_bool(0.49f));
}

TEST(KeyframeOpsTest, EnumIndexRoundsAndOutOfRangeNeedsASuffix) {
  Property<BlendMode> p(BlendMode::Normal);
  ASSERT_TRUE(p.add_keyframe(BlendMode::Multiply, 0.0));

  EXPECT_TRUE(apply_keyframe_named(p, "blend_mode", record(1.0, 2.5f)));
  EXPECT_EQ(p.evaluate(1.0), BlendMode::Screen);
  EXPECT_TRUE(apply_keyframe_named(p, "blend_mode", record(2.0, -3.0f)));
  EXPECT_EQ(p.evaluate(2.0), BlendMode::Normal);

  EXPECT_FALSE(apply_keyframe_named(p, "blend_mode", record(3.0, 18.0f)));
  EXPECT_EQ(p.keyframes().size(), 3u);
  // With a suffix an out-of-range index keys the value shown at that time.
  EXPECT_TRUE(apply_keyframe_named(p, "blend_mode.x", record(0.25, 18.0f)));
  EXPECT_EQ(p.keyframes().size(), 4u);
  EXPECT_EQ(p.keyframes()[1].time, 0.25);
  EXPECT_EQ(p.keyframes()[1].value, BlendMode::Multiply);
}

TEST(KeyframeOpsTest, VectorAndColourChannelsKeepTheOtherComponents) {
  Property<Vec2> position(Vec2{});
  ASSERT_TRUE(position.add_keyframe({0.0f, 0.0f}, 0.0));
  ASSERT_TRUE(position.add_keyframe({10.0f, 20.0f}, 1.0));
  EXPECT_TRUE(apply_keyframe_named(position, "position_y", record(0.5, 99.0f)));
  EXPECT_EQ(position.keyframes()[1].value, (Vec2{5.0f, 99.0f}));
  EXPECT_TRUE(apply_keyframe_named(position, "position.z", record(0.25, 99.0f)));
  EXPECT_EQ(position.keyframes()[1].value, (Vec2{2.5f, 49.5f}));
  // "Position.Y" has no lower-case suffix on this side: both components.
  EXPECT_TRUE(apply_keyframe_named(position, "Position.Y", record(1.0, 3.0f)));
  EXPECT_EQ(position.keyframes().back().value, (Vec2{3.0f, 3.0f}));

  Property<Color> color(Color{});
  ASSERT_TRUE(color.add_keyframe({1.0f, 0.0f, 0.0f, 1.0f}, 0.0));
  EXPECT_TRUE(apply_keyframe_named(color, "color.a", record(0.0, 0.5f)));
  EXPECT_EQ(color.keyframes().front().value, (Color{1.0f, 0.0f, 0.0f, 0.5f}));
  EXPECT_FALSE(apply_keyframe_named(color, "color", record(0.0, 0.25f)));
  EXPECT_TRUE(apply_keyframe_named(color, "color_z", record(0.0, 0.25f)));
  EXPECT_EQ(color.keyframes().front().value, (Color{1.0f, 0.0f, 0.0f, 0.5f}));
  EXPECT_EQ(color.keyframes().size(), 1u);
}

TEST(KeyframeOpsTest, ColourValueRecordsCarryTheWholeGradient) {
  ColorValue gradient = ColorValue::make_solid({0.0f, 0.0f, 0.0f, 1.0f});
  gradient.style = ColorStyle::Radial;
  const GradientStop stops[] = {{1, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
                                {2, 0.4f, {0.0f, 1.0f, 0.0f, 1.0f}},
                                {3, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}}};
  ASSERT_TRUE(gradient.set_gradient_stops(stops));
  Property<ColorValue> source(ColorValue{});
  ASSERT_TRUE(source.add_keyframe(gradient, 1.0));

  const auto records = get_keyframes_named(source, "fill_color.g");
  ASSERT_TRUE(records && records->size() == 1u);
  EXPECT_EQ(records->front().value, 0.0f);  // gradient_start's green
  EXPECT_EQ(records->front().color_value, gradient);

  for (std::string_view name : {"fill_color", "fill_color.g", "anything"}) {
    Property<ColorValue> target(ColorValue::make_solid({1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(apply_keyframe_named(target, name, records->front())) << name;
    EXPECT_EQ(target.keyframes().front().value, gradient) << name;
  }

  // Without a colour value only a channel suffix applies, as set_channel does.
  Property<ColorValue> solid(ColorValue::make_solid({1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(apply_keyframe_named(solid, "fill_color", record(0.0, 0.5f)));
  EXPECT_TRUE(apply_keyframe_named(solid, "fill_color_b", record(0.0, 0.5f)));
  EXPECT_EQ(solid.keyframes().front().value.solid, (Color{1.0f, 1.0f, 0.5f, 1.0f}));
}

TEST(KeyframeOpsTest, ValuesWithoutANumberKeyOnlyTheirCurrentValueWithASuffix) {
  Property<std::string> text(std::string("base"));
  ASSERT_TRUE(text.add_keyframe("A", 0.0));
  ASSERT_TRUE(text.add_keyframe("B", 1.0));
  EXPECT_FALSE(apply_keyframe_named(text, "text", record(2.0, 1.0f)));
  EXPECT_TRUE(apply_keyframe_named(text, "text.x", record(0.5, 1.0f)));
  ASSERT_EQ(text.keyframes().size(), 3u);
  EXPECT_EQ(text.keyframes()[1].value, "B");
}

}  // namespace
}  // namespace quorble::core
