// The shape group of the script handle, driven from Lua.

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "lua_method_harness.h"
#include "session_fixture.h"

namespace quorble::api::lua {
namespace {

using test::MethodHarness;

// One layer "L" (handle 1) with the given content.
session::Application layer_with(core::Content content) {
  session::Application app = session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(1);
  const core::EntityId layer = api::test::add_layer(composition, "L");
  composition.set_content(layer, std::move(content));
  return app;
}

core::EntityId only_layer(MethodHarness& harness) { return harness.composition().all_entities().front(); }

core::Content content_of(MethodHarness& harness) {
  return *harness.composition().get_content_raw(only_layer(harness));
}

TEST(LuaShapeMethods, SizeTurnsATextIntoTheDefaultRectAndUndoBringsTheTextBack) {
  MethodHarness harness(layer_with(core::Content(core::TextContent{})));
  ASSERT_EQ(harness.run("app:set_shape_size(1, 300, 50)"), "ok");
  const core::Content content = content_of(harness);
  const auto* shape = content.get_if<core::ShapeContent>();
  ASSERT_NE(shape, nullptr);
  const core::Shape base = shape->base_shape();
  EXPECT_TRUE(std::holds_alternative<core::ShapeType::Rect>(base.shape_type.kind));
  EXPECT_EQ(base.width, 300.0f);
  EXPECT_EQ(base.height, 50.0f);
  EXPECT_EQ(base.fill_color, (core::Color{1, 1, 1, 1}));
  EXPECT_EQ(base.stroke_color, (core::Color{0, 0, 0, 1}));
  EXPECT_EQ(base.stroke_width, 0.0f);
  EXPECT_EQ(base.stroke_line_cap, core::StrokeLineCap::Round);
  EXPECT_EQ(base.stroke_line_join, core::StrokeLineJoin::Round);
  EXPECT_EQ(base.trim_start, 0.0f);
  EXPECT_EQ(base.trim_end, 1.0f);
  EXPECT_EQ(base.stroke_gap_length, 10.0f);
  harness.undo();
  EXPECT_NE(content_of(harness).get_if<core::TextContent>(), nullptr);
}

TEST(LuaShapeMethods, FillColourChangesOnlyTheBaseValue) {
  core::ShapeContent shape;
  core::ColorValue gradient = core::ColorValue::make_solid(core::Color{0, 0, 1, 1});
  gradient.style = core::ColorStyle::Linear;
  shape.fill_color.set_base(gradient);
  shape.fill_color.add_keyframe(core::ColorValue::make_solid(core::Color{0, 1, 0, 1}), 1.0);
  shape.fill_use_gradient.set_base(true);
  MethodHarness harness(layer_with(core::Content(std::move(shape))));
  ASSERT_EQ(harness.run("app:set_fill_color(1, 1, 0, 0, 1)"), "ok");
  const core::Content after = content_of(harness);
  const auto* changed = after.get_if<core::ShapeContent>();
  EXPECT_EQ(changed->fill_color.base(), core::ColorValue::make_solid(core::Color{1, 0, 0, 1}));
  EXPECT_EQ(changed->fill_color.keyframes().size(), 1u);
  EXPECT_TRUE(changed->fill_use_gradient.base());
  EXPECT_EQ(harness.undo_count(), 1u);
  ASSERT_EQ(harness.run("app:set_fill_color(1, 1, 0, 0, 1)"), "ok");
  EXPECT_EQ(harness.undo_count(), 1u);
}

TEST(LuaShapeMethods, RebuildsLeaveOtherLayersAloneWithoutACapability) {
  MethodHarness harness(layer_with(core::Content(core::TextContent{})), /*may_edit=*/false);
  for (const char* chunk : {"app:set_roundness(1, 5)", "app:set_trim_start(1, 0.2)", "app:set_trim_end(1, 0.5)",
                            "app:set_line_cap(1, 0)", "app:set_line_join(1, 0)"}) {
    EXPECT_EQ(harness.run(chunk), "ok") << chunk;
  }
  EXPECT_NE(content_of(harness).get_if<core::TextContent>(), nullptr);
  EXPECT_EQ(harness.undo_count(), 0u);
}

TEST(LuaShapeMethods, CodesMapToVariants) {
  MethodHarness harness(layer_with(core::Content(core::ShapeContent{})));
  const auto base = [&] { return content_of(harness).get_if<core::ShapeContent>()->base_shape(); };
  ASSERT_EQ(harness.run("app:set_line_cap(1, 0)"), "ok");
  EXPECT_EQ(base().stroke_line_cap, core::StrokeLineCap::Butt);
  ASSERT_EQ(harness.run("app:set_line_cap(1, 7)"), "ok");
  EXPECT_EQ(base().stroke_line_cap, core::StrokeLineCap::Round);
  ASSERT_EQ(harness.run("app:set_line_join(1, 2)"), "ok");
  EXPECT_EQ(base().stroke_line_join, core::StrokeLineJoin::Bevel);
  ASSERT_EQ(harness.run("app:set_shape_star(1, 0, -1)"), "ok");
  const auto star = std::get<core::ShapeType::Star>(base().shape_type.kind);
  EXPECT_EQ(star.points, 0u);
  EXPECT_EQ(star.inner_radius, -1.0f);
}

TEST(LuaShapeMethods, PathTablesBecomeSegments) {
  MethodHarness harness(layer_with(core::Content(core::TextContent{})));
  ASSERT_EQ(harness.run("app:set_shape_path(1, {{type = 'MoveTo', x = 0, y = 0}, {type = 'LineTo', x = '10'},"
                        " {type = 'lineto', x = 5, y = 5}, {}})"),
            "ok");
  auto kind = content_of(harness).get_if<core::ShapeContent>()->base_shape().shape_type.kind;
  const auto& segments = std::get<core::ShapeType::Custom>(kind).path.segments;
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0], core::PathSegment::move_to({0, 0}));
  EXPECT_EQ(segments[1], core::PathSegment::line_to({10, 0}));
  EXPECT_EQ(segments[2], core::PathSegment::close());
  ASSERT_EQ(harness.run("app:set_shape_path(1, {})"), "ok");
  kind = content_of(harness).get_if<core::ShapeContent>()->base_shape().shape_type.kind;
  EXPECT_TRUE(std::get<core::ShapeType::Custom>(kind).path.segments.empty());
}

