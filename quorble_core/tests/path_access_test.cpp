// Path content by name: the numeric views and setters of each value type,
// the path-data text and expressions, and the inspector descriptors.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/component_macros/property_info.h"
#include "core/components/content/path.h"

namespace quorble::core {
namespace {

const ComponentOps<PathContent>& path_access_ops() { return component_ops<PathContent>(); }

TEST(PathAccess, NumericViews) {
  PathContent c;
  c.stroke_width = Property<float>(6.5f);
  ColorValue fill = ColorValue::make_solid({0.1f, 0.2f, 0.3f, 0.4f});
  fill.gradient_start = Color{0.5f, 0.6f, 0.7f, 0.8f};
  c.fill_color = Property<ColorValue>(fill);
  c.path_data = Property<std::string>(std::string("M 0 0 L 1 1"));
  struct Case {
    const char* name;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {"paths", std::nullopt},
      {"paths.x", 0.0f},
      {"PathContent.paths_b", 0.0f},
      {"path_data", std::nullopt},
      {"path_data.x", 0.0f},
      {"PathContent.stroke_width", 6.5f},
      {"fill_color", std::nullopt},
      {"fill_color.a", 0.4f},
      {"fill_color.z", 0.1f},  // letters other than g, b, a read red
      {"stroke_line_join", 1.0f},
      {"closed", 0.0f},
      {"closed.y", 0.0f},
      {"nothing", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(path_access_ops().get_property(c, k.name), k.expected);
  }
  fill.style = ColorStyle::Radial;
  c.fill_color = Property<ColorValue>(fill);
  EXPECT_EQ(path_access_ops().get_property(c, "fill_color.a"), 0.8f);

  EXPECT_EQ(path_access_ops().get_property_bool(c, "stroke_line_join"), true);  // Round
  c.stroke_line_join = Property<StrokeLineJoin>(StrokeLineJoin::Miter);
  EXPECT_EQ(path_access_ops().get_property_bool(c, "stroke_line_join"), false);
  EXPECT_EQ(path_access_ops().get_property_bool(c, "stroke_width"), true);
  EXPECT_EQ(path_access_ops().get_property_bool(c, "paths"), std::nullopt);
  EXPECT_EQ(path_access_ops().get_property_string(c, "path_data"), "M 0 0 L 1 1");
  EXPECT_EQ(path_access_ops().get_property_string(c, "stroke_width"), std::nullopt);
}

TEST(PathAccess, Setters) {
  PathContent c;
  path_access_ops().set_base_u32(c, "fill_gradient_center.x", 5);
  EXPECT_EQ(c.fill_gradient_center.base(), (Vec2{5.0f, 5.0f}));
  path_access_ops().set_base_f32(c, "fill_gradient_center.x", 2.0f);
  EXPECT_EQ(c.fill_gradient_center.base(), (Vec2{2.0f, 5.0f}));
  path_access_ops().set_base_f32(c, "fill_gradient_center", 1.0f);
  EXPECT_EQ(c.fill_gradient_center.base(), (Vec2{1.0f, 1.0f}));

  struct EnumCase {
    const char* name;
    float value;
    StrokeLineJoin join;
    StrokeLineCap cap;
  };
  const EnumCase enum_cases[] = {
      {"stroke_line_join", 2.4f, StrokeLineJoin::Bevel, StrokeLineCap::Round},
      {"stroke_line_join", 2.5f, StrokeLineJoin::Round, StrokeLineCap::Round},
      {"stroke_line_join", -0.7f, StrokeLineJoin::Miter, StrokeLineCap::Round},
      {"stroke_line_cap", 2.0f, StrokeLineJoin::Round, StrokeLineCap::Round},
      {"stroke_line_cap", 0.2f, StrokeLineJoin::Round, StrokeLineCap::Butt},
      {"stroke_line_cap.x", 0.0f, StrokeLineJoin::Round, StrokeLineCap::Round},
  };
  for (const EnumCase& k : enum_cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.value));
    PathContent e;
    path_access_ops().set_base_f32(e, k.name, k.value);
    EXPECT_EQ(e.stroke_line_join.base(), k.join);
    EXPECT_EQ(e.stroke_line_cap.base(), k.cap);
  }

  path_access_ops().set_base_f32(c, "closed.x", 1.0f);
  EXPECT_FALSE(c.closed.base());
  path_access_ops().set_base_f32(c, "closed", 0.5f);
  EXPECT_TRUE(c.closed.base());
  path_access_ops().set_base_bool(c, "stroke_line_join", true);
  EXPECT_EQ(c.stroke_line_join.base(), StrokeLineJoin::Round);

  path_access_ops().set_base_string(c, "path_data", "not a path");
  EXPECT_EQ(c.path_data.base(), "not a path");
  const PathContent before = c;
  path_access_ops().set_base_string(c, "paths", "M 0 0");
  path_access_ops().set_base_u32(c, "fill_color", 1);
  path_access_ops().set_base_f32(c, "fill_color", 0.0f);
  EXPECT_EQ(c, before);
  path_access_ops().set_base_f32(c, "fill_color.g", 0.5f);
  EXPECT_EQ(c.fill_color.base().solid.g, 0.5f);

  EXPECT_TRUE(path_access_ops().set_property_expression(c, "paths", std::string("wiggle(1, 2)")));
  EXPECT_EQ(c.paths.expression(), std::optional<std::string>("wiggle(1, 2)"));
  EXPECT_FALSE(path_access_ops().set_property_expression(c, "roundness", std::string("1")));
}

TEST(PathAccess, DescriptorsFollowTheFieldOrder) {
  const auto infos = PathContent::property_infos();
  std::vector<std::string_view> field_names;
  std::apply([&](const auto&... d) { (field_names.push_back(d.name), ...); },
             PathContent::fields());
  std::vector<std::string_view> info_names;
  for (const auto& info : infos) info_names.push_back(info.name);
  EXPECT_EQ(info_names, field_names);
  const auto& closed = infos[31];
  EXPECT_EQ(closed.name, "closed");
  EXPECT_EQ(closed.label, "Closed");
  EXPECT_EQ(closed.kind_byte(), 15);
  const auto& join = infos[24];
  EXPECT_EQ(join.kind_byte(), 18);
  ASSERT_EQ(join.params.choices.size(), 3u);
  EXPECT_EQ(join.params.choices[2], "Bevel");
  const auto& width = infos[20];
  EXPECT_EQ(width.label, "Stroke Width");
  EXPECT_EQ(width.params.speed, 0.1f);
  EXPECT_EQ(width.params.high, 100.0f);
  EXPECT_EQ(width.min, 0.0);
  EXPECT_EQ(width.max, kUnboundedMax);
  EXPECT_EQ(infos[1].kind_byte(), 23);  // path_data has no row of its own
}

}  // namespace
}  // namespace quorble::core
