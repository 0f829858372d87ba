// A text layer read at a time: style runs against the displayed text, the
// values at the first character, freezing a copy, and the two hashes that
// key cached render data and glyph meshes.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "content_test_support.h"
#include "core/base/hash.h"
#include "core/components/content/text.h"
#include "core/text/text_props_hash.h"

namespace quorble::core {
namespace {

using testing_support::FixedContext;
using testing_support::kLayer;

TextStyleRun run(std::uint64_t start, std::uint64_t end, TextStyleOverride style) {
  return TextStyleRun{start, end, std::move(style)};
}

// "Hello world" with the first word styled.
TextContent styled_hello() {
  TextContent c;
  c.text.set_base(std::string("Hello world"));
  TextStyleOverride s;
  s.font_size = 20.0f;
  s.font_family = "Serif";
  s.font_path = "/fonts/serif.ttf";
  s.bold = true;
  s.fill_value = ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f});
  s.fill.color = Color{0.0f, 1.0f, 0.0f, 1.0f};
  c.style_runs.set_base(TextStyleRuns{{run(0, 5, s)}});
  return c;
}

TEST(TextEvalRuns, EmptyRunsStayEmptyWhateverTheText) {
  TextContent c;
  EXPECT_TRUE(c.evaluated_style_runs("Anything else", 0.0).runs.empty());
}

TEST(TextEvalRuns, RemappedOnlyWhenTheDisplayedTextDiffers) {
  const TextContent c = styled_hello();
  EXPECT_EQ(c.remapped_style_runs("Hello world", 0.0), c.style_runs.base());
  // Two styled characters deleted: the run keeps the three that remain.
  const TextStyleRuns moved = c.remapped_style_runs("llo world", 0.0);
  ASSERT_EQ(moved.runs.size(), 1u);
  EXPECT_EQ(moved.runs[0].start, 0u);
  EXPECT_EQ(moved.runs[0].end, 3u);
}

TEST(TextEvalRuns, ExpressionsOnLayerPropertiesStripRunMembers) {
  TextContent keyed = styled_hello();
  keyed.font_size.set_base(30.0f);
  keyed.font_size.add_keyframe(50.0f, 1.0);
  EXPECT_EQ(keyed.evaluated_style_runs("Hello world", 0.0).runs[0].style.font_size, 20.0f);

  struct Case {
    const char* what;
    std::function<void(TextContent&)> add_expression;
    std::function<void(TextStyleOverride&)> expected_strip;
  };
  const Case cases[] = {
      {"font_size", [](TextContent& c) { c.font_size.set_expression("time"); },
       [](TextStyleOverride& s) { s.font_size.reset(); }},
      {"font_family", [](TextContent& c) { c.font_family.set_expression("'Mono'"); },
       [](TextStyleOverride& s) {
         s.font_family.reset();
         s.font_path.reset();
       }},
      {"bold", [](TextContent& c) { c.bold.set_expression("true"); },
       [](TextStyleOverride& s) { s.bold.reset(); }},
      {"fill_color", [](TextContent& c) { c.fill_color.set_expression("x"); },
       [](TextStyleOverride& s) {
         s.fill_value.reset();
         s.fill = TextPaintOverride{};
       }},
  };
  for (const Case& k : cases) {
    TextContent c = styled_hello();
    k.add_expression(c);
    TextStyleOverride expected = c.style_runs.base().runs[0].style;
    k.expected_strip(expected);
    const TextStyleRuns got = c.evaluated_style_runs("Hello world", 0.0);
    ASSERT_EQ(got.runs.size(), 1u) << k.what;
    EXPECT_EQ(got.runs[0].start, 0u) << k.what;
    EXPECT_EQ(got.runs[0].end, 5u) << k.what;
    EXPECT_EQ(got.runs[0].style, expected) << k.what;
  }
}

TEST(TextEvalFirstCharacter, NamesAndScopes) {
  TextContent c = styled_hello();
  c.bold.set_base(false);
  c.tracking.set_base(12.0f);
  EXPECT_EQ(c.first_character_property_value("font_size", 0.0), PropertyValue(20.0f));
  EXPECT_EQ(c.first_character_property_value("Content.font_size", 0.0), PropertyValue(20.0f));
  EXPECT_EQ(c.first_character_property_value("tracking", 0.0), PropertyValue(12.0f));
  EXPECT_EQ(c.first_character_property_value("bold", 0.0), bool_value(true));
  EXPECT_EQ(c.first_character_property_value("font_family", 0.0),
            string_value(std::string("Serif")));
  EXPECT_EQ(c.first_character_property_value("fill_color", 0.0),
            PropertyValue(ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f})));
  for (const char* none : {"Transform.font_size", "font_path", "fill_color.r", "align"}) {
    EXPECT_EQ(c.first_character_property_value(none, 0.0), std::nullopt) << none;
  }
}

