#include "core/components/content/content.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "content_test_support.h"
#include "core/components/content/adjustment.h"
#include "core/components/content/image.h"
#include "core/components/content/shape.h"
#include "core/components/content/solid.h"
#include "core/components/content/text.h"

namespace quorble::core {
namespace {

using testing_support::FixedContext;
using testing_support::kLayer;

constexpr float kContentDispatchNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kContentDispatchInf = std::numeric_limits<float>::infinity();

Keyframe at(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

const AdjustmentContent& adjustment_of(const Content& c) { return *c.get_if<AdjustmentContent>(); }
const ImageContent& image_of(const Content& c) { return *c.get_if<ImageContent>(); }
const SolidContent& solid_of(const Content& c) { return *c.get_if<SolidContent>(); }

// ---- the null kind ---------------------------------------------------------------------

TEST(ContentNull, AnswersNothingAndNeverChanges) {
  FixedContext ctx;
  Content c = Content::create_default(ContentKind::Null);
  const Content before = c;
  for (const char* name : {"opacity", "text", "NullContent.x", ""}) {
    EXPECT_FALSE(c.get_keyframes(name));
    EXPECT_FALSE(c.has_keyframes(name));
    EXPECT_FALSE(c.get_property_metadata(name));
    EXPECT_FALSE(c.get_property(name));
    EXPECT_FALSE(c.get_property_bool(name));
    EXPECT_FALSE(c.get_property_string(name));
    EXPECT_FALSE(c.get_property_unified(name));
    c.apply_keyframe(name, at(1.0, 1.0f));
    c.remove_keyframe(name, 1.0);
    c.shift_keyframes(name, 2.0);
    c.set_base_f32(name, 1.0f);
    c.set_base_u32(name, 1u);
    c.set_base_bool(name, true);
    c.set_base_string(name, "x");
    EXPECT_FALSE(c.set_property_expression(name, std::string("time")));
  }
  c.apply_cached_values(kLayer, ctx, 1.0);
  EXPECT_EQ(c, before);

  Hasher expected;
  expected.write_u64(10);
  EXPECT_EQ(c.compute_evaluated_hash_with_ctx(ctx, kLayer, 1.0), expected.finish());
}

// ---- keyframes and metadata ---------------------------------------------------------------

TEST(ContentMetadata, AdjustmentCountIsAnEnumOnlyByItsExactName) {
  const Content c = Content::create_default(ContentKind::Adjustment);
  struct Case {
    const char* name;
    const char* field;
    PropertyValueType type;
    float default_value;
  };
  const Case cases[] = {
      {"affected_layer_count", "affected_layer_count", PropertyValueType::Enum, 0.0f},
      {"AdjustmentContent.affected_layer_count", "affected_layer_count", PropertyValueType::Float,
       0.0f},
      {"affected_layer_count.x", "affected_layer_count", PropertyValueType::Float, 0.0f},
      {"composite_original", "composite_original", PropertyValueType::Float, 1.0f},
  };
  for (const Case& k : cases) {
    auto m = c.get_property_metadata(k.name);
    ASSERT_TRUE(m) << k.name;
    EXPECT_EQ(m->name, k.field) << k.name;
    EXPECT_EQ(m->value_type, k.type) << k.name;
    EXPECT_EQ(m->default_value, k.default_value) << k.name;
    EXPECT_TRUE(m->names.empty());
    EXPECT_FALSE(m->enum_options) << k.name;
  }
  EXPECT_FALSE(c.get_property_metadata("opacity"));
}

TEST(ContentKeyframes, FitModeNumbersPickVariants) {
  struct Case {
    const char* name;
    float value;
    std::optional<ImageFitMode> stored;  // nothing: no keyframe added
  };
  const Case cases[] = {
      {"fit_mode", 1.5f, ImageFitMode::Fill},       {"fit_mode", 1.4f, ImageFitMode::Contain},
      {"fit_mode", -3.0f, ImageFitMode::Cover},     {"fit_mode", 3.0f, ImageFitMode::None},
      {"fit_mode", 7.0f, std::nullopt},
      // Through a channel suffix an unknown number keeps the variant the
      // property has at that time.
      {"fit_mode.x", 7.0f, ImageFitMode::Contain},
      {"ImageContent.fit_mode_x", 4.0f, ImageFitMode::Contain},
  };
  for (const Case& k : cases) {
    Content c = Content::create_default(ContentKind::Image);
    c.set_base_u32("fit_mode", 1);
    c.apply_keyframe(k.name, at(1.0, k.value));
    const auto keys = image_of(c).fit_mode.keyframes();
    if (!k.stored) {
      EXPECT_TRUE(keys.empty()) << k.name << ' ' << k.value;
      continue;
    }
    ASSERT_EQ(keys.size(), 1u) << k.name << ' ' << k.value;
    EXPECT_EQ(keys[0].value, *k.stored) << k.name << ' ' << k.value;
  }
}

TEST(ContentKeyframes, FitModeKeyframesWithinAMillisecondReplace) {
  struct Case {
    double time;
    std::vector<double> times;  // afterwards
  };
  const Case cases[] = {
      {2.0005, {2.0005}},
      // 2.001 - 2.0 is just below 0.001 in f64.
      {2.001, {2.001}},
      {2.002, {2.0, 2.002}},
      {1.5, {1.5, 2.0}},
  };
  for (const Case& k : cases) {
    Content c = Content::create_default(ContentKind::Image);
    c.apply_keyframe("fit_mode", at(2.0, 1.0f));
    Keyframe next = at(k.time, 2.0f);
    next.interpolation = InterpolationType::Hold;
    next.ease_in = Vec2{0.5f, 0.5f};
    c.apply_keyframe("fit_mode", next);
    const auto keys = image_of(c).fit_mode.keyframes();
    ASSERT_EQ(keys.size(), k.times.size()) << k.time;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].time, k.times[i]) << k.time;
    // The new keyframe brings all of its settings along.
    for (const auto& key : keys) {
      if (key.time != k.time) continue;
      EXPECT_EQ(key.value, ImageFitMode::Fill);
      EXPECT_EQ(key.interpolation, InterpolationType::Hold);
      EXPECT_EQ(key.ease_in, (Vec2{0.5f, 0.5f}));
    }
  }
  Content c = Content::create_default(ContentKind::Image);
  c.apply_keyframe("fit_mode", at(2.0, 3.0f));
  auto listed = c.get_keyframes("fit_mode");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->at(0).value, 3.0f);
  EXPECT_FALSE(c.get_keyframes("asset_id"));
}

