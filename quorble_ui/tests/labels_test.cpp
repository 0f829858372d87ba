#include <gtest/gtest.h>

#include <string>

#include "api/component_descriptors/catalogue.h"
#include "ui/i18n/labels.h"

namespace quorble::ui::i18n {
namespace {

constexpr UiLanguage EN_ = UiLanguage::English;
constexpr UiLanguage JA_ = UiLanguage::Japanese;

TEST(Labels, KeySuffix) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Blur Radius", "blur_radius"},
      {"Time Stretch (%)", "time_stretch_percent"},
      {"3D Layer", "3d_layer"},
      {"%", "percent"},
      {"50%Off", "50_percent_off"},
      {"__Already__snake__", "already_snake"},
      {"Caf\u00e9 Noir", "caf_noir"},
      {"Blur\u3000Radius:", "blur_radius"},
      {"不透明度", ""},
      {"", ""},
      {"  ", ""},
  };
  for (const auto& [label, suffix] : cases) EXPECT_EQ(label_key_suffix(label), suffix) << label;
}

TEST(Labels, PropertyLabels) {
  struct Case {
    UiLanguage language;
    std::string_view label;
    std::string_view expected;
  };
  const Case cases[] = {
      {EN_, "Opacity:", "Opacity:"},
      {EN_, " Blur Radius ", " Blur Radius "},
      {JA_, "Opacity:", "不透明度"},
      {JA_, "Blur Radius:", "ぼかし"},
      {JA_, "  Opacity ::  ", "不透明度"},
      {JA_, "Time Stretch (%)", "時間伸縮（%）"},
      // No row: exactly as passed, untrimmed.
      {JA_, " Foo Bar: ", " Foo Bar: "},
  };
  for (const Case& c : cases) EXPECT_EQ(property_label(c.language, c.label), c.expected) << c.label;
}

TEST(Labels, EnumerationValues) {
  EXPECT_EQ(enum_variant_label(JA_, "Soft Light"), "ソフトライト");
  EXPECT_EQ(enum_variant_label(EN_, "Soft Light"), "Soft Light");
  EXPECT_EQ(enum_variant_label(JA_, "Horizontal"), "水平方向");
  // No row: the name itself, not a humanized form.
  EXPECT_EQ(enum_variant_label(JA_, "NoSuchValue"), "NoSuchValue");
  EXPECT_EQ(property_enum_variant_label(JA_, "layout_mode", "Horizontal"), "横書き");
  EXPECT_EQ(property_enum_variant_label(JA_, "fit_mode", "Contain"), "全体を表示");
  EXPECT_EQ(property_enum_variant_label(JA_, "wave_type", "Horizontal"), "水平方向");
  EXPECT_EQ(property_enum_variant_label(JA_, "Layout_Mode", "Horizontal"), "水平方向");
  EXPECT_EQ(property_enum_variant_label(JA_, "wave_type", "NoSuchValue"), "NoSuchValue");
}

TEST(Labels, HumanizedIdentifiers) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"DropShadow", "Drop Shadow"}, {"HueSaturation", "Hue Saturation"}, {"Blur2D", "Blur2 D"},
      {"ABCDef", "ABCDef"},          {"radial_blur", "radial_blur"},      {"", ""},
  };
  for (const auto& [identifier, expected] : cases) EXPECT_EQ(humanize_identifier(identifier), expected);
}

TEST(Labels, EffectAndContentNames) {
  EXPECT_EQ(effect_display_name(JA_, "Transform"), "トランスフォーム（エフェクト）");
  EXPECT_EQ(effect_display_name(EN_, "Transform"), "Transform (Effect)");
  EXPECT_EQ(effect_display_name(EN_, "BrightnessContrast"), "Brightness Contrast");
  EXPECT_EQ(effect_display_name(JA_, "DropShadow"), "ドロップシャドウ");
  EXPECT_EQ(effect_display_name(JA_, "FooBar"), "Foo Bar");
  EXPECT_EQ(effect_display_name(EN_, "FooBar"), "Foo Bar");

  EXPECT_EQ(effect_descriptor_label(JA_, "blur"), "ブラー");
  EXPECT_EQ(effect_descriptor_label(JA_, "Blur"), "ブラー");
  EXPECT_EQ(effect_descriptor_label(EN_, "drop_shadow"), "Drop Shadow");
  EXPECT_EQ(effect_descriptor_label(EN_, "transform"), "Transform (Effect)");
  EXPECT_EQ(effect_descriptor_label(JA_, "FooBar"), "Foo Bar");

  EXPECT_EQ(content_descriptor_label(JA_, "shape"), "シェイプ");
  EXPECT_EQ(content_descriptor_label(EN_, "solid"), "Solid");
  EXPECT_EQ(content_descriptor_label(EN_, "MyKind"), "My Kind");
}

TEST(Labels, EveryEffectHasItsOwnJapaneseName) {
  const auto& effects = api::component_descriptors::all_effect_descriptors();
  ASSERT_EQ(effects.size(), 86u);
  for (const auto& effect : effects) {
    const std::string name = effect_descriptor_label(JA_, effect.id);
    EXPECT_NE(name, humanize_identifier(effect.type_name)) << effect.type_name << " has no Japanese name";
  }
}

}  // namespace
}  // namespace quorble::ui::i18n
