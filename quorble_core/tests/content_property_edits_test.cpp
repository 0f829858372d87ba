// Edits that reach a content property by name through the float access:
// value application, track replacement and expression edits, on float
// fields and on one channel of a compound field.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/types/color.h"

namespace quorble::core {
namespace {

PropertyKeyframe<float> scalar_key(double time, float value) {
  return {time, value, {1.0f, 1.0f}, {0.0f, 0.0f}, InterpolationType::Linear};
}

std::vector<double> times_of(const Property<Color>& p) {
  std::vector<double> out;
  for (const auto& k : p.keyframes()) out.push_back(k.time);
  return out;
}

// Value application at a new time before the existing keyframes, and
// between them: every existing keyframe keeps all its channels, the new one
// takes its other channels from the field at its time.
TEST(ContentChannelEdits, ValueAppliedAtANewTimeKeepsEveryKeyframesChannels) {
  const Color first{0.125f, 0.25f, 0.375f, 0.5f};
  const Color last{0.625f, 0.75f, 0.875f, 1.0f};
  struct Case {
    double time;
    Color other_channels;  // the field's colour there before the edit
    std::vector<double> times;
  };
  for (const Case& c :
       {Case{0.5, first, {0.5, 1.0, 2.0}}, Case{1.5, Color{0.375f, 0.5f, 0.625f, 0.75f}, {1.0, 1.5, 2.0}}}) {
    SCOPED_TRACE(c.time);
    Content content(ShapeContent{});
    Property<Color>& p = content.get_if<ShapeContent>()->fill_gradient_start;
    p.add_keyframe(first, 1.0);
    p.add_keyframe(last, 2.0);
    bool applied = false;
    content.access_property_f32("fill_gradient_start.g", [&](Property<float>& t) {
      applied = t.add_keyframe(0.0625f, c.time);
    });
    EXPECT_TRUE(applied);
    ASSERT_EQ(times_of(p), c.times);
    for (const auto& k : p.keyframes()) {
      if (k.time == 1.0) {
        EXPECT_EQ(k.value, first);
      }
      if (k.time == 2.0) {
        EXPECT_EQ(k.value, last);
      }
      if (k.time == c.time) {
        Color want = c.other_channels;
        want.g = 0.0625f;
        EXPECT_EQ(k.value, want);
        EXPECT_EQ(k.interpolation, InterpolationType::Linear);
      }
    }
  }
}

// A channel track replacement that moves a keyframe past another and adds
// one: the moved keyframe carries its other channels, the added one takes
// the field's value at its time before the edit, none is lost.
TEST(ContentChannelEdits, TrackReplacementMovingPastAnotherKeepsChannelsWithTheirKeyframe) {
  Content content(ShapeContent{});
  Property<Color>& p = content.get_if<ShapeContent>()->stroke_gradient_end;
  p.add_keyframe(Color{0.0f, 0.125f, 0.0f, 1.0f}, 0.0);
  p.add_keyframe(Color{1.0f, 0.25f, 1.0f, 1.0f}, 2.0);
  p.add_keyframe(Color{0.0f, 0.375f, 0.0f, 0.5f}, 4.0);
  bool replaced = false;
  content.access_property_f32("stroke_gradient_end_g", [&](Property<float>& t) {
    // The key at 4 s moves to 1 s; a new key at 3 s.
    replaced = t.set_keyframes({scalar_key(0.0, 0.125f), scalar_key(2.0, 0.25f),
                                scalar_key(1.0, 0.375f), scalar_key(3.0, 0.9375f)});
  });
  EXPECT_TRUE(replaced);
  ASSERT_EQ(times_of(p), (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
  EXPECT_EQ(p.keyframes()[0].value, (Color{0.0f, 0.125f, 0.0f, 1.0f}));
  EXPECT_EQ(p.keyframes()[1].value, (Color{0.0f, 0.375f, 0.0f, 0.5f}));
  EXPECT_EQ(p.keyframes()[2].value, (Color{1.0f, 0.25f, 1.0f, 1.0f}));
  // Halfway between the keys at 2 s and 4 s as they stood.
  EXPECT_EQ(p.keyframes()[3].value, (Color{0.5f, 0.9375f, 0.5f, 0.75f}));
}

// Two track records at one time stay two keyframes, in track order.
TEST(ContentChannelEdits, EqualTimesInAChannelTrackAreNotMerged) {
  Content content(ShapeContent{});
  Property<Vec2>& p = content.get_if<ShapeContent>()->fill_gradient_center;
  p.add_keyframe(Vec2{1.0f, 2.0f}, 0.0);
  content.access_property_f32("fill_gradient_center.y", [&](Property<float>& t) {
    t.set_keyframes({scalar_key(0.0, 5.0f), scalar_key(1.0, 6.0f), scalar_key(1.0, 7.0f)});
  });
  ASSERT_EQ(p.keyframes().size(), 3u);
  EXPECT_EQ(p.keyframes()[0].value, (Vec2{1.0f, 5.0f}));
  EXPECT_EQ(p.keyframes()[1].value, (Vec2{1.0f, 6.0f}));
  EXPECT_EQ(p.keyframes()[2].value, (Vec2{1.0f, 7.0f}));
}

TEST(ContentFloatEdits, ValueWithinAMillisecondChangesThatKeyframeOnly) {
  Content shape(ShapeContent{});
  Property<float>& width = shape.get_if<ShapeContent>()->width;
  width.add_keyframe(1.0f, 1.0);
  width.add_keyframe(2.0f, 2.0);
  shape.access_property_f32("width", [](Property<float>& p) { p.add_keyframe(9.0f, 1.0005); });
  ASSERT_EQ(width.keyframes().size(), 2u);
  EXPECT_EQ(width.keyframes()[0].time, 1.0);
  EXPECT_EQ(width.keyframes()[0].value, 9.0f);
  EXPECT_EQ(width.keyframes()[1].value, 2.0f);
}

TEST(ContentFloatEdits, EmptyTrackRemovesEveryKeyframeKeepingBaseAndExpression) {
  Content shape(ShapeContent{});
  Property<float>& width = shape.get_if<ShapeContent>()->width;
  width.set_base(12.0f);
  width.set_expression("value * 2");
  width.add_keyframe(1.0f, 1.0);
  width.add_keyframe(2.0f, 2.0);
  bool replaced = false;
  shape.access_property_f32("ShapeContent.width",
                            [&](Property<float>& p) { replaced = p.set_keyframes({}); });
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(width.keyframes().empty());
  EXPECT_EQ(width.base(), 12.0f);
  EXPECT_EQ(width.expression(), std::optional<std::string>("value * 2"));
}

TEST(ContentChannelEdits, ExpressionThroughOneChannelBelongsToTheWholeField) {
  Content shape(ShapeContent{});
  Property<ColorValue>& fill = shape.get_if<ShapeContent>()->fill_color;
  shape.access_property_f32("fill_color.g",
                            [](Property<float>& p) { p.set_expression("wiggle(1, 2)"); });
  EXPECT_EQ(fill.expression(), std::optional<std::string>("wiggle(1, 2)"));
  for (const char* channel : {"fill_color.r", "fill_color_b", "fill_color.a"}) {
    std::optional<std::string> seen;
    shape.view_property_f32(channel, [&](const Property<float>& p) { seen = p.expression(); });
    EXPECT_EQ(seen, fill.expression()) << channel;
  }
  shape.access_property_f32("fill_color.r", [](Property<float>& p) { p.set_expression(std::nullopt); });
  EXPECT_EQ(fill.expression(), std::nullopt);
}

// A 2-D vector has no z: the access declines the name, so an edit through
// it is not reported as done while its values are dropped.
TEST(ContentChannelEdits, VectorZChannelIsNotFoundAndChangesNothing) {
  Content text(TextContent{});
  text.set_base_f32("content_offset.x", 3.0f);
  const Content before = text;
  bool ran = false;
  const bool found = text.access_property_f32("content_offset.z", [&](Property<float>& p) {
    ran = true;
    p.set_base(99.0f);
    p.add_keyframe(5.0f, 1.0);
  });
  EXPECT_FALSE(found);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(text == before);
  // Reading it gives the x component, as every other letter but y does.
  std::optional<float> seen;
  text.view_property_f32("content_offset.z", [&](const Property<float>& p) { seen = p.base(); });
  EXPECT_EQ(seen, 3.0f);
}

}  // namespace
}  // namespace quorble::core