TEST(ContentKeyframes, ShiftMovesOneAdjustmentPropertyOnly) {
  Content c = Content::create_default(ContentKind::Adjustment);
  c.apply_keyframe("composite_original", at(1.0, 0.0f));
  c.apply_keyframe("composite_original", at(4.0, 1.0f));
  c.apply_keyframe("affected_layer_count", at(1.0, 3.0f));
  c.shift_keyframes("composite_original", -10.0);
  const auto moved = adjustment_of(c).composite_original.keyframes();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].time, -9.0);
  EXPECT_EQ(moved[1].time, -6.0);
  EXPECT_EQ(adjustment_of(c).affected_layer_count.keyframes()[0].time, 1.0);

  c.remove_keyframe("affected_layer_count", 1.0005);
  EXPECT_FALSE(c.has_keyframes("affected_layer_count"));
  // The only keyframe's value became the base as it went.
  EXPECT_EQ(adjustment_of(c).affected_layer_count.base(), 3u);
}

TEST(ContentKeyframes, HasKeyframesFollowsNameMatching) {
  SolidContent solid;
  solid.fill_color.add_keyframe(ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f}), 1.0);
  const Content c(solid);
  EXPECT_TRUE(c.has_keyframes("SolidContent.fill_color"));
  EXPECT_TRUE(c.has_keyframes("fill_color.r"));
  EXPECT_FALSE(c.has_keyframes("solid_width"));
  EXPECT_FALSE(c.has_keyframes("Solid.fill_color"));
  EXPECT_FALSE(c.has_keyframes("fill"));
}

