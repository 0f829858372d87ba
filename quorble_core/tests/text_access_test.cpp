// By-name access to a text layer's content: the name forms it answers to and
// what each setter, view and keyframe operation does per value type.

#include <cmath>
#include <cstdint>
#include <tuple>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/component_macros/property_info.h"
#include "core/components/content/text.h"

namespace quorble::core {
namespace {

const ComponentOps<TextContent>& text_access_ops() { return component_ops<TextContent>(); }

Keyframe kf(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

TEST(TextAccess, NameFormsAndTextViews) {
  TextContent c;
  c.text.set_base(std::string("Hello"));
  c.font_size.set_base(30.0f);
  EXPECT_EQ(text_access_ops().get_property(c, "text"), std::nullopt);
  EXPECT_EQ(text_access_ops().get_property(c, "text.x"), 0.0f);
  EXPECT_EQ(text_access_ops().get_property(c, "text_r"), 0.0f);
  EXPECT_EQ(text_access_ops().get_property_string(c, "text"), "Hello");
  EXPECT_EQ(text_access_ops().get_property_string(c, "TextContent.text"), "Hello");
  EXPECT_EQ(text_access_ops().get_property_string(c, "font_size"), std::nullopt);
  EXPECT_EQ(text_access_ops().get_property(c, "TextContent.font_size"), 30.0f);
  EXPECT_EQ(text_access_ops().get_property(c, "Text.font_size"), std::nullopt);
  EXPECT_EQ(text_access_ops().get_property(c, "textcontent.font_size"), std::nullopt);
  EXPECT_EQ(text_access_ops().get_property(c, "TextContentfont_size"), std::nullopt);
}

TEST(TextAccess, StringSetterOnlyServesTextFields) {
  TextContent c;
  text_access_ops().set_base_string(c, "font_family", "Arial");
  EXPECT_EQ(c.font_family.base(), "Arial");
  const TextContent before = c;
  text_access_ops().set_base_string(c, "font_size", "Arial");
  text_access_ops().set_base_string(c, "style_runs", "Arial");
  text_access_ops().set_base_f32(c, "font_family", 12.0f);
  text_access_ops().set_base_f32(c, "text.x", 12.0f);
  EXPECT_EQ(c, before);
}

TEST(TextAccess, EnumSetters) {
  struct Case {
    const char* name;
    float f32;
    TextAlign expected;
  };
  for (const Case& k : {Case{"align", 1.6f, TextAlign::Right}, Case{"align", 2.5f, TextAlign::Center},
                        Case{"align", -0.4f, TextAlign::Left}, Case{"align.x", 2.0f, TextAlign::Center},
                        // A NaN never enters the model: the old variant stays.
                        Case{"align", std::nanf(""), TextAlign::Center}}) {
    TextContent c;
    c.align.set_base(TextAlign::Center);
    text_access_ops().set_base_f32(c, k.name, k.f32);
    EXPECT_EQ(c.align.base(), k.expected) << k.name << " " << k.f32;
  }
  TextContent c;
  text_access_ops().set_base_f32(c, "vertical_align", 1.0f);
  EXPECT_EQ(c.vertical_align.base(), TextVerticalAlign::Baseline);
  text_access_ops().set_base_u32(c, "layout_mode", 3);
  EXPECT_EQ(c.layout_mode.base(), TextLayoutMode::Horizontal);
  text_access_ops().set_base_u32(c, "layout_mode", 1);
  EXPECT_EQ(c.layout_mode.base(), TextLayoutMode::Vertical);
  text_access_ops().set_base_bool(c, "vertical_align", true);
  EXPECT_EQ(c.vertical_align.base(), TextVerticalAlign::Baseline);
  text_access_ops().set_base_bool(c, "align", true);
  EXPECT_EQ(c.align.base(), TextAlign::Center);
  EXPECT_EQ(text_access_ops().get_property_bool(c, "align"), true);
}

TEST(TextAccess, FlagAndNumberSetters) {
  TextContent c;
  text_access_ops().set_base_f32(c, "bold", 0.5f);
  EXPECT_TRUE(c.bold.base());
  text_access_ops().set_base_f32(c, "bold.x", 0.0f);
  EXPECT_TRUE(c.bold.base());
  text_access_ops().set_base_f32(c, "bold", std::nanf(""));
  EXPECT_FALSE(c.bold.base());
  text_access_ops().set_base_f32(c, "font_size", 0.49f);
  EXPECT_EQ(text_access_ops().get_property_bool(c, "font_size"), false);
  // Non-finite numbers never enter the model; u32 values convert exactly
  // where an f32 can hold them.
  text_access_ops().set_base_f32(c, "font_size", std::numeric_limits<float>::infinity());
  EXPECT_EQ(c.font_size.base(), 0.49f);
  text_access_ops().set_base_f32(c, "tracking", std::nanf(""));
  EXPECT_EQ(c.tracking.base(), 0.0f);
  text_access_ops().set_base_u32(c, "font_size", 16777217u);
  EXPECT_EQ(c.font_size.base(), 16777216.0f);
}

TEST(TextAccess, VectorSettersByChannel) {
  TextContent c;
  text_access_ops().set_base_u32(c, "content_offset.y", 7);
  EXPECT_EQ(c.content_offset.base(), (Vec2{7.0f, 7.0f}));
  text_access_ops().set_base_f32(c, "content_offset.y", 3.0f);
  EXPECT_EQ(c.content_offset.base(), (Vec2{7.0f, 3.0f}));
  text_access_ops().set_base_f32(c, "content_offset.z", 9.0f);
  EXPECT_EQ(c.content_offset.base(), (Vec2{7.0f, 3.0f}));
  text_access_ops().set_base_f32(c, "content_offset", 2.0f);
  EXPECT_EQ(c.content_offset.base(), (Vec2{2.0f, 2.0f}));
  text_access_ops().set_base_bool(c, "fill_gradient_center.x", true);
  EXPECT_EQ(c.fill_gradient_center.base(), (Vec2{1.0f, 1.0f}));
}

TEST(TextAccess, ColorViewsFollowTheShownColour) {
  TextContent c;
  ColorValue v = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 0.4f});
  v.gradient_start = Color{0.5f, 0.6f, 0.7f, 0.8f};
  c.fill_color.set_base(v);
  EXPECT_EQ(text_access_ops().get_property(c, "fill_color.a"), 0.4f);
  EXPECT_EQ(text_access_ops().get_property(c, "fill_color"), std::nullopt);
  v.style = ColorStyle::Linear;
  c.fill_color.set_base(v);
  EXPECT_EQ(text_access_ops().get_property(c, "fill_color.a"), 0.8f);
  c.fill_gradient_start.set_base(Color{0.9f, 0.1f, 0.2f, 1.0f});
  EXPECT_EQ(text_access_ops().get_property(c, "fill_gradient_start.x"), 0.9f);
}

TEST(TextAccess, KeyframeListsAndApplication) {
  TextContent c;
  EXPECT_EQ(text_access_ops().get_keyframes(c, "font_size"), std::nullopt);
  c.text.set_base(std::string("A"));
  text_access_ops().apply_keyframe(c, "text", kf(1.0, 5.0f));
  EXPECT_FALSE(text_access_ops().has_keyframes(c, "text"));
  text_access_ops().apply_keyframe(c, "text.x", kf(2.0, 5.0f));
  text_access_ops().apply_keyframe(c, "text.x", kf(4.0, 5.0f));
  const auto text_keys = text_access_ops().get_keyframes(c, "text");
  ASSERT_TRUE(text_keys.has_value());
  ASSERT_EQ(text_keys->size(), 2u);
  EXPECT_EQ((*text_keys)[0].value, 0.0f);
  EXPECT_EQ(c.text.evaluate(2.0), "A");

  text_access_ops().apply_keyframe(c, "align", kf(0.0, 2.4f));
  text_access_ops().apply_keyframe(c, "align", kf(1.0, 3.0f));
  ASSERT_EQ(text_access_ops().get_keyframes(c, "align")->size(), 1u);
  EXPECT_EQ(c.align.evaluate(0.0), TextAlign::Right);
  text_access_ops().apply_keyframe(c, "align.x", kf(1.0, 3.0f));
  ASSERT_EQ(text_access_ops().get_keyframes(c, "align")->size(), 2u);
  EXPECT_EQ(c.align.evaluate(1.0), TextAlign::Right);

  text_access_ops().apply_keyframe(c, "content_offset", kf(0.0, 5.0f));
  EXPECT_EQ(c.content_offset.evaluate(0.0), (Vec2{5.0f, 5.0f}));
  text_access_ops().apply_keyframe(c, "fill_gradient_start", kf(0.0, 0.5f));
  EXPECT_FALSE(text_access_ops().has_keyframes(c, "fill_gradient_start"));
  text_access_ops().apply_keyframe(c, "fill_gradient_start_b", kf(0.0, 0.5f));
  const auto blue = text_access_ops().get_keyframes(c, "fill_gradient_start_b");
  ASSERT_TRUE(blue.has_value());
  EXPECT_EQ((*blue)[0].value, 0.5f);
}

TEST(TextAccess, RemoveAndShiftKeyframes) {
  TextContent c;
  text_access_ops().apply_keyframe(c, "tracking", kf(1.0, 40.0f));
  text_access_ops().remove_keyframe(c, "tracking", 1.0005);
  EXPECT_FALSE(text_access_ops().has_keyframes(c, "tracking"));
  EXPECT_EQ(c.tracking.base(), 40.0f);

  text_access_ops().apply_keyframe(c, "tracking", kf(1.0015, 1.0f));
  text_access_ops().remove_keyframe(c, "tracking", 1.0);
  EXPECT_TRUE(text_access_ops().has_keyframes(c, "tracking"));

  TextContent s;
  text_access_ops().apply_keyframe(s, "tracking", kf(1.0, 1.0f));
  text_access_ops().apply_keyframe(s, "tracking", kf(3.0, 2.0f));
  text_access_ops().shift_keyframes(s, "tracking", -2.0);
  const auto keys = text_access_ops().get_keyframes(s, "tracking");
  ASSERT_TRUE(keys.has_value());
  EXPECT_DOUBLE_EQ((*keys)[0].time, -1.0);
  EXPECT_DOUBLE_EQ((*keys)[1].time, 1.0);
  const TextContent shifted = s;
  text_access_ops().shift_keyframes(s, "no_such_field", 1.0);
  EXPECT_EQ(s, shifted);
}

TEST(TextAccess, ExpressionsOnWholeValueFields) {
  TextContent c;
  EXPECT_TRUE(text_access_ops().set_property_expression(c, "style_runs", std::string("x")));
  EXPECT_TRUE(text_access_ops().set_property_expression(c, "text_path", std::string("y")));
  EXPECT_EQ(c.style_runs.expression(), "x");
  EXPECT_EQ(c.text_path.expression(), "y");
  EXPECT_TRUE(text_access_ops().set_property_expression(c, "style_runs", std::nullopt));
  EXPECT_FALSE(c.style_runs.expression().has_value());
  EXPECT_FALSE(text_access_ops().set_property_expression(c, "nothing", std::string("z")));
}

TEST(TextAccess, Metadata) {
  const TextContent c;
  struct Case {
    const char* name;
    const char* own;
    PropertyValueType type;
    float default_value;
    std::size_t variants;
  };
  for (const Case& k : {
           Case{"vertical_align", "vertical_align", PropertyValueType::Enum, 0.0f, 3},
           Case{"TextContent.vertical_align", "vertical_align", PropertyValueType::Float, 0.0f, 0},
           Case{"vertical_align.x", "vertical_align", PropertyValueType::Float, 0.0f, 0},
           Case{"kerning", "kerning", PropertyValueType::Bool, 1.0f, 0},
           Case{"TextContent.kerning", "kerning", PropertyValueType::Float, 1.0f, 0},
           Case{"text_path", "text_path", PropertyValueType::Other, 0.0f, 0},
           Case{"line_height", "line_height", PropertyValueType::Float, 1.2f, 0},
       }) {
    const auto m = text_access_ops().get_property_metadata(c, k.name);
    ASSERT_TRUE(m.has_value()) << k.name;
    EXPECT_EQ(m->name, k.own) << k.name;
    EXPECT_EQ(m->value_type, k.type) << k.name;
    EXPECT_EQ(m->default_value, k.default_value) << k.name;
    EXPECT_EQ(m->enum_options ? m->enum_options->size() : 0u, k.variants) << k.name;
  }
  const auto va = text_access_ops().get_property_metadata(c, "vertical_align");
  ASSERT_TRUE(va->enum_options.has_value());
  EXPECT_EQ((std::vector<std::string_view>(va->enum_options->begin(), va->enum_options->end())),
            (std::vector<std::string_view>{"FontCenter", "Baseline", "GlyphCenter"}));
  EXPECT_EQ(text_access_ops().get_property_metadata(c, "nothing"), std::nullopt);
}

TEST(TextAccess, PropertyRowsFollowTheFieldOrder) {
  const auto infos = TextContent::property_infos();
  const auto names = std::apply(
      [](const auto&... d) { return std::vector<std::string_view>{d.name...}; },
      TextContent::fields());
  ASSERT_EQ(infos.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(infos[i].name, names[i]);
  struct Case {
    std::size_t index;
    const char* label;
    std::uint8_t widget;
    double min;
    std::size_t choices;
  };
  for (const Case& k : {Case{0, "Source Text", 22, -kUnboundedMax, 0},
                        Case{1, "Font Size", 0, 0.1, 0}, Case{2, "Font Family", 20, -kUnboundedMax, 0},
                        Case{5, "", 23, -kUnboundedMax, 0},
                        Case{32, "Vertical Align", 18, -kUnboundedMax, 3},
                        Case{27, "Line Height", 0, 0.0, 0}}) {
    const ComponentPropertyInfo& info = infos[k.index];
    EXPECT_EQ(info.label, k.label) << info.name;
    EXPECT_EQ(info.kind_byte(), k.widget) << info.name;
    EXPECT_EQ(info.min, k.min) << info.name;
    EXPECT_EQ(info.params.choices.size(), k.choices) << info.name;
  }
  EXPECT_EQ(infos[32].params.choices[0], "Font Center");
}

}  // namespace
}  // namespace quorble::core
