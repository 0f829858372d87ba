#include "ui/inspector/input_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/composition/composition.h"
#include "ui/inspector/property_widget_adapter.h"
#include "ui/inspector/widgets/property_editor/config.h"
#include "ui/theme/color_config.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::inspector {
namespace {

TEST(InputBounds, BoundsNarrowInwardToTheNearestF32) {
  // 0.1f lies above 0.1: it serves as the lower end, its predecessor as the upper.
  EXPECT_EQ(f32_at_or_above(0.1), 0.1f);
  EXPECT_EQ(f32_at_or_below(0.1), std::nextafter(0.1f, 0.0f));
  EXPECT_GE(static_cast<double>(f32_at_or_above(0.1)), 0.1);
  EXPECT_LE(static_cast<double>(f32_at_or_below(0.1)), 0.1);
  EXPECT_GE(static_cast<double>(f32_at_or_above(-0.3)), -0.3);
  EXPECT_LE(static_cast<double>(f32_at_or_below(-0.3)), -0.3);
  EXPECT_EQ(f32_at_or_above(1.0), 1.0f);
  EXPECT_EQ(f32_at_or_below(1e300), std::numeric_limits<float>::max());
}

TEST(InputBounds, TypedTextParsing) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"\xE2\x88\x92" "5", -5.0}, {"  2.5 ", 2.5}, {"+3", 3.0}, {"-1e-3", -1e-3}, {"abc", std::nullopt},
      {"1e999", std::nullopt},    {"nan", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt},
      {"", std::nullopt},         {"++1", std::nullopt}, {"1,5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_typed_number(c.text), c.expected) << c.text;
}

TEST(InputBounds, DragDecimalsAndFormatter) {
  struct Case {
    InputBounds bounds;
    int decimals_from;
    int expected;
  };
  const Case cases[] = {
      {{0.01, 10.0, false}, 0, 2}, {{0.5, 1.0, false}, 0, 1}, {{0.0, 1.0, false}, 0, 0},
      {{0.001, 1.0, false}, 0, 3}, {{0.5, 1.0, false}, 3, 3}, {{0.0, 10.0, true}, 3, 0},
  };
  for (const Case& c : cases) {
    toolkit::DragValue drag;
    drag.decimals = c.decimals_from;
    configure_drag(drag, c.bounds);
    EXPECT_EQ(drag.decimals, c.expected) << c.bounds.min;
    EXPECT_FALSE(drag.clamp_existing);
  }
  toolkit::DragValue tiny;
  configure_drag(tiny, InputBounds{1e-10, 1.0, false});
  ASSERT_TRUE(tiny.formatter);
  EXPECT_EQ(tiny.formatter(5e-8), "5.000e-8");
  EXPECT_EQ(tiny.formatter(1e-7), "1.000e-7");
  EXPECT_EQ(tiny.formatter(0.0), "0.000");
  ASSERT_TRUE(tiny.parser);
  EXPECT_EQ(tiny.parser("\xE2\x88\x92" "5"), -5.0);
  EXPECT_EQ(minimum_decimals_for(1e-12), 9);
}

