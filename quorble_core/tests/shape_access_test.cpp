// Shape content by name: the shape-type presets, the numeric views of each
// value type, keyframe records of the shape type, metadata and the
// inspector descriptors.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include <limits>
#include <variant>

#include "core/component_macros/property_info.h"
#include "core/components/content/shape.h"

namespace quorble::core {
namespace {

const ComponentOps<ShapeContent>& shape_access_ops() { return component_ops<ShapeContent>(); }

TEST(ShapeAccess, ShapeTypePresetsByNumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ShapeType star{ShapeType::Star{5, 0.5f}};
  const ShapeType polygon{ShapeType::Polygon{5}};
  const ShapeType custom{ShapeType::Custom{}};
  const ShapeType circle{ShapeType::Circle{}};
  const ShapeType rect{ShapeType::Rect{}};
  struct Case {
    const char* name;
    float value;
    ShapeType expected;  // starting from Circle
  };
  const Case cases[] = {
      {"shape_type", 2.9f, star},
      {"shape_type", 4.99f, custom},
      {"ShapeContent.shape_type", 3.0f, polygon},
      {"shape_type", 5.0f, circle},  // out of range: unchanged
      {"shape_type", -3.0f, rect},
      {"shape_type", nan, rect},
      {"shape_type.x", 2.0f, circle},  // a channel changes nothing
      {"shape_type_r", 0.0f, circle},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.value));
    ShapeContent c = ShapeContent::new_circle();
    shape_access_ops().set_base_f32(c, k.name, k.value);
    EXPECT_EQ(c.shape_type.base(), k.expected);
  }

  ShapeContent c;
  shape_access_ops().set_base_u32(c, "shape_type", 3);
  EXPECT_EQ(c.shape_type.base(), polygon);
  shape_access_ops().set_base_u32(c, "shape_type", 5);
  EXPECT_EQ(c.shape_type.base(), polygon);
  shape_access_ops().set_base_bool(c, "shape_type", true);
  EXPECT_EQ(c.shape_type.base(), circle);
  shape_access_ops().set_base_bool(c, "shape_type", false);
  EXPECT_EQ(c.shape_type.base(), rect);
  // A custom path is replaced whole.
  c.shape_type = Property<ShapeType>(ShapeType{ShapeType::Custom{Path::rectangle(10, 10)}});
  shape_access_ops().set_base_f32(c, "shape_type", 4.0f);
  EXPECT_EQ(c.shape_type.base(), custom);
}