TEST(ContentKeyframes, NonFiniteKeyframesAndShiftsAreRefused) {
  Content c = Content::create_default(ContentKind::Shape);
  c.apply_keyframe("width", at(1.0, 10.0f));
  const Content before = c;
  Keyframe bad_ease = at(3.0, 1.0f);
  bad_ease.ease_out = Vec2{kContentDispatchNaN, 0.0f};
  Keyframe bad_colour = at(3.0, 1.0f);
  bad_colour.color_value = ColorValue::make_solid(Color{kContentDispatchInf, 0.0f, 0.0f, 1.0f});
  for (const Keyframe& k : {at(2.0, kContentDispatchNaN), at(2.0, kContentDispatchInf), at(kContentDispatchInf, 1.0f),
                            at(std::numeric_limits<double>::quiet_NaN(), 1.0f), bad_ease}) {
    c.apply_keyframe("width", k);
  }
  c.apply_keyframe("fill_color", bad_colour);
  c.shift_keyframes("width", std::numeric_limits<double>::infinity());
  EXPECT_EQ(c, before);
}

// ---- evaluated values and hashes ----------------------------------------------------------

TEST(ContentEvaluation, ImageKeepsKeyframesSolidAndAdjustmentDropThem) {
  FixedContext ctx;
  Content image = Content::create_default(ContentKind::Image);
  image.apply_keyframe("fit_mode", at(0.0, 0.0f));
  image.apply_keyframe("fit_mode", at(2.0, 2.0f));
  image.apply_cached_values(kLayer, ctx, 3.0);
  EXPECT_EQ(image_of(image).fit_mode.base(), ImageFitMode::Fill);
  EXPECT_EQ(image_of(image).fit_mode.keyframes().size(), 2u);

  Content solid = Content::create_default(ContentKind::Solid);
  solid.apply_keyframe("solid_width", at(0.0, 100.0f));
  solid.apply_keyframe("solid_width", at(1.0, 200.0f));
  solid.set_property_expression("solid_height", std::string("thisLayer.width"));
  solid.apply_cached_values(kLayer, ctx, 0.5);
  EXPECT_EQ(solid_of(solid).solid_width.base(), 150.0f);
  EXPECT_FALSE(solid.has_keyframes("solid_width"));
  // The expression ran through the evaluation system (which answers 42) and stays.
  EXPECT_EQ(solid_of(solid).solid_height.base(), 42.0f);
  EXPECT_TRUE(solid_of(solid).solid_height.expression());

  Content adjustment = Content::create_default(ContentKind::Adjustment);
  adjustment.apply_keyframe("affected_layer_count", at(0.0, 2.0f));
  adjustment.apply_keyframe("affected_layer_count", at(1.0, 4.0f));
  adjustment.apply_cached_values(kLayer, ctx, 1.0);
  EXPECT_EQ(adjustment_of(adjustment).affected_layer_count.base(), 4u);
  EXPECT_FALSE(adjustment.has_keyframes("affected_layer_count"));
}

TEST(ContentEvaluation, HashBeginsWithTheKindIndex) {
  FixedContext ctx;
  Content adjustment = Content::create_default(ContentKind::Adjustment);
  adjustment.set_base_u32("affected_layer_count", 7);
  Hasher expected;
  expected.write_u64(8);
  expected.write_f32(1.0f);
  expected.write_u32(7);
  EXPECT_EQ(adjustment.compute_evaluated_hash_with_ctx(ctx, kLayer, 0.0), expected.finish());

  // Same values, different kind: different hash.
  const Content shape = Content::create_default(ContentKind::Shape);
  Hasher shape_expected;
  shape_expected.write_u64(0);
  shape.get_if<ShapeContent>()->compute_evaluated_hash_with_ctx(ctx, kLayer, shape_expected, 0.0);
  EXPECT_EQ(shape.compute_evaluated_hash_with_ctx(ctx, kLayer, 0.0), shape_expected.finish());
}

