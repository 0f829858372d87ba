#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/component_macros/channel_access.h"
#include "core/component_macros/channel_view.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/enums.h"

namespace quorble::core {
namespace {

ColorValue gradient_with_stops(std::uint32_t count) {
  ColorValue v = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 0.2f});
  v.style = ColorStyle::Linear;
  v.gradient_stop_count = count;
  return v;
}

std::vector<double> times_of(const Property<Vec2>& p) {
  std::vector<double> t;
  for (const auto& k : p.keyframes()) t.push_back(k.time);
  return t;
}

// ---- views ---------------------------------------------------------------------------

std::optional<float> base_through_view(const auto& property, std::string_view name) {
  return view_property_f32_channel(property, name,
                                   [](const Property<float>& t) { return t.base(); });
}

TEST(ChannelView, ReadsTheChannelTheSuffixSelects) {
  Property<ColorValue> solid(ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 0.4f}));
  Property<ColorValue> linear(gradient_with_stops(3));
  Property<Color> color(Color{0.1f, 0.2f, 0.3f, 0.4f});
  Property<Vec2> vec(Vec2{3.0f, 4.0f});

  EXPECT_EQ(base_through_view(solid, "fill.a"), 0.4f);
  EXPECT_EQ(base_through_view(solid, "fill_a"), 0.4f);
  EXPECT_EQ(base_through_view(linear, "fill.a"), linear.base().gradient_start.a);
  EXPECT_EQ(base_through_view(solid, "fill.x"), 0.1f);
  EXPECT_EQ(base_through_view(solid, "fill.G"), 0.2f);
  EXPECT_EQ(base_through_view(vec, "offset.x"), 3.0f);
  EXPECT_EQ(base_through_view(vec, "offset.z"), 3.0f);
  EXPECT_EQ(base_through_view(vec, "offset.r"), 3.0f);
  EXPECT_EQ(base_through_view(vec, "offset_y"), 4.0f);
  EXPECT_EQ(base_through_view(Property<bool>(true), "flag"), 1.0f);
  EXPECT_EQ(base_through_view(Property<bool>(true), "flag.y"), 1.0f);
  EXPECT_EQ(base_through_view(Property<BlendMode>(BlendMode::Luminosity), "mode"), 17.0f);
  EXPECT_EQ(base_through_view(Property<BlendMode>(BlendMode::Normal), "mode"), 0.0f);
  EXPECT_EQ(base_through_view(Property<std::uint32_t>(16777217u), "count"), 16777216.0f);
}

TEST(ChannelView, GivesNothingWithoutAnAcceptedChannel) {
  int calls = 0;
  const auto count = [&calls](const Property<float>&) { ++calls; };
  EXPECT_FALSE(view_property_f32_channel(Property<Color>(Color{}), "tint.x", count));
  EXPECT_FALSE(view_property_f32_channel(Property<Color>(Color{}), "tint", count));
  EXPECT_FALSE(view_property_f32_channel(Property<ColorValue>(ColorValue{}), "fill", count));
  EXPECT_FALSE(view_property_f32_channel(Property<Vec2>(Vec2{}), "o", count));
  EXPECT_FALSE(view_property_f32_channel(Property<TextStyleRuns>(TextStyleRuns{}), "runs", count));
  EXPECT_EQ(calls, 0);
}

TEST(ChannelView, MirrorsKeyframesAndExpressionWithoutRounding) {
  Property<bool> flag(false);
  flag.add_keyframe_full({1.0, false, {0.1f, 0.2f}, {0.3f, 0.4f}, InterpolationType::Linear});
  flag.add_keyframe_full({2.0, true, {1.0f, 1.0f}, {0.0f, 0.0f}, InterpolationType::Hold});
  flag.set_expression(std::string());
  view_property_f32_channel(flag, "visible", [](const Property<float>& t) {
    ASSERT_EQ(t.keyframes().size(), 2u);
    EXPECT_EQ(t.keyframes()[0].ease_in, (Vec2{0.1f, 0.2f}));
    EXPECT_EQ(t.keyframes()[1].interpolation, InterpolationType::Hold);
    EXPECT_EQ(t.expression(), std::optional<std::string>(""));
    EXPECT_FLOAT_EQ(t.evaluate(1.5), 0.5f);
  });

  Property<TextStyleRuns> runs{TextStyleRuns{}};
  runs.add_keyframe_full({0.5, TextStyleRuns{}, {1, 1}, {0, 0}, InterpolationType::Hold});
  const auto n = view_property_f32_channel(runs, "runs.x", [](const Property<float>& t) {
    EXPECT_EQ(t.base(), 0.0f);
    EXPECT_FALSE(t.expression().has_value());
    return t.keyframes().size();
  });
  EXPECT_EQ(n, std::optional<std::size_t>(1));
}

// ---- write-back ------------------------------------------------------------------------