TEST(ShapeAccess, NumericViewsByValueType) {
  ShapeContent c;
  c.width = Property<float>(250.0f);
  ColorValue fill = ColorValue::make_solid({0.1f, 0.2f, 0.3f, 0.4f});
  fill.gradient_start = Color{0.5f, 0.6f, 0.7f, 0.8f};
  c.fill_color = Property<ColorValue>(fill);
  c.stroke_line_join = Property<StrokeLineJoin>(StrokeLineJoin::Bevel);
  c.fill_gradient_center = Property<Vec2>(Vec2{3.0f, 4.0f});

  struct Case {
    const char* name;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {"shape_type", std::nullopt},
      {"shape_type.x", 0.0f},
      {"ShapeContent.shape_type_a", 0.0f},
      {"paths", std::nullopt},
      {"paths.y", 0.0f},
      {"ShapeContent.width", 250.0f},
      {"width.g", 250.0f},
      {"lock_size", 1.0f},
      {"stroke_line_join", 2.0f},
      {"fill_color", std::nullopt},
      {"fill_color.a", 0.4f},  // the solid colour of a solid paint
      {"fill_color_g", 0.2f},
      {"fill_gradient_center", std::nullopt},
      {"fill_gradient_center.y", 4.0f},
      {"fill_gradient_center.z", 3.0f},
      {"fill_gradient_start.x", 1.0f},  // red of the default white
      {"Shape.width", std::nullopt},    // only the full type name scopes
      {"WIDTH", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(shape_access_ops().get_property(c, k.name), k.expected);
  }

  // Once the paint is a gradient, channels read its start colour.
  fill.style = ColorStyle::Linear;
  c.fill_color = Property<ColorValue>(fill);
  EXPECT_EQ(shape_access_ops().get_property(c, "fill_color.a"), 0.8f);

  EXPECT_EQ(shape_access_ops().get_property_bool(c, "shape_type"), std::nullopt);
  EXPECT_EQ(shape_access_ops().get_property_bool(c, "stroke_line_join"), true);
  EXPECT_EQ(shape_access_ops().get_property_bool(c, "fill_color"), std::nullopt);
}

TEST(ShapeAccess, SettersByValueType) {
  ShapeContent c;
  shape_access_ops().set_base_f32(c, "stroke_line_join", 2.4f);
  EXPECT_EQ(c.stroke_line_join.base(), StrokeLineJoin::Bevel);
  shape_access_ops().set_base_f32(c, "stroke_line_join", 0.0f);
  shape_access_ops().set_base_f32(c, "stroke_line_join", 2.5f);  // rounds to 3: unchanged
  EXPECT_EQ(c.stroke_line_join.base(), StrokeLineJoin::Miter);
  shape_access_ops().set_base_f32(c, "stroke_line_cap", 1.5f);  // rounds to 2: unchanged
  EXPECT_EQ(c.stroke_line_cap.base(), StrokeLineCap::Round);

  c.lock_size = Property<bool>(false);
  shape_access_ops().set_base_f32(c, "lock_size.x", 1.0f);
  EXPECT_FALSE(c.lock_size.base());
  shape_access_ops().set_base_f32(c, "lock_size", 0.5f);
  EXPECT_TRUE(c.lock_size.base());

  shape_access_ops().set_base_u32(c, "fill_gradient_center.y", 7);
  EXPECT_EQ(c.fill_gradient_center.base(), (Vec2{7.0f, 7.0f}));
  shape_access_ops().set_base_f32(c, "fill_gradient_center.y", 9.0f);
  EXPECT_EQ(c.fill_gradient_center.base(), (Vec2{7.0f, 9.0f}));

  shape_access_ops().set_base_f32(c, "fill_gradient_start.x", 0.25f);  // x is no colour channel
  EXPECT_EQ(c.fill_gradient_start.base(), (Color{1, 1, 1, 1}));
  shape_access_ops().set_base_f32(c, "fill_gradient_start.g", 0.25f);
  EXPECT_EQ(c.fill_gradient_start.base(), (Color{1, 0.25f, 1, 1}));

  const ShapeContent before = c;
  shape_access_ops().set_base_string(c, "width", "12");
  shape_access_ops().set_base_string(c, "shape_type", "Circle");
  EXPECT_EQ(c, before);
  EXPECT_EQ(shape_access_ops().get_property_string(c, "width"), std::nullopt);

  EXPECT_TRUE(shape_access_ops().set_property_expression(c, "paths", std::string("time")));
  EXPECT_EQ(c.paths.expression(), std::optional<std::string>("time"));
  EXPECT_TRUE(shape_access_ops().set_property_expression(c, "ShapeContent.paths", std::nullopt));
  EXPECT_FALSE(c.paths.expression());
  EXPECT_FALSE(shape_access_ops().set_property_expression(c, "opacity", std::string("1")));
}

Keyframe shape_access_record(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  k.interpolation = InterpolationType::Hold;
  return k;
}

TEST(ShapeAccess, ShapeTypeKeyframesHoldPresets) {
  ShapeContent c;
  EXPECT_EQ(shape_access_ops().get_keyframes(c, "width"), std::nullopt);

  shape_access_ops().apply_keyframe(c, "shape_type", shape_access_record(0.0, 1.0f));
  shape_access_ops().apply_keyframe(c, "shape_type", shape_access_record(1.0, 3.7f));
  shape_access_ops().apply_keyframe(c, "shape_type", shape_access_record(3.0, 6.0f));  // no such preset: nothing
  ASSERT_EQ(c.shape_type.keyframes().size(), 2u);
  EXPECT_EQ(c.shape_type.keyframes()[1].value, ShapeType{ShapeType::Polygon{5}});
  EXPECT_EQ(c.shape_type.keyframes()[1].interpolation, InterpolationType::Hold);

  // With a channel suffix the record keys the type in effect at its time.
  shape_access_ops().apply_keyframe(c, "shape_type.x", shape_access_record(2.0, 0.0f));
  ASSERT_EQ(c.shape_type.keyframes().size(), 3u);
  EXPECT_EQ(c.shape_type.keyframes()[2].time, 2.0);
  EXPECT_EQ(c.shape_type.keyframes()[2].value, ShapeType{ShapeType::Polygon{5}});

  // Within 0.001 s the existing keyframe is replaced.
  shape_access_ops().apply_keyframe(c, "shape_type", shape_access_record(1.0004, 2.0f));
  ASSERT_EQ(c.shape_type.keyframes().size(), 3u);
  EXPECT_EQ(c.shape_type.keyframes()[1].value, (ShapeType{ShapeType::Star{5, 0.5f}}));

  const auto records = shape_access_ops().get_keyframes(c, "shape_type");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  for (const Keyframe& k : *records) EXPECT_EQ(k.value, 0.0f);
  EXPECT_TRUE(shape_access_ops().has_keyframes(c, "ShapeContent.shape_type"));
}

TEST(ShapeAccess, RemoveAndShiftKeyframes) {
  ShapeContent c;
  ASSERT_TRUE(c.points.add_keyframe(8.0f, 1.0));
  shape_access_ops().remove_keyframe(c, "points", 1.0005);
  EXPECT_FALSE(c.points.has_keyframes());
  EXPECT_EQ(c.points.base(), 8.0f);

  ASSERT_TRUE(c.trim_end.add_keyframe(0.5f, 0.25));
  ASSERT_TRUE(c.trim_end.add_keyframe(0.7f, 2.0));
  ASSERT_TRUE(c.width.add_keyframe(10.0f, 1.0));
  shape_access_ops().shift_keyframes(c, "trim_end", -0.5);
  EXPECT_EQ(c.trim_end.keyframes()[0].time, -0.25);
  EXPECT_EQ(c.trim_end.keyframes()[1].time, 1.5);
  EXPECT_EQ(c.width.keyframes()[0].time, 1.0);
}

TEST(ShapeAccess, Metadata) {
  const ShapeContent c;
  const auto join = shape_access_ops().get_property_metadata(c, "stroke_line_join");
  ASSERT_TRUE(join);
  EXPECT_EQ(join->value_type, PropertyValueType::Enum);
  ASSERT_TRUE(join->enum_options);
  EXPECT_EQ(std::vector<std::string_view>(join->enum_options->begin(), join->enum_options->end()),
            (std::vector<std::string_view>{"Miter", "Round", "Bevel"}));
  EXPECT_EQ(join->default_value, 1.0f);

  const auto scoped = shape_access_ops().get_property_metadata(c, "ShapeContent.stroke_line_join");
  ASSERT_TRUE(scoped);
  EXPECT_EQ(scoped->name, "stroke_line_join");
  EXPECT_EQ(scoped->value_type, PropertyValueType::Float);
  EXPECT_FALSE(scoped->enum_options);
  EXPECT_EQ(scoped->default_value, 1.0f);

  struct Case {
    const char* name;
    PropertyValueType type;
    float default_value;
  };
  const Case cases[] = {
      {"shape_type", PropertyValueType::Enum, 0.0f},
      {"shape_type.x", PropertyValueType::Float, 0.0f},
      {"paths", PropertyValueType::Other, 0.0f},
      {"points", PropertyValueType::Float, 5.0f},
      {"fill_color", PropertyValueType::ColorValue, 0.0f},
      {"fill_gradient_center", PropertyValueType::Vec2, 0.0f},
      {"stroke_gap_length", PropertyValueType::Float, 10.0f},
      {"stroke_over_fill", PropertyValueType::Bool, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto m = shape_access_ops().get_property_metadata(c, k.name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->value_type, k.type);
    EXPECT_EQ(m->default_value, k.default_value);
    EXPECT_FALSE(m->enum_options);
    EXPECT_TRUE(m->names.empty());
  }
  EXPECT_FALSE(shape_access_ops().get_property_metadata(c, "opacity"));
}

TEST(ShapeAccess, DescriptorsFollowTheFieldOrder) {
  const auto infos = ShapeContent::property_infos();
  std::vector<std::string_view> field_names;
  std::apply([&](const auto&... d) { (field_names.push_back(d.name), ...); }, ShapeContent::fields());
  std::vector<std::string_view> info_names;
  for (const auto& info : infos) info_names.push_back(info.name);
  EXPECT_EQ(info_names, field_names);

  const auto find = [&](std::string_view name) -> const ComponentPropertyInfo& {
    for (const auto& info : infos)
      if (info.name == name) return info;
    ADD_FAILURE() << name;
    return infos[0];
  };
  const auto& shape_type = find("shape_type");
  EXPECT_EQ(shape_type.kind_byte(), 17);
  EXPECT_EQ(shape_type.label, "Shape Type");
  EXPECT_EQ(shape_type.params.choices.size(), 5u);
  EXPECT_EQ(shape_type.params.choices[4], "Custom");

  const auto& points = find("points");
  EXPECT_EQ(points.kind_byte(), 0);
  EXPECT_EQ(points.min, 3.0);
  EXPECT_EQ(points.max, 1024.0);
  EXPECT_EQ(points.params.low, 3.0f);
  EXPECT_EQ(points.params.high, 100.0f);

  EXPECT_EQ(find("stroke_line_cap").kind_byte(), 18);
  EXPECT_EQ(find("trim_end").kind_byte(), 1);
  EXPECT_EQ(find("trim_end").max, 1.0);
  EXPECT_EQ(find("stroke_over_fill").kind_byte(), 15);
  EXPECT_EQ(find("path_offset").min, -kUnboundedMax);
  EXPECT_EQ(find("fill_color").kind_byte(), 23);
  EXPECT_TRUE(find("fill_color").label.empty());
}

}  // namespace
}  // namespace quorble::core