TEST(LuaShapeMethods, TextWithDefaults) {
  MethodHarness harness(layer_with(core::Content(core::ShapeContent{})));
  ASSERT_EQ(harness.run("app:set_shape_text(1, 'Hi', 48)"), "ok");
  EXPECT_EQ(content_of(harness).get_if<core::TextContent>()->text.base(), "Hi");
  EXPECT_EQ(content_of(harness).get_if<core::TextContent>()->line_height.base(), 1.2f);
  ASSERT_EQ(harness.run("app:set_text_align(1, 2)"), "ok");
  EXPECT_EQ(content_of(harness).get_if<core::TextContent>()->align.base(), core::TextAlign::Right);
}

// A NaN or an infinity never reaches a content.
TEST(LuaShapeMethods, NonFiniteNumbersAreRefused) {
  MethodHarness harness(layer_with(core::Content(core::ShapeContent{})));
  for (const char* chunk :
       {"app:set_shape_size(1, 0/0, 5)", "app:set_shape_size(1, 5, math.huge)", "app:set_shape_star(1, 5, 0/0)",
        "app:set_stroke_width(1, math.huge)", "app:set_fill_color(1, 0/0, 0, 0, 1)",
        "app:set_stroke_color(1, 1, 1, 1, -math.huge)", "app:set_roundness(1, 0/0)", "app:set_trim_start(1, 0/0)",
        "app:set_trim_end(1, math.huge)", "app:set_shape_text(1, 'x', 0/0)",
        "app:set_shape_path(1, {{type = 'MoveTo', x = 0/0, y = 1}})"}) {
    EXPECT_EQ(harness.run(chunk).rfind("runtime error: ", 0), 0u) << chunk;
  }
  EXPECT_EQ(harness.undo_count(), 0u);
  EXPECT_EQ(harness.run("app:set_shape_size(1, -3, 1e30)"), "ok");
}

}  // namespace
}  // namespace quorble::api::lua