TEST(TextEvalFirstCharacter, LegacyGradientPaintResolves) {
  struct Case {
    GradientType type;
    float length;
    float radius;
    ColorStyle style;
    Vec2 start;
    Vec2 end;
  };
  for (const Case& k : {
           Case{GradientType::Linear, 200.0f, 100.0f, ColorStyle::Linear, {-100, 0}, {100, 0}},
           Case{GradientType::Linear, -5.0f, 100.0f, ColorStyle::Linear, {0, 0}, {0, 0}},
           Case{GradientType::Radial, 200.0f, 50.0f, ColorStyle::Radial, {0, 0}, {50, 0}},
           Case{GradientType::Radial, 200.0f, -1.0f, ColorStyle::Radial, {0, 0}, {0, 0}},
       }) {
    TextContent c;
    ColorValue legacy = ColorValue::make_solid(Color{1, 1, 1, 1});
    legacy.legacy_solid_storage = true;
    c.fill_color.set_base(legacy);
    c.fill_use_gradient.set_base(true);
    c.fill_gradient_type.set_base(k.type);
    c.fill_gradient_length.set_base(k.length);
    c.fill_gradient_radius.set_base(k.radius);
    const ColorValue v = c.layer_fill_value(0.0);
    EXPECT_EQ(v.style, k.style);
    EXPECT_NEAR(v.gradient_point_start.x, k.start.x, 1e-4f);
    EXPECT_NEAR(v.gradient_point_start.y, k.start.y, 1e-4f);
    EXPECT_NEAR(v.gradient_point_end.x, k.end.x, 1e-4f);
    EXPECT_NEAR(v.gradient_point_end.y, k.end.y, 1e-4f);
    EXPECT_TRUE(v.gradient_points_explicit);
    EXPECT_FALSE(v.legacy_solid_storage);
    EXPECT_EQ(v.gradient_start, c.fill_gradient_start.base());
    EXPECT_EQ(v.gradient_end, c.fill_gradient_end.base());
    const auto first = c.first_character_property_value("fill_color", 0.0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(std::get<ColorValue>(*first).style, k.style);
  }
}

TEST(TextEvalFreeze, KeyframesClearedExceptTextsRunsAndPath) {
  TextContent c = styled_hello();
  c.font_size.add_keyframe(10.0f, 0.0);
  c.font_size.add_keyframe(30.0f, 2.0);
  c.text.add_keyframe(std::string("A"), 0.0);
  c.text.add_keyframe(std::string("B"), 2.0);
  FixedContext ctx;
  c.apply_cached_values(kLayer, ctx, 1.5);
  EXPECT_FALSE(c.font_size.has_keyframes());
  EXPECT_EQ(c.font_size.base(), 25.0f);
  EXPECT_EQ(c.text.keyframes().size(), 2u);
  EXPECT_EQ(c.text.base(), "B");
}

std::uint64_t text_eval_content_hash(const TextContent& c) {
  FixedContext ctx;
  SipHasher13 h;
  c.compute_evaluated_hash_with_ctx(ctx, kLayer, h, 0.0);
  return h.finish();
}

TEST(TextEvalHash, PerCharacterPaintEditsChangeTheHash) {
  const TextContent base = styled_hello();
  const std::uint64_t before = text_eval_content_hash(base);
  EXPECT_EQ(text_eval_content_hash(styled_hello()), before);
  const std::function<void(TextStyleOverride&)> edits[] = {
      [](TextStyleOverride& s) { s.fill_value->solid.g = 0.5f; },
      [](TextStyleOverride& s) { s.stroke_value = ColorValue::make_solid(Color{0, 0, 1, 1}); },
      [](TextStyleOverride& s) { s.fill.color->b = 0.5f; },
      [](TextStyleOverride& s) { s.stroke.gradient_angle = 45.0f; },
      [](TextStyleOverride& s) { s.fill.use_gradient = true; },
  };
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    TextContent c = base;
    TextStyleRuns runs = c.style_runs.base();
    edits[i](runs.runs[0].style);
    c.style_runs.set_base(runs);
    EXPECT_NE(text_eval_content_hash(c), before) << "edit " << i;
  }
}

TEST(TextPropsHash, FamilyIgnoredEveryLayoutInputCounts) {
  text::TextProps base;
  base.text = "Hello";
  base.style_runs = styled_hello().style_runs.base().runs;
  const std::uint64_t h0 = text::hash_text_props(base);
  text::TextProps family = base;
  family.font_family = "Another";
  EXPECT_EQ(text::hash_text_props(family), h0);

  const std::function<void(text::TextProps&)> edits[] = {
      [](text::TextProps& p) { p.text = "Hellp"; },
      [](text::TextProps& p) { p.baseline_shift = 1.0f; },
      [](text::TextProps& p) { p.font_size = 47.0f; },
      [](text::TextProps& p) { p.vertical_align = TextVerticalAlign::Baseline; },
      [](text::TextProps& p) { p.content_offset.y = 1.0f; },
      [](text::TextProps& p) { p.style_runs[0].end = 4; },
      [](text::TextProps& p) { p.style_runs[0].style.tracking = 3.0f; },
      [](text::TextProps& p) { p.font_path = "/fonts/a.ttf"; },
      [](text::TextProps& p) { p.text_path = text::TextPathProps{}; },
  };
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    text::TextProps p = base;
    edits[i](p);
    EXPECT_NE(text::hash_text_props(p), h0) << "edit " << i;
  }
  // An absent font path hashes as the built-in fallback's name.
  text::TextProps named = base;
  named.font_path = "system_default";
  EXPECT_EQ(text::hash_text_props(named), h0);
}

}  // namespace
}  // namespace quorble::core
