#include "core/components/content/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "content_test_support.h"

namespace quorble::core {
namespace {

using nlohmann::json;
using testing_support::FixedContext;
using testing_support::kLayer;

// The record's stored object turned into the positional form.
json positional_of(const TextContent& c) {
  const json keyed = c.serialize().value();
  json out = json::array();
  std::apply([&](const auto&... f) { (out.push_back(keyed.at(std::string(f.name))), ...); },
             TextContent::fields());
  return out;
}

// A record with a different value in every group and animated fields.
TextContent edited() {
  TextContent c;
  c.text = Property<std::string>(std::string("Héllo\nworld"));
  c.text.add_keyframe(std::string("later"), 2.0);
  c.font_size.add_keyframe(10.0f, 0.0);
  c.font_size.add_keyframe(30.0f, 1.0);
  c.font_size.set_expression(std::string("value * 2"));
  c.bold = Property<bool>(true);
  c.fill_color =
      Property<ColorValue>(ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 0.4f}));
  c.fill_gradient_type = Property<GradientType>(GradientType::Radial);
  c.gradient_scope = Property<TextGradientScope>(TextGradientScope::EachCharacter);
  c.fill_gradient_center = Property<Vec2>(Vec2{3.0f, -4.0f});
  c.align = Property<TextAlign>(TextAlign::Right);
  c.kerning = Property<bool>(false);
  c.vertical_align = Property<TextVerticalAlign>(TextVerticalAlign::GlyphCenter);
  c.font_path = Property<std::string>(std::string("/fonts/a.ttc?index=2"));
  c.text_path = Property<Path>(Path{{PathSegment::move_to({0.0f, 0.0f}),
                                     PathSegment::line_to({100.0f, 0.0f})}});
  c.perpendicular_to_path = Property<bool>(false);
  c.last_margin = Property<float>(-12.5f);
  return c;
}

