#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/hash.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/motion_blur.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

// Write access by name through one layer component, and the basic colour
// effects' records as that access and the views see them.

namespace quorble::core {
namespace {

template <class K>
K& access_record(LayerComponent& entry) {
  K* record = entry.effect() != nullptr ? entry.effect()->get_if<K>() : nullptr;
  if (record == nullptr) throw std::logic_error("entry holds another effect");
  return *record;
}
template <class K>
K& access_content(LayerComponent& entry) {
  K* record = entry.content() != nullptr ? entry.content()->get_if<K>() : nullptr;
  if (record == nullptr) throw std::logic_error("entry holds another content");
  return *record;
}

LayerComponent access_effect(EffectKind kind) { return LayerComponent(Effect::create_default(kind)); }

constexpr Color kAccessRed{1.0f, 0.0f, 0.0f, 0.5f};

// ---- scalar access over the colour effects --------------------------------------------------

TEST(LayerComponentAccess, ThresholdScalarNamesReachTheirChannel) {
  struct Case {
    std::string_view name;
    const char* field;  // "threshold", "low_color" or "high_color"
    char channel;       // for the colours
  };
  const Case cases[] = {
      {"low_color.g", "low_color", 'g'},
      {"Threshold.high_color_a", "high_color", 'a'},
      {"low_color", "low_color", 'r'},
      {"low_color.x", "low_color", 'r'},
      {"ThresholdEffect.low_color_b", "low_color", 'b'},
      {"Threshold.threshold", "threshold", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    LayerComponent entry = access_effect(EffectKind::Threshold);
    const ThresholdEffect before = access_record<ThresholdEffect>(entry);
    int runs = 0;
    EXPECT_TRUE(entry.access_property_f32(c.name, [&](Property<float>& p) {
      ++runs;
      p.set_base(0.25f);
    }));
    EXPECT_EQ(runs, 1);
    ThresholdEffect want = before;
    if (std::string_view(c.field) == "threshold") {
      want.threshold.set_base(0.25f);
    } else {
      Property<ColorValue>& colour =
          std::string_view(c.field) == "low_color" ? want.low_color : want.high_color;
      ColorValue v = colour.base();
      Animatable<ColorValue>::set_channel(v, c.channel, 0.25f);
      colour.set_base(v);
    }
    EXPECT_EQ(access_record<ThresholdEffect>(entry), want);
  }
}

TEST(LayerComponentAccess, ScalarAccessAnswersNoNameOnKindsWithoutScalars) {
  struct Case {
    EffectKind kind;
    std::string_view name;
  };
  const Case cases[] = {
      {EffectKind::Blur, "Transform(effect).radius"},  // the rewrite is the transform kind's
      {EffectKind::Posterize, "levels"},
      {EffectKind::Posterize, "is_enabled"},
      {EffectKind::Posterize, "Posterize.levels"},
      {EffectKind::Blend, "is_enabled"},
      {EffectKind::Blend, "opacity"},
      {EffectKind::Mask, "is_enabled"},
      {EffectKind::Mask, ""},
      {EffectKind::Unmult, "is_enabled"},
      {EffectKind::Unmult, "UnmultEffect.is_enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    LayerComponent entry = access_effect(c.kind);
    const Effect before = *entry.effect();
    bool ran = false;
    EXPECT_FALSE(entry.access_property_f32(c.name, [&](Property<float>& p) {
      ran = true;
      p.set_base(123.0f);
    }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(*entry.effect(), before);
  }
  // The rewrite does reach the transform kind's own fields.
  LayerComponent t = access_effect(EffectKind::Transform);
  EXPECT_TRUE(t.access_property_f32("Transform(effect).opacity",
                                    [](Property<float>& p) { p.set_base(0.5f); }));
  EXPECT_EQ(t.get_property("opacity"), 0.5f);
}

// ---- which names reach which property, per value type ----------------------------------------

enum class AccessType { Vec2, Color, ColorValue, String, Bool, U32 };

// Runs the typed access for `type`; true when a field served the name. The
// operation writes nothing, so a served name leaves the entry as it was.
bool access_served(LayerComponent& entry, AccessType type, std::string_view name) {
  int runs = 0;
  bool served = false;
  switch (type) {
    case AccessType::Vec2:
      served = entry.access_property_vec2(name, [&](Property<Vec2>&) { ++runs; });
      break;
    case AccessType::Color:
      served = entry.access_property_color(name, [&](Property<Color>&) { ++runs; });
      break;
    case AccessType::ColorValue:
      served = entry.access_property_color_value(name, [&](Property<ColorValue>&) { ++runs; });
      break;
    case AccessType::String:
      served = entry.access_property_string(name, [&](Property<std::string>&) { ++runs; });
      break;
    case AccessType::Bool:
      served = entry.access_property_bool(name, [&](Property<bool>&) { ++runs; });
      break;
    case AccessType::U32:
      served = entry.access_property_u32(name, [&](Property<std::uint32_t>&) { ++runs; });
      break;
  }
  EXPECT_EQ(runs, served ? 1 : 0);
  return served;
}

TEST(LayerComponentAccess, NamesReachTheWholePropertyOfTheirType) {
  using A = AccessType;
  const auto shape = [] { return LayerComponent(Content(ShapeContent{})); };
  const auto text = [] { return LayerComponent(Content(TextContent{})); };
  const auto particle = [] { return LayerComponent(Content::create_default(ContentKind::Particle)); };
  const auto solid = [] { return LayerComponent(Content::create_default(ContentKind::Solid)); };
  const auto transform = [] { return LayerComponent(TransformEffect{}); };
  const auto motion_blur = [] { return LayerComponent(MotionBlurComponent{}); };
  const auto fx = [](EffectKind kind) { return [kind] { return access_effect(kind); }; };
  struct Case {
    std::function<LayerComponent()> entry;
    AccessType type;
    std::string_view name;
    bool served;
  };
  const Case cases[] = {
      {shape, A::Vec2, "fill_gradient_center", true},
      {shape, A::Vec2, "ShapeContent.fill_gradient_center", true},
      {shape, A::Vec2, "fill_gradient_center.x", true},
      {shape, A::Vec2, "fill_gradient_center_y", true},
      {shape, A::Vec2, "fill_gradient_start", false},
      {shape, A::Vec2, "fill_color", false},
      {shape, A::Vec2, "content_offset", false},
      {text, A::Vec2, "content_offset", true},
      {particle, A::Vec2, "emitter_size", true},
      {particle, A::Vec2, "emitter_x", false},
      {fx(EffectKind::Particle), A::Vec2, "emitter_size", true},
      {solid, A::Vec2, "fill_color", false},
      {transform, A::Vec2, "position", false},
      {fx(EffectKind::Transform), A::Vec2, "Transform(effect).anchor_point", false},

      {shape, A::Color, "fill_gradient_start", true},
      {shape, A::Color, "ShapeContent.fill_gradient_start", true},
      {shape, A::Color, "fill_gradient_start.r", true},
      {shape, A::Color, "fill_gradient_start_a", true},
      {shape, A::Color, "fill_color", false},
      {shape, A::Color, "fill_gradient_center", false},
      {text, A::Color, "stroke_gradient_end", true},
      {fx(EffectKind::ColorControl), A::Color, "value", false},

      {shape, A::ColorValue, "fill_color.g", true},
      {shape, A::ColorValue, "fill_color_b", true},
      {shape, A::ColorValue, "ShapeContent.fill_color", true},
      {shape, A::ColorValue, "fill_color.R", false},
      {shape, A::ColorValue, "stroke_width", false},
      {fx(EffectKind::Glow), A::ColorValue, "Glow.color", true},
      {fx(EffectKind::Glow), A::ColorValue, "GlowEffect.color", true},
      {fx(EffectKind::Blur), A::ColorValue, "color", false},
      {fx(EffectKind::Threshold), A::ColorValue, "low_color.r", true},
      {fx(EffectKind::Threshold), A::ColorValue, "Threshold.high_color", true},
      {fx(EffectKind::Threshold), A::ColorValue, "threshold", false},
      {fx(EffectKind::ColorControl), A::ColorValue, "value", true},
      {transform, A::ColorValue, "opacity", false},

      {text, A::String, "TextContent.font_family", true},
      {text, A::String, "font_family.x", true},
      {text, A::String, "font_family_r", true},
      {text, A::String, "font_size", false},
      {shape, A::String, "asset_id", false},
      {fx(EffectKind::TextControl), A::String, "value", true},

      {text, A::Bool, "kerning", true},
      {text, A::Bool, "bold.x", true},
      {text, A::Bool, "align", false},
      {motion_blur, A::Bool, "is_enabled", true},
      {transform, A::Bool, "lock_scale", true},
      {transform, A::Bool, "is_enabled", false},
      {fx(EffectKind::Transform), A::Bool, "Transform(effect).lock_scale", true},
      {fx(EffectKind::Transform), A::Bool, "is_enabled", true},  // the effect's own switch
      {motion_blur, A::Bool, "samples", false},
      {motion_blur, A::Bool, "shutter_angle", false},
      {motion_blur, A::U32, "samples", true},
      {motion_blur, A::U32, "MotionBlurComponent.samples", true},
      {motion_blur, A::U32, "shutter_angle", false},
      {fx(EffectKind::Posterize), A::U32, "Posterize.levels", true},
      {fx(EffectKind::Posterize), A::Bool, "is_enabled", true},
      {fx(EffectKind::Exposure), A::Bool, "Exposure.is_enabled", true},
      {fx(EffectKind::Exposure), A::Bool, "exposure", false},
      {fx(EffectKind::HueSaturation), A::Bool, "saturation.y", false},
  };
  for (const Case& c : cases) {
    LayerComponent entry = c.entry();
    SCOPED_TRACE(std::string(entry.display_name()) + " " + std::string(c.name));
    EXPECT_EQ(access_served(entry, c.type, c.name), c.served);
  }
}

// An expression set through any accepted name lands on the whole property.
TEST(LayerComponentAccess, ExpressionThroughAChannelFormLandsOnTheWholeVectorAndColour) {
  LayerComponent shape(Content(ShapeContent{}));
  shape.access_property_vec2("fill_gradient_center.x",
                             [](Property<Vec2>& p) { p.set_expression("[1, 2]"); });
  shape.access_property_color("fill_gradient_start_a",
                              [](Property<Color>& p) { p.set_expression(""); });
  const ShapeContent& s = access_content<ShapeContent>(shape);
  EXPECT_EQ(s.fill_gradient_center.expression(), std::optional<std::string>("[1, 2]"));
  EXPECT_EQ(s.fill_gradient_start.expression(), std::optional<std::string>(""));
}

// Integers and switches aimed at an animated property of another type fall
// back to a generic Hold keyframe of the number.
TEST(LayerComponentAccess, TimedIntegerAndSwitchWritesFallBackToAHoldKeyframe) {
  struct Case {
    PropertyValue value;
    std::string_view name;
    float number;
  };
  const Case cases[] = {
      {u32_value(3), "opacity", 3.0f},
      {bool_value(true), "LayerTransform.opacity", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    LayerComponent t{TransformEffect{}};
    t.layer_transform()->opacity.add_keyframe(0.5f, 0.0);
    t.apply_property_value(c.name, c.value, 2.0);
    const auto& keys = t.layer_transform()->opacity.keyframes();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].time, 2.0);
    EXPECT_EQ(keys[1].value, c.number);
    EXPECT_EQ(keys[1].interpolation, InterpolationType::Hold);
  }
  LayerComponent t{TransformEffect{}};
  t.layer_transform()->lock_scale.add_keyframe(false, 0.0);
  t.apply_property_value("lock_scale", bool_value(true), 1.0);
  ASSERT_EQ(t.layer_transform()->lock_scale.keyframes().size(), 2u);
  EXPECT_TRUE(t.layer_transform()->lock_scale.keyframes()[1].value);
  EXPECT_EQ(t.layer_transform()->lock_scale.keyframes()[1].interpolation, InterpolationType::Hold);
}

// ---- timed writes --------------------------------------------------------------------------

TEST(LayerComponentAccess, TimedScalarWriteOnAnEffectField) {
  LayerComponent entry = access_effect(EffectKind::Exposure);
  Property<float>& exposure = access_record<ExposureEffect>(entry).exposure;
  exposure.add_keyframe(0.0f, 0.0);
  exposure.add_keyframe(1.0f, 1.0);
  entry.apply_property_value("Exposure.exposure", float_value(0.5f), 1.0004);
  ASSERT_EQ(exposure.keyframes().size(), 2u);
  EXPECT_EQ(exposure.keyframes()[1].time, 1.0);
  EXPECT_EQ(exposure.keyframes()[1].value, 0.5f);
  EXPECT_EQ(exposure.cached_segment(), -1);

  entry.apply_property_value("exposure", float_value(0.7f), 1.002);
  ASSERT_EQ(exposure.keyframes().size(), 3u);
  const auto& added = exposure.keyframes()[2];
  EXPECT_EQ(added.time, 1.002);
  EXPECT_EQ(added.value, 0.7f);
  EXPECT_EQ(added.ease_in, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(added.ease_out, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(added.interpolation, InterpolationType::Linear);
  EXPECT_EQ(exposure.base(), 0.0f);
}

// 2.001 - 2.0 is just below 0.001 in binary64, so a write there still
// lands on the keyframe at 2.0; 2.0015 is clearly past it.
TEST(LayerComponentAccess, TimedVectorWriteReplacesWithinAMillisecond) {
  struct Case {
    double time;
    std::size_t count;
    std::size_t written;  // index of the keyframe holding the value
    double written_time;
  };
  const Case cases[] = {
      {2.0009, 2, 1, 2.0},
      {2.001, 2, 1, 2.0},
      {2.0015, 3, 2, 2.0015},
      {1.0, 3, 1, 1.0},
      {-0.5, 3, 0, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    LayerComponent shape(Content(ShapeContent{}));
    Property<Vec2>& centre = access_content<ShapeContent>(shape).fill_gradient_center;
    centre.add_keyframe_full({0.0, Vec2{1, 1}, Vec2{0.2f, 0.2f}, Vec2{0.4f, 0.4f},
                              InterpolationType::Bezier});
    centre.add_keyframe_full({2.0, Vec2{2, 2}, Vec2{0.3f, 0.3f}, Vec2{0.6f, 0.6f},
                              InterpolationType::Bezier});
    shape.apply_property_value("ShapeContent.fill_gradient_center", PropertyValue(Vec2{9, 9}),
                               c.time);
    const auto keys = centre.keyframes();
    ASSERT_EQ(keys.size(), c.count);
    EXPECT_EQ(keys[c.written].time, c.written_time);
    EXPECT_EQ(keys[c.written].value, (Vec2{9, 9}));
    const auto expected_interpolation =
        c.count == 2 ? InterpolationType::Bezier : InterpolationType::Linear;
    EXPECT_EQ(keys[c.written].interpolation, expected_interpolation);
    for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].time, keys[i].time);
  }
}

TEST(LayerComponentAccess, TimedTextWriteInsertsAHoldKeyframeBetween) {
  LayerComponent text(Content(TextContent{}));
  Property<std::string>& body = access_content<TextContent>(text).text;
  body.add_keyframe("first", 0.0);
  body.add_keyframe("last", 4.0);
  text.apply_property_value("TextContent.text", string_value("middle"), 2.0);
  const auto keys = body.keyframes();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].time, 2.0);
  EXPECT_EQ(keys[1].value, "middle");
  EXPECT_EQ(keys[1].interpolation, InterpolationType::Hold);
  EXPECT_EQ(keys[1].ease_in, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(keys[1].ease_out, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(keys[2].value, "last");
}

// ---- colours and paints ------------------------------------------------------------------

ColorValue access_three_stop_gradient() {
  ColorValue g;
  g.style = ColorStyle::Linear;
  const GradientStop stops[] = {{1, 0.0f, Color{0, 0, 1, 1}},
                                {2, 0.5f, Color{0, 1, 0, 1}},
                                {3, 1.0f, Color{1, 1, 1, 1}}};
  g.set_gradient_stops(stops);
  g.gradient_angle = 30.0f;
  return g;
}

TEST(LayerComponentAccess, AColourOverAGradientMakesASolidBaseEitherWay) {
  for (const bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "apply_property_value" : "set_property_unified");
    LayerComponent shape(Content(ShapeContent{}));
    Property<ColorValue>& fill = access_content<ShapeContent>(shape).fill_color;
    fill.set_base(access_three_stop_gradient());
    fill.set_expression("value");
    const PropertyValue red(std::in_place_index<3>, kAccessRed);
    if (timed) {
      shape.apply_property_value("fill_color", red, 3.0);
    } else {
      shape.set_property_unified("fill_color", red);
    }
    const ColorValue& v = fill.base();
    EXPECT_EQ(v, ColorValue::make_solid(kAccessRed));
    EXPECT_EQ(v.style, ColorStyle::Solid);
    EXPECT_EQ(v.gradient_stop_count, 0u);
    for (const GradientStop& s : v.gradient_stops) EXPECT_EQ(s.color, kAccessRed);
    EXPECT_EQ(v.gradient_length, 200.0f);
    EXPECT_FALSE(fill.has_keyframes());
    EXPECT_EQ(fill.expression(), std::optional<std::string>("value"));
  }
}

TEST(LayerComponentAccess, TimedPaintWritesOnAnAnimatedColourValue) {
  const ColorValue paint = access_three_stop_gradient();
  struct Case {
    double time;
    std::vector<double> times;  // after the write
    std::size_t written;
  };
  const Case cases[] = {
      {2.0005, {0.0, 2.0}, 1},
      {2.002, {0.0, 2.0, 2.002}, 2},
      {1.0, {0.0, 1.0, 2.0}, 1},
      {-0.5, {-0.5, 0.0, 2.0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    LayerComponent entry = access_effect(EffectKind::Threshold);
    Property<ColorValue>& low = access_record<ThresholdEffect>(entry).low_color;
    low.add_keyframe_full({0.0, ColorValue::make_solid(Color{0, 0, 0, 1}), Vec2{0.5f, 0.5f},
                           Vec2{0.5f, 0.5f}, InterpolationType::Hold});
    low.add_keyframe_full({2.0, ColorValue::make_solid(Color{1, 1, 1, 1}), Vec2{0.5f, 0.5f},
                           Vec2{0.5f, 0.5f}, InterpolationType::Hold});
    (void)low.evaluate(1.0);  // fills the segment cache
    const ColorValue base_before = low.base();
    entry.apply_property_value("Threshold.low_color", PropertyValue(std::in_place_index<4>, paint),
                               c.time);
    const auto keys = low.keyframes();
    ASSERT_EQ(keys.size(), c.times.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].time, c.times[i]) << i;
    EXPECT_EQ(keys[c.written].value, paint);
    const bool added = keys.size() == 3;
    EXPECT_EQ(keys[c.written].interpolation,
              added ? InterpolationType::Linear : InterpolationType::Hold);
    EXPECT_EQ(keys[c.written].ease_in, added ? (Vec2{1.0f, 1.0f}) : (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(low.base(), base_before);
    EXPECT_EQ(low.cached_segment(), -1);
  }

  // The first keyframe within a millisecond takes the paint, in list order.
  LayerComponent entry = access_effect(EffectKind::Threshold);
  Property<ColorValue>& high = access_record<ThresholdEffect>(entry).high_color;
  high.set_keyframes({{1.0, ColorValue::make_solid(Color{0, 0, 0, 1}), kDefaultEaseIn,
                       kDefaultEaseOut, InterpolationType::Linear},
                      {1.0008, ColorValue::make_solid(Color{0, 0, 0, 1}), kDefaultEaseIn,
                       kDefaultEaseOut, InterpolationType::Linear}});
  entry.apply_property_value("high_color", PropertyValue(std::in_place_index<4>, paint), 1.0004);
  ASSERT_EQ(high.keyframes().size(), 2u);
  EXPECT_EQ(high.keyframes()[0].value, paint);
  EXPECT_EQ(high.keyframes()[1].value, ColorValue::make_solid(Color{0, 0, 0, 1}));

  // A base write on an animated property leaves the keyframes alone.
  const auto keys_before = std::vector(high.keyframes().begin(), high.keyframes().end());
  entry.set_property_unified("high_color", PropertyValue(std::in_place_index<4>, paint));
  EXPECT_EQ(high.base(), paint);
  EXPECT_EQ(std::vector(high.keyframes().begin(), high.keyframes().end()), keys_before);
}

TEST(LayerComponentAccess, APaintNeverReachesAColourPropertyOrAnUnknownName) {
  LayerComponent shape(Content(ShapeContent{}));
  const ShapeContent before = access_content<ShapeContent>(shape);
  const PropertyValue paint(std::in_place_index<4>, access_three_stop_gradient());
  for (std::string_view name : {"fill_gradient_start", "no_such_field", "stroke_width"}) {
    shape.apply_property_value(name, paint, 1.0);
    shape.set_property_unified(name, paint);
  }
  EXPECT_EQ(access_content<ShapeContent>(shape), before);

  // A colour aimed at a colour property goes there and nowhere else.
  shape.apply_property_value("fill_gradient_start", PropertyValue(std::in_place_index<3>, kAccessRed),
                             1.0);
  EXPECT_EQ(access_content<ShapeContent>(shape).fill_gradient_start.base(), kAccessRed);
  EXPECT_EQ(access_content<ShapeContent>(shape).fill_color, before.fill_color);
}

// A stop count beyond the 20 slots is stored as given; every reader takes
// the first 20.
TEST(LayerComponentAccess, AnOversizedStopCountIsKeptAndReadAsTwenty) {
  ColorValue wide = access_three_stop_gradient();
  wide.gradient_stop_count = std::numeric_limits<std::uint32_t>::max();
  LayerComponent entry = access_effect(EffectKind::Threshold);
  entry.set_property_unified("low_color", PropertyValue(std::in_place_index<4>, wide));
  const Property<ColorValue>& low = access_record<ThresholdEffect>(entry).low_color;
  EXPECT_EQ(low.base().gradient_stop_count, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(low.base().effective_gradient_stops().count, 20u);

  // A channel write, a hash and the stored form all stay within the slots.
  EXPECT_TRUE(entry.access_property_f32("low_color.g", [](Property<float>& p) { p.set_base(0.5f); }));
  EXPECT_EQ(low.base().gradient_stops[0].color.g, 0.5f);
  Hasher hasher;
  hash_into(low.base(), hasher);
  (void)hasher.finish();
  const auto json = entry.effect()->to_json();
  ASSERT_TRUE(json);
  const auto back = Effect::from_json(*json);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->get_if<ThresholdEffect>()->low_color.base().gradient_stop_count, 20u);
}

// ---- records and views -------------------------------------------------------------------

TEST(ColorEffectRecords, ArrayFormRejectsSurplusElements) {
  const auto six = Effect::from_json(
      nlohmann::json::parse(R"({"hue_saturation": [true, "", 1, 2, 3, 4]})"));
  ASSERT_FALSE(six);
  EXPECT_EQ(six.error().message, "invalid length 6, expected fewer elements in array");
  const auto five = Effect::from_json(
      nlohmann::json::parse(R"({"hue_saturation": [false, "Warm", 10, 0.5, 0.25]})"));
  ASSERT_TRUE(five) << five.error().message;
  const auto& record = *five->get_if<HueSaturationEffect>();
  EXPECT_FALSE(record.is_enabled.base());
  EXPECT_EQ(record.display_name, "Warm");
  EXPECT_EQ(record.hue.base(), 10.0f);
  EXPECT_EQ(record.lightness.base(), 0.25f);
}

TEST(ColorEffectRecords, ObjectFormIsLenientAndFailsWithExactTexts) {
  const auto read = [](const char* text) { return Effect::from_json(nlohmann::json::parse(text)); };
  const auto posterize = read(R"({"posterize": {}})");
  ASSERT_TRUE(posterize);
  EXPECT_EQ(*posterize, *Effect::create_default("posterize"));
  EXPECT_EQ(posterize->get_if<PosterizeEffect>()->levels.base(), 8u);

  const auto named = read(R"({"grayscale": {"display_name": "  "}})");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->get_if<GrayscaleEffect>()->display_name, "  ");
  EXPECT_EQ(named->get_if<GrayscaleEffect>()->amount.base(), 1.0f);

  const auto sepia = read(R"({"sepia": {"blend_mode": [1, {}], "Intensity": 0.2}})");
  ASSERT_TRUE(sepia);
  EXPECT_EQ(sepia->get_if<SepiaEffect>()->intensity.base(), 1.0f);

  const auto invert = read(R"({"invert": [false]})");
  ASSERT_TRUE(invert);
  EXPECT_FALSE(invert->get_if<InvertEffect>()->is_enabled.base());
  EXPECT_EQ(invert->get_if<InvertEffect>()->strength.base(), 1.0f);

  const auto threshold = read(R"({"threshold": {"threshold": 0.25}})");
  ASSERT_TRUE(threshold);
  EXPECT_EQ(threshold->get_if<ThresholdEffect>()->low_color.base(),
            ColorValue::make_solid(Color{0, 0, 0, 1}));
  EXPECT_EQ(threshold->get_if<ThresholdEffect>()->high_color.base(),
            ColorValue::make_solid(Color{1, 1, 1, 1}));

  struct Failure {
    const char* json;
    const char* text;  // a part of the message
  };
  const Failure failures[] = {
      {R"({"brightness_contrast": {"display_name": null}})", "expected a string"},
      {R"({"exposure": 3})", "expected struct ExposureEffect"},
      {R"({"exposure": [true, "", 1, 2]})", "invalid length 4, expected fewer elements in array"},
      {R"({"solarize": {"threshold": "high"}})", "failed to deserialize Property"},
  };
  for (const Failure& f : failures) {
    const auto r = read(f.json);
    ASSERT_FALSE(r) << f.json;
    EXPECT_NE(r.error().message.find(f.text), std::string::npos) << r.error().message;
  }
}

TEST(ColorEffectViews, U32ViewRoundsAndSaturates) {
  struct Case {
    float base;
    std::uint32_t seen;
  };
  const Case cases[] = {
      {7.5f, 8u}, {0.5f, 1u}, {1.5f, 2u}, {-1.2f, 0u}, {-2.5f, 0u}, {5e9f, 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    Effect e = *Effect::create_default("exposure");
    e.set_base_f32("exposure", c.base);
    std::optional<std::uint32_t> seen;
    EXPECT_TRUE(e.view_property_u32("Exposure.exposure",
                                    [&](const Property<std::uint32_t>& p) { seen = p.base(); }));
    EXPECT_EQ(seen, c.seen);
  }
  // The colour values have no whole-number form.
  Effect threshold = *Effect::create_default("threshold");
  EXPECT_FALSE(threshold.view_property_u32("low_color", [](const Property<std::uint32_t>&) {}));
}

// ---- expressions through a channel name ----------------------------------------------------

TEST(LayerComponentAccess, ExpressionEditsThroughAChannelNameReachTheWholeProperty) {
  Composition comp;
  const EntityId layer = comp.create_entity("L");
  comp.add_effect(layer, Effect::create_default(EffectKind::Threshold));
  const auto low_expression = [&]() {
    std::optional<std::string> out;
    const LayerComponent* entry = nullptr;
    for (const LayerComponent& c : *comp.entity_manager.store.stack(layer)) {
      if (c.effect() != nullptr && c.effect()->kind() == EffectKind::Threshold) entry = &c;
    }
    if (entry != nullptr) out = entry->effect()->get_if<ThresholdEffect>()->low_color.expression();
    return out;
  };
  comp.set_expression(layer, "Threshold.low_color.b", "value");
  EXPECT_EQ(low_expression(), std::optional<std::string>("value"));
  comp.remove_expression(layer, "Threshold.low_color.b");
  EXPECT_EQ(low_expression(), std::nullopt);
  comp.set_expression(layer, "Threshold.low_color", "");
  EXPECT_EQ(low_expression(), std::optional<std::string>(""));
  comp.remove_expression(layer, "Threshold.low_color_g");
  EXPECT_EQ(low_expression(), std::nullopt);
}

}  // namespace
}  // namespace quorble::core