// ---- property access by name -----------------------------------------------------------------

TEST(ContentAccess, AdjustmentNumbersAndCount) {
  Content c = Content::create_default(ContentKind::Adjustment);
  c.set_base_u32("affected_layer_count", 16'777'217u);
  // Integers are stored exactly, never through f32 (which would give 16,777,216).
  EXPECT_EQ(adjustment_of(c).affected_layer_count.base(), 16'777'217u);
  auto unified = c.get_property_unified("affected_layer_count");
  ASSERT_TRUE(unified);
  ASSERT_EQ(unified->index(), static_cast<std::size_t>(PropertyValueIndex::Float));
  EXPECT_EQ(std::get<float>(*unified), 16'777'216.0f);

  struct Case {
    const char* name;
    float value;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"affected_layer_count", 5.9f, 5},
      {"affected_layer_count", -2.0f, 0},
      {"affected_layer_count", 1e20f, 4'294'967'295u},
      {"affected_layer_count.x", 9.0f, 3},  // a suffix changes nothing
      {"AdjustmentContent.affected_layer_count", 6.0f, 6},
  };
  for (const Case& k : cases) {
    c.set_base_u32("affected_layer_count", 3);
    c.set_base_f32(k.name, k.value);
    EXPECT_EQ(adjustment_of(c).affected_layer_count.base(), k.count) << k.name << ' ' << k.value;
  }

  c.set_base_f32("composite_original.x", 0.25f);
  EXPECT_EQ(adjustment_of(c).composite_original.base(), 0.25f);
  c.set_base_f32("composite_original", kContentDispatchNaN);
  c.set_base_f32("composite_original", -kContentDispatchInf);
  EXPECT_EQ(adjustment_of(c).composite_original.base(), 0.25f);
  EXPECT_EQ(c.get_property_bool("composite_original"), false);
  c.set_base_bool("composite_original", true);
  EXPECT_EQ(adjustment_of(c).composite_original.base(), 1.0f);
  EXPECT_FALSE(c.get_property_string("composite_original"));
  const Content before = c;
  c.set_base_string("composite_original", "0.5");
  c.set_base_string("affected_layer_count", "2");
  EXPECT_EQ(c, before);
  EXPECT_TRUE(c.set_property_expression("affected_layer_count", std::string("2")));
  EXPECT_EQ(adjustment_of(c).affected_layer_count.expression(), std::optional<std::string>("2"));
}

TEST(ContentAccess, ImageTextAndFitMode) {
  Content c = Content::create_default(ContentKind::Image);
  c.set_base_string("asset_id", "1234");
  EXPECT_EQ(c.get_property_unified("asset_id"), std::optional<PropertyValue>(string_value("1234")));
  EXPECT_EQ(c.get_property_unified("asset_id.x"), std::optional<PropertyValue>(float_value(0.0f)));
  EXPECT_EQ(c.get_property_string("ImageContent.asset_id"), std::optional<std::string>("1234"));
  EXPECT_FALSE(c.get_property("asset_id"));

  c.set_base_bool("fit_mode", true);
  EXPECT_EQ(image_of(c).fit_mode.base(), ImageFitMode::Contain);
  EXPECT_EQ(c.get_property_bool("fit_mode"), true);
  c.set_base_u32("fit_mode", 3);
  EXPECT_EQ(image_of(c).fit_mode.base(), ImageFitMode::None);
  c.set_base_u32("fit_mode", 4);
  EXPECT_EQ(image_of(c).fit_mode.base(), ImageFitMode::None);
  EXPECT_EQ(c.get_property_unified("fit_mode"), std::optional<PropertyValue>(float_value(3.0f)));
  c.set_base_bool("fit_mode", false);
  EXPECT_EQ(c.get_property_bool("fit_mode"), false);

  // A text takes no number, integer or flag.
  const Content before = c;
  c.set_base_u32("asset_id", 5);
  c.set_base_bool("asset_id", true);
  c.set_base_f32("asset_id", 5.0f);
  EXPECT_EQ(c, before);
}