Property<Vec2> vec2_with_keys() {
  Property<Vec2> p(Vec2{0.0f, 0.0f});
  p.add_keyframe(Vec2{1.0f, 2.0f}, 1.0);
  p.add_keyframe(Vec2{3.0f, 4.0f}, 2.0);
  return p;
}

TEST(ChannelWriteBack, MovedKeyframeCarriesItsOtherChannel) {
  Property<Vec2> p = vec2_with_keys();
  const auto recorded = times_of(p);
  Property<float> track(0.0f);
  track.set_keyframes({{1.5, 10.0f, {0.2f, 0.3f}, {0.4f, 0.5f}, InterpolationType::Bezier},
                       {2.0, 4.0f, {1, 1}, {0, 0}, InterpolationType::Linear}});
  write_back_vec2_channel(p, std::move(track), 'y', recorded);
  ASSERT_EQ(p.keyframes().size(), 2u);
  EXPECT_EQ(p.keyframes()[0].time, 1.5);
  EXPECT_EQ(p.keyframes()[0].value, (Vec2{1.0f, 10.0f}));
  EXPECT_EQ(p.keyframes()[0].interpolation, InterpolationType::Bezier);
  EXPECT_EQ(p.keyframes()[0].ease_out, (Vec2{0.4f, 0.5f}));
  EXPECT_EQ(p.keyframes()[1].time, 2.0);
}

TEST(ChannelWriteBack, AddedKeyframeTakesTheEvaluatedOtherChannels) {
  Property<Vec2> p(Vec2{});
  p.add_keyframe(Vec2{0.0f, 0.0f}, 1.0);
  p.add_keyframe(Vec2{4.0f, 16.0f}, 5.0);  // (2, 8) at 3.0
  // A track keyframe past the recorded ones stands for a keyframe the
  // editor added.
  Property<float> track(0.0f);
  track.set_keyframes({{3.0, 5.0f, {1, 1}, {0, 0}, InterpolationType::Linear}});
  write_back_vec2_channel(p, std::move(track), 'x', {});
  ASSERT_EQ(p.keyframes().size(), 3u);
  EXPECT_EQ(p.keyframes()[1].time, 3.0);
  EXPECT_EQ(p.keyframes()[1].value, (Vec2{5.0f, 8.0f}));
}

TEST(ChannelWriteBack, NeverRemovesAndKeepsOrderAfterSwaps) {
  Property<Vec2> p = vec2_with_keys();
  const auto recorded = times_of(p);
  Property<float> deleted(0.0f);
  deleted.set_keyframes({{1.0, 1.0f, {1, 1}, {0, 0}, InterpolationType::Linear}});
  write_back_vec2_channel(p, std::move(deleted), 'x', recorded);
  EXPECT_EQ(times_of(p), (std::vector<double>{1.0, 2.0}));

  // The editor moves 1.0 to 2.5 while 2.0 stays.
  Property<float> swapped(0.0f);
  swapped.set_keyframes({{2.0, 3.0f, {1, 1}, {0, 0}, InterpolationType::Linear},
                         {2.5, 1.0f, {1, 1}, {0, 0}, InterpolationType::Linear}});
  // Track order follows time, so pass the recorded times in track order.
  const std::vector<double> recorded_in_track_order{2.0, 1.0};
  write_back_vec2_channel(p, std::move(swapped), 'x', recorded_in_track_order);
  EXPECT_EQ(times_of(p), (std::vector<double>{2.0, 2.5}));
  EXPECT_EQ(p.keyframes()[1].value, (Vec2{1.0f, 2.0f}));
}

TEST(ChannelWriteBack, UnmatchedRecordedTimeOverwritesTheKeyframeNearItsOwnTime) {
  Property<Vec2> p(Vec2{});
  p.add_keyframe_full({1.0, Vec2{1.0f, 2.0f}, {1, 1}, {0, 0}, InterpolationType::Linear});
  Property<float> track(0.0f);
  track.set_keyframes({{1.0004, 9.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, InterpolationType::Hold}});
  const std::vector<double> stale{7.0};
  write_back_vec2_channel(p, std::move(track), 'x', stale);
  ASSERT_EQ(p.keyframes().size(), 1u);
  EXPECT_EQ(p.keyframes()[0].time, 1.0004);
  EXPECT_EQ(p.keyframes()[0].value, (Vec2{9.0f, 2.0f}));
  EXPECT_EQ(p.keyframes()[0].interpolation, InterpolationType::Hold);
}

TEST(ChannelWriteBack, ExpressionFollowsTheTrack) {
  struct Case {
    std::optional<std::string> before;
    std::optional<std::string> edited;  // what the editor leaves in the track
  };
  for (const Case& c : {Case{"time", "time"}, Case{"time", std::nullopt}, Case{"time", "wiggle"},
                        Case{std::nullopt, "x"}}) {
    Property<Color> p(Color{});
    p.set_expression(c.before);
    access_property_f32_channel(p, "tint.r",
                                [&](Property<float>& t) { t.set_expression(c.edited); });
    EXPECT_EQ(p.expression(), c.edited);
  }
}