TEST(InputBounds, StorageValueFromDisplay) {
  struct Case {
    DisplayMapping mapping;
    std::optional<InputBounds> bounds;
    float shown;
    float stored;
  };
  const Case cases[] = {
      {DisplayMapping::linear(100.0, 0.0), InputBounds{0.0, 1.0, false}, 150.0f, 1.0f},
      {DisplayMapping::linear(100.0, 0.0), InputBounds{0.0, 1.0, true}, 50.0f, 1.0f},
      {DisplayMapping::linear(100.0, 0.0), InputBounds{0.0, 1.0, true}, 49.0f, 0.0f},
      {DisplayMapping::reciprocal(1.0), InputBounds{0.5, 2.0, false}, 4.0f, 0.5f},
      {DisplayMapping::none(), InputBounds{0.0, 10.0, true}, 2.5f, 3.0f},
      {DisplayMapping::none(), InputBounds{-10.0, 10.0, true}, -2.5f, -3.0f},
      {DisplayMapping::linear(100.0, 0.0), std::nullopt, 150.0f, 1.5f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(storage_value_from_display(c.mapping, c.bounds, c.shown), c.stored);
  EXPECT_TRUE(std::isinf(storage_value_from_display(DisplayMapping::reciprocal(1.0), std::nullopt, 0.0f)));
}

TEST(InputBounds, EditedValueKeepsToTheDescriptor) {
  core::Composition comp;
  const core::EntityId layer = comp.create_entity("A");
  EXPECT_EQ(edited_value(comp, layer, "LayerTransform.opacity", core::float_value(1.5f)), core::float_value(1.0f));
  EXPECT_EQ(edited_value(comp, layer, "MotionBlur.samples", core::float_value(2.5f)), core::float_value(3.0f));
  EXPECT_EQ(edited_value(comp, layer, "MotionBlur.samples", core::float_value(99.0f)), core::float_value(64.0f));
  EXPECT_EQ(edited_value(comp, layer, "Nothing.known", core::float_value(1e30f)), core::float_value(1e30f));
  EXPECT_EQ(edited_value(comp, layer, "LayerTransform.opacity", core::string_value("x")), core::string_value("x"));
}

TEST(PropertyWidgetAdapterTest, DragSpeedAndFieldLists) {
  core::ComponentPropertyInfo slider{.name = "amount", .kind = core::EditorKind::Slider};
  slider.params.low = 0.0f;
  slider.params.high = 100.0f;
  EXPECT_EQ(PropertyWidgetAdapter::drag_speed(slider), 0.1);
  slider.params.high = 10.0f;
  EXPECT_DOUBLE_EQ(*PropertyWidgetAdapter::drag_speed(slider), 0.05);
  core::ComponentPropertyInfo number{.name = "radius", .kind = core::EditorKind::Number};
  number.params.speed = 0.5f;
  EXPECT_EQ(PropertyWidgetAdapter::drag_speed(number), 0.5);
  EXPECT_EQ(PropertyWidgetAdapter::drag_speed(core::ComponentPropertyInfo{.kind = core::EditorKind::Checkbox}),
            std::nullopt);

  core::ComponentPropertyInfo vec{.name = "scale", .kind = core::EditorKind::Vec3};
  vec.params.lock_property = "scale_lock";
  EXPECT_EQ(PropertyWidgetAdapter::value_fields(vec),
            (std::vector<std::string>{"scale_x", "scale_y", "scale_z", "scale.is_split", "scale_lock"}));
  EXPECT_EQ(PropertyWidgetAdapter::keyframe_fields(vec), (std::vector<std::string>{"scale_x", "scale_y", "scale_z"}));
  core::ComponentPropertyInfo pair{.name = "width", .kind = core::EditorKind::Pair};
  pair.params.partner_property = "height";
  pair.params.separate_property = "separate_size";
  EXPECT_EQ(PropertyWidgetAdapter::value_fields(pair), (std::vector<std::string>{"width", "height", "separate_size"}));
  EXPECT_EQ(PropertyWidgetAdapter::keyframe_fields(pair), (std::vector<std::string>{"width", "height"}));
  core::ComponentPropertyInfo two{.name = "center", .kind = core::EditorKind::TwoAxisLock};
  two.params.lock_property = "lock";
  EXPECT_EQ(PropertyWidgetAdapter::value_fields(two), (std::vector<std::string>{"center.x", "center.y", "lock"}));
  EXPECT_EQ(PropertyWidgetAdapter::keyframe_fields(two), (std::vector<std::string>{"center.x", "center.y"}));
}

TEST(PropertyEditorConfigTest, HumanizedNames) {
  EXPECT_EQ(humanize_property_name("anchor_point"), "Anchor Point");
  EXPECT_EQ(humanize_property_name("__x_"), "X");
  EXPECT_EQ(humanize_property_name(""), "");
  // One character may become several.
  EXPECT_EQ(humanize_property_name("\xC3\x9F" "ize"), "SSize");
  EXPECT_EQ(humanize_property_name("\xC3\xA9t\xC3\xA9_mode"), "\xC3\x89t\xC3\xA9 Mode");
}

TEST(PropertyEditorConfigTest, ExpressionsAndLabelColours) {
  core::Composition comp;
  const core::EntityId layer = comp.create_entity("A");
  EXPECT_FALSE(resolve_inspector_property(comp, layer, std::nullopt, "").has_value());
  const auto opacity = resolve_inspector_property(comp, layer, std::nullopt, "opacity");
  ASSERT_TRUE(opacity);
  const auto scale = resolve_inspector_property(comp, layer, "LayerTransform", "scale");
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->expression_path, "LayerTransform.scale");

  PropertyEditorConfig plain = PropertyEditorConfig::make("opacity", "Opacity");
  EXPECT_EQ(plain.speed, 1.0);
  EXPECT_FALSE(plain.address.has_value());
  EXPECT_FALSE(inspector_config_has_expression(comp, layer, plain));
  comp.set_expression(layer, "opacity", "0.5");
  EXPECT_TRUE(inspector_config_has_expression(comp, layer, plain));
  EXPECT_TRUE(inspector_config_has_expression(comp, layer, PropertyEditorConfig::from_resolved(*opacity, "Opacity")));

  EXPECT_FALSE(inspector_property_has_expression(comp, layer, *scale, "scale"));
  comp.set_expression(layer, "LayerTransform.scale.y", "100");
  EXPECT_TRUE(inspector_property_has_expression(comp, layer, *scale, "scale"));

  const auto theme = theme::load_theme(theme::ThemeDensity{});
  ASSERT_TRUE(theme);
  EXPECT_EQ(animated_label_text(*theme, "Scale", true, true).color, theme->core.signal_attention);
  EXPECT_EQ(animated_label_text(*theme, "Scale", false, true).color, theme->core.icon_active);
  EXPECT_EQ(animated_label_text(*theme, "Scale", false, false).color, theme->core.text_secondary);
}

}  // namespace
}  // namespace quorble::ui::inspector