TEST(ContentAccess, SolidValuesAndFlags) {
  Content c = Content::create_default(ContentKind::Solid);
  auto fill = c.get_property_unified("fill_color");
  ASSERT_TRUE(fill);
  EXPECT_EQ(std::get<ColorValue>(*fill), ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(c.get_property_unified("fill_color.a"), std::optional<PropertyValue>(float_value(1.0f)));

  c.set_base_f32("solid_width", 0.4f);
  EXPECT_EQ(c.get_property_bool("solid_width"), false);
  c.set_base_f32("solid_width", 0.5f);
  EXPECT_EQ(c.get_property_bool("solid_width"), true);
  EXPECT_FALSE(c.get_property_bool("fill_color"));
  EXPECT_FALSE(c.get_property_string("solid_width"));
  c.set_base_u32("solid_height", 16'777'217u);
  EXPECT_EQ(solid_of(c).solid_height.base(), 16'777'216.0f);

  const Content before = c;
  c.set_base_u32("fill_color", 1);
  c.set_base_bool("fill_color", true);
  EXPECT_EQ(c, before);
}

TEST(ContentAccess, UnifiedReadOrderAcrossValueTypes) {
  TextContent text;
  text.fill_gradient_center = Property<Vec2>(Vec2{3.0f, 4.0f});
  const Content t(text);
  const Content shape = Content::create_default(ContentKind::Shape);
  struct Case {
    const Content* content;
    const char* name;
    std::optional<PropertyValue> expected;
  };
  const Case cases[] = {
      {&t, "text", string_value("Text")},
      {&t, "text.x", float_value(0.0f)},
      {&t, "TextContent.font_size", float_value(48.0f)},
      {&t, "kerning", float_value(1.0f)},
      {&t, "vertical_align", float_value(0.0f)},
      {&t, "fill_gradient_start", PropertyValue(std::in_place_index<3>, Color{1, 1, 1, 1})},
      {&t, "fill_gradient_start.b", float_value(1.0f)},
      {&t, "fill_gradient_center", PropertyValue(std::in_place_index<5>, Vec2{3.0f, 4.0f})},
      {&t, "fill_gradient_center.y", float_value(4.0f)},
      {&t, "style_runs", std::nullopt},
      {&t, "Text.text", std::nullopt},
      {&shape, "solid_width", std::nullopt},
      {&shape, "width", float_value(100.0f)},
      {&shape, "fill_color.g", float_value(1.0f)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.content->get_property_unified(k.name), k.expected) << k.name;
  }
}

TEST(ContentAccess, ChannelWritesReachTheRecord) {
  Content c = Content::create_default(ContentKind::Shape);
  ASSERT_TRUE(c.access_property_f32("fill_color.g", [](Property<float>& g) {
    g.set_base(0.25f);
    g.add_keyframe(0.75f, 1.0);
  }));
  const auto& fill = c.get_if<ShapeContent>()->fill_color;
  EXPECT_EQ(fill.base().solid.g, 0.25f);
  ASSERT_EQ(fill.keyframes().size(), 1u);
  EXPECT_EQ(fill.keyframes()[0].value.solid.g, 0.75f);
  EXPECT_EQ(fill.keyframes()[0].value.solid.r, 1.0f);
  EXPECT_FALSE(Content::create_default(ContentKind::Null)
                   .access_property_f32("fill_color.g", [](Property<float>&) {}));
}

}  // namespace
}  // namespace quorble::core