TEST(ChannelWriteBack, ColorValueChannelFollowsTheStyle) {
  Property<ColorValue> solid(ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 0.2f}));
  access_property_f32_channel(solid, "fill.a", [](Property<float>& t) { t.set_base(0.7f); });
  EXPECT_EQ(solid.base().solid, (Color{0.1f, 0.2f, 0.3f, 0.7f}));

  Property<ColorValue> linear(gradient_with_stops(3));
  access_property_f32_channel(linear, "fill_a", [](Property<float>& t) { t.set_base(0.5f); });
  EXPECT_EQ(linear.base().gradient_start.a, 0.5f);
  EXPECT_EQ(linear.base().gradient_stops[0].color.a, 0.5f);
  EXPECT_EQ(linear.base().solid.a, 0.2f);
}

// ---- accessors -------------------------------------------------------------------------

TEST(ChannelAccess, ColourNamesAlwaysSelectAChannel) {
  for (std::string_view name : {"tint", "tint.x"}) {
    Property<Color> p(Color{0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_TRUE(access_property_f32_channel(p, name, [](Property<float>& t) { t.set_base(0.9f); }));
    EXPECT_EQ(p.base(), (Color{0.9f, 0.2f, 0.3f, 0.4f})) << name;
  }
}

TEST(ChannelAccess, Vec2DeclinesNamesWithoutXOrY) {
  // ".z" is declined as well: a 2-D vector has no z, and accepting the edit
  // would drop it silently.
  for (std::string_view name : {"offset", "offset.z", "offset.g"}) {
    Property<Vec2> p = vec2_with_keys();
    const Property<Vec2> before = p;
    bool called = false;
    EXPECT_FALSE(access_property_f32_channel(p, name, [&](Property<float>&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(p, before) << name;
  }
}

TEST(ChannelAccess, KeyframeEditChangesOnlyTheSelectedChannel) {
  Property<Color> p(Color{});
  p.add_keyframe(Color{0.1f, 0.2f, 0.3f, 0.4f}, 1.0);
  access_property_f32_channel(p, "tint.g", [](Property<float>& t) {
    t.add_keyframe(0.8f, 1.0);  // overwrites the value at 1.0
  });
  ASSERT_EQ(p.keyframes().size(), 1u);
  EXPECT_EQ(p.keyframes()[0].value, (Color{0.1f, 0.8f, 0.3f, 0.4f}));
}

// A keyframe moved and re-valued in one edit follows, carrying its other
// channel, as the write-back given the recorded times does.
TEST(ChannelAccess, MovedAndRevaluedKeyframeFollows) {
  Property<Vec2> p = vec2_with_keys();  // 1.0 (1, 2), 2.0 (3, 4)
  ASSERT_TRUE(access_property_f32_channel(p, "offset.y", [](Property<float>& t) {
    auto keys = std::vector<PropertyKeyframe<float>>(t.keyframes().begin(), t.keyframes().end());
    keys[0].time = 1.5;
    keys[0].value = 10.0f;
    keys[0].interpolation = InterpolationType::Hold;
    t.set_keyframes(std::move(keys));
  }));
  ASSERT_EQ(times_of(p), (std::vector<double>{1.5, 2.0}));
  EXPECT_EQ(p.keyframes()[0].value, (Vec2{1.0f, 10.0f}));
  EXPECT_EQ(p.keyframes()[0].interpolation, InterpolationType::Hold);
  EXPECT_EQ(p.keyframes()[1].value, (Vec2{3.0f, 4.0f}));
}

// Keyframes with equal channel values moved past each other cannot be told
// apart: the other channels keep their time order.
TEST(ChannelAccess, AmbiguousSwapKeepsTheOtherChannelsInTimeOrder) {
  Property<Vec2> p(Vec2{});
  p.add_keyframe(Vec2{5.0f, 1.0f}, 1.0);
  p.add_keyframe(Vec2{5.0f, 2.0f}, 2.0);
  ASSERT_TRUE(access_property_f32_channel(p, "offset.x", [](Property<float>& t) {
    t.set_keyframes({{3.0, 5.0f, {1, 1}, {0, 0}, InterpolationType::Linear},
                     {0.5, 5.0f, {1, 1}, {0, 0}, InterpolationType::Linear}});
  }));
  ASSERT_EQ(times_of(p), (std::vector<double>{0.5, 3.0}));
  EXPECT_EQ(p.keyframes()[0].value, (Vec2{5.0f, 1.0f}));
  EXPECT_EQ(p.keyframes()[1].value, (Vec2{5.0f, 2.0f}));
}

}  // namespace
}  // namespace quorble::core