TEST(TextContentRecord, DefaultsAreTheNewTextLayer) {
  const TextContent d;
  EXPECT_EQ(d.text.base(), "Text");
  EXPECT_EQ(d.font_size.base(), 48.0f);
  EXPECT_EQ(d.font_family.base(), "Hiragino Sans GB");
  EXPECT_EQ(d.fill_color.base(), ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(d.stroke_color.base(), ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(d.fill_gradient_end.base(), (Color{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(d.line_height.base(), 1.2f);
  EXPECT_TRUE(d.kerning.base());
  EXPECT_TRUE(d.perpendicular_to_path.base());
  EXPECT_FALSE(d.stroke_over_fill.base());
  EXPECT_EQ(d.vertical_align.base(), TextVerticalAlign::FontCenter);
  EXPECT_TRUE(d.text_path.base().segments.empty());
  EXPECT_TRUE(d.font_path.base().empty());
  EXPECT_FALSE(d.font_size.has_keyframes());
  EXPECT_FALSE(d.text.expression());
}

TEST(TextContentRecord, DefaultWithReplacesOnlyTheScriptedValues) {
  const TextContent c = TextContent::default_with("Title", 72.0f, "", TextAlign::Center, 1.5f);
  TextContent expected;
  expected.text = Property<std::string>(std::string("Title"));
  expected.font_size = Property<float>(72.0f);
  expected.align = Property<TextAlign>(TextAlign::Center);
  expected.line_height = Property<float>(1.5f);
  EXPECT_EQ(c, expected);

  // A non-finite size or line height never enters the record.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TextContent n = TextContent::default_with("x", nan, "", TextAlign::Left,
                                                  std::numeric_limits<float>::infinity());
  EXPECT_EQ(n.font_size.base(), 48.0f);
  EXPECT_EQ(n.line_height.base(), 1.2f);
}

TEST(TextContentRecord, CopiesShareNothing) {
  const TextContent source = edited();
  TextContent copy = source;
  copy.text.set_base("changed");
  copy.font_size.add_keyframe(99.0f, 5.0);
  copy.font_size.set_expression(std::nullopt);
  copy.text_path = Property<Path>(Path{});
  EXPECT_EQ(source, edited());
  EXPECT_NE(copy, source);
}

TEST(TextContentJson, KeyedFormReadsOverTheDefaults) {
  EXPECT_EQ(TextContent::deserialize(json::object()).value(), TextContent());

  // Exact keys only: "Text" and "fontSize" are skipped like any unknown key.
  auto r = TextContent::deserialize(
      json::parse(R"({"text": "Hi", "Text": "no", "fontSize": 3, "kerning": false})"));
  ASSERT_TRUE(r) << r.error().message;
  TextContent expected;
  expected.text = Property<std::string>(std::string("Hi"));
  expected.kerning = Property<bool>(false);
  EXPECT_EQ(*r, expected);
  EXPECT_EQ(r->font_family.base(), "Hiragino Sans GB");
}

TEST(TextContentJson, PositionalFormFollowsDeclarationOrder) {
  EXPECT_EQ(TextContent::deserialize(json::array()).value(), TextContent());

  auto one = TextContent::deserialize(json::parse(R"(["Only"])"));
  ASSERT_TRUE(one) << one.error().message;
  TextContent only;
  only.text = Property<std::string>(std::string("Only"));
  EXPECT_EQ(*one, only);

  json full = positional_of(edited());
  ASSERT_EQ(full.size(), 42u);
  auto all = TextContent::deserialize(full);
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ(*all, edited());

  full.push_back(0.0);
  auto over = TextContent::deserialize(full);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "invalid length 43, expected fewer elements in array");
}

TEST(TextContentJson, RejectsOtherValuesAndMalformedFields) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"null", "invalid type: unit value, expected struct TextContent"},
      {"7", "invalid type: integer `7`, expected struct TextContent"},
      {R"("text")", "invalid type: string \"text\", expected struct TextContent"},
      {"true", "invalid type: boolean `true`, expected struct TextContent"},
      // A malformed field ends the read with the property reader's message.
      {R"({"font_size": "big"})", "failed to deserialize Property from JSON: String(\"big\")"},
      {R"(["Hi", "big"])", "failed to deserialize Property from JSON: String(\"big\")"},
      {R"({"align": "Middle"})", "failed to deserialize Property from JSON: String(\"Middle\")"},
  };
  for (const Case& c : cases) {
    auto r = TextContent::deserialize(json::parse(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

TEST(TextContentJson, WritesEveryFieldAndReadsBackEqual) {
  for (const TextContent& c : {TextContent(), edited()}) {
    const json written = c.serialize().value();
    EXPECT_EQ(written.size(), std::tuple_size_v<decltype(TextContent::fields())>);
    auto back = TextContent::deserialize(written);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, c);
  }
  // A plain property is its bare value; an animated one an object.
  const json written = edited().serialize().value();
  EXPECT_TRUE(written.at("bold").is_boolean());
  EXPECT_EQ(written.at("font_size").at("expression"), "value * 2");
  EXPECT_EQ(written.at("font_size").at("keyframes").size(), 2u);
}

TEST(TextContentEvaluation, BakingDropsKeyframesExceptTextsRunsAndPath) {
  FixedContext ctx;
  TextContent c = edited();
  c.style_runs.add_keyframe(TextStyleRuns{}, 0.0);
  c.font_family.add_keyframe(std::string("Serif"), 0.0);
  c.apply_cached_values(kLayer, ctx, 0.5);

  // font_size has an expression, so its value comes from the evaluation
  // system (which answers 42 here); the expression stays for whoever
  // re-evaluates the copy.
  EXPECT_EQ(c.font_size.base(), 42.0f);
  EXPECT_FALSE(c.font_size.has_keyframes());
  EXPECT_EQ(c.font_size.expression(), std::optional<std::string>("value * 2"));
  // The only text keyframe holds from the start.
  EXPECT_EQ(c.text.base(), "later");
  EXPECT_EQ(c.tracking.base(), 0.0f);
  EXPECT_TRUE(c.text.has_keyframes());
  EXPECT_TRUE(c.font_family.has_keyframes());
  EXPECT_TRUE(c.style_runs.has_keyframes());
}

TEST(TextContentEvaluation, HashFollowsTheEvaluatedValuesOnly) {
  FixedContext ctx;
  auto hash = [&](const TextContent& c, double t) {
    Hasher h;
    c.compute_evaluated_hash_with_ctx(ctx, kLayer, h, t);
    return h.finish();
  };
  TextContent a;
  TextContent b;
  // A keyframe that only matters later changes nothing at time 0.
  b.tracking.add_keyframe(0.0f, 0.0);
  b.tracking.add_keyframe(50.0f, 2.0);
  EXPECT_EQ(hash(a, 0.0), hash(b, 0.0));
  EXPECT_NE(hash(a, 1.0), hash(b, 1.0));

  TextContent c;
  c.baseline_shift = Property<float>(1.0f);
  EXPECT_NE(hash(a, 0.0), hash(c, 0.0));
  TextContent d;
  d.text = Property<std::string>(std::string("Tex"));
  TextContent e;
  e.text = Property<std::string>(std::string("Te"));
  e.font_family = Property<std::string>(std::string("xHiragino Sans GB"));
  // Texts end with a mark, so bytes cannot move from one field to the next.
  EXPECT_NE(hash(d, 0.0), hash(e, 0.0));
}

TEST(TextContentMetadata, ExactNamesReportTheirTypeScopedOnesFloat) {
  const auto& ops = component_ops<TextContent>();
  const TextContent c;
  auto exact = ops.get_property_metadata(c, "vertical_align");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->value_type, PropertyValueType::Enum);
  ASSERT_TRUE(exact->enum_options);
  ASSERT_EQ(exact->enum_options->size(), 3u);
  EXPECT_EQ((*exact->enum_options)[0], "FontCenter");

  struct Case {
    const char* name;
    PropertyValueType type;
    float default_value;
  };
  const Case cases[] = {
      {"TextContent.vertical_align", PropertyValueType::Float, 0.0f},
      {"vertical_align.x", PropertyValueType::Float, 0.0f},
      {"kerning", PropertyValueType::Bool, 1.0f},
      {"TextContent.kerning", PropertyValueType::Float, 1.0f},
      {"line_height", PropertyValueType::Float, 1.2f},
      {"text_path", PropertyValueType::Other, 0.0f},
      {"style_runs", PropertyValueType::Other, 0.0f},
      {"font_family", PropertyValueType::String, 0.0f},
      {"fill_color", PropertyValueType::ColorValue, 0.0f},
  };
  for (const Case& k : cases) {
    auto m = ops.get_property_metadata(c, k.name);
    ASSERT_TRUE(m) << k.name;
    EXPECT_EQ(m->value_type, k.type) << k.name;
    EXPECT_EQ(m->default_value, k.default_value) << k.name;
  }
  EXPECT_FALSE(ops.get_property_metadata(c, "Text.kerning"));
  EXPECT_FALSE(ops.get_property_metadata(c, "opacity"));
}

}  // namespace
}  // namespace quorble::core
