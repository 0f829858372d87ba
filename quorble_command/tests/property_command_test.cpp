#include <gtest/gtest.h>

#include "command/actions/expression.h"
#include "command/actions/property.h"
#include "command/resolve.h"
#include "command_fixture.h"
#include "core/components/content/text.h"

namespace quorble::command {
namespace {

using namespace std::chrono_literals;
using testing::CommandTest;
using testing::key;

class PropertyCommandTest : public CommandTest {
 protected:
  core::EntityId l = layer("A");
  float opacity() { return std::get<float>(*comp.get_property_unified(l, "opacity")); }
  CommandResult set(std::string path, core::PropertyValue value) {
    return run(std::make_unique<SetPropertyCommand>(l, std::move(path), std::move(value)));
  }
  void animate_opacity() {
    const auto address = comp.require_property_address(l, "opacity");
    core::Keyframe a = key(0.0, 0.1f);
    core::Keyframe b = key(2.0, 0.9f);
    b.interpolation = core::InterpolationType::Hold;
    b.ease_in = {0.3f, 0.4f};
    comp.apply_keyframe_address_internal(address, a);
    comp.apply_keyframe_address_internal(address, b);
  }
};

TEST_F(PropertyCommandTest, StaticValueUndoRedo) {
  ASSERT_TRUE(set("opacity", core::float_value(0.25f)));
  EXPECT_EQ(opacity(), 0.25f);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(opacity(), 1.0f);
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(opacity(), 0.25f);
}

TEST_F(PropertyCommandTest, SettingTheCurrentFloatRecordsNothing) {
  ASSERT_TRUE(set("opacity", core::float_value(1.0f)));
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_EQ(history.revision(), 0u);
}

TEST_F(PropertyCommandTest, AnimatedEditAtSnappedTimeAddsKeyframeUndoRemovesIt) {
  animate_opacity();
  comp.current_time = 1.01;  // 30 fps: round(30.3) / 30 = 1.0
  ASSERT_TRUE(set("opacity", core::float_value(0.5f)));
  auto keys = *comp.get_keyframes(l, "opacity");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_DOUBLE_EQ(keys[1].time, 1.0);
  EXPECT_EQ(keys[1].value, 0.5f);
  ASSERT_TRUE(history.undo(comp));
  keys = *comp.get_keyframes(l, "opacity");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].value, 0.9f);
}

TEST_F(PropertyCommandTest, EditOfExistingKeyframeKeepsItsEasing) {
  animate_opacity();
  comp.current_time = 2.0004;
  ASSERT_TRUE(set("opacity", core::float_value(0.3f)));
  auto keys = *comp.get_keyframes(l, "opacity");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].value, 0.3f);
  EXPECT_EQ(keys[1].interpolation, core::InterpolationType::Hold);
  EXPECT_EQ(keys[1].ease_in, (core::Vec2{0.3f, 0.4f}));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ((*comp.get_keyframes(l, "opacity"))[1].value, 0.9f);
}

TEST_F(PropertyCommandTest, DragWithinTheWindowMergesIntoOneEntry) {
  ASSERT_TRUE(set("opacity", core::float_value(0.9f)));
  advance(500ms);
  ASSERT_TRUE(set("opacity", core::float_value(0.8f)));
  advance(500ms);
  ASSERT_TRUE(set("opacity", core::float_value(0.7f)));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(opacity(), 1.0f);
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(opacity(), 0.7f);
}

TEST_F(PropertyCommandTest, ValuesOfDifferentVariantsNeverMerge) {
  ASSERT_TRUE(set("opacity", core::float_value(0.5f)));
  advance(100ms);
  ASSERT_TRUE(set("opacity", core::u32_value(1)));
  EXPECT_EQ(history.undo_count(), 2u);
}

// Each edit of an animated property writes a keyframe at its own time; a
// merge would make one undo forget the second keyframe.
TEST_F(PropertyCommandTest, AnimatedEditsAtDifferentTimesStaySeparate) {
  animate_opacity();
  comp.current_time = 0.5;
  ASSERT_TRUE(set("opacity", core::float_value(0.4f)));
  advance(300ms);
  comp.current_time = 1.5;
  ASSERT_TRUE(set("opacity", core::float_value(0.6f)));
  EXPECT_EQ(history.undo_count(), 2u);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_keyframes(l, "opacity")->size(), 2u);

  // At the same time they still merge.
  comp.current_time = 0.5;
  ASSERT_TRUE(set("opacity", core::float_value(0.4f)));
  advance(300ms);
  ASSERT_TRUE(set("opacity", core::float_value(0.3f)));
  EXPECT_EQ(history.undo_count(), 1u);
}

TEST_F(PropertyCommandTest, TextEditCarriesStyleRunsAndUndoRestoresThem) {
  core::TextContent text;
  text.text.set_base("Hello");
  core::TextStyleRuns runs;
  core::TextStyleOverride bold;
  bold.bold = true;
  runs.apply_patch(0, 5, bold);
  text.style_runs.set_base(runs);
  comp.set_content(l, core::Content(text));

  ASSERT_TRUE(set("Content.text", core::string_value("Hello world")));
  const auto edited = comp.get_content_raw(l);
  EXPECT_EQ(edited->get_if<core::TextContent>()->text.base(), "Hello world");
  core::TextStyleRuns remapped = runs;
  remapped.remap_for_text_edit("Hello", "Hello world");
  EXPECT_EQ(edited->get_if<core::TextContent>()->style_runs.base(), remapped);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_content_raw(l)->get_if<core::TextContent>()->text.base(), "Hello");
  EXPECT_EQ(comp.get_content_raw(l)->get_if<core::TextContent>()->style_runs.base(), runs);
}

TEST_F(PropertyCommandTest, ExpressionsMergeOnlyWithAKey) {
  ASSERT_TRUE(run(std::make_unique<SetExpressionCommand>(l, "opacity", "time", 7)));
  advance(60s);
  ASSERT_TRUE(run(std::make_unique<SetExpressionCommand>(l, "opacity", "time * 2", 7)));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FALSE(comp.get_expression(l, "opacity"));

  ASSERT_TRUE(run(std::make_unique<SetExpressionCommand>(l, "opacity", "time", std::nullopt)));
  advance(100ms);
  ASSERT_TRUE(run(std::make_unique<SetExpressionCommand>(l, "opacity", "1", std::nullopt)));
  EXPECT_EQ(history.undo_count(), 2u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_expression(l, "opacity"), "time");
}

TEST_F(PropertyCommandTest, RemoveExpressionWithoutOneIsRecordedAndUndoesNothing) {
  ASSERT_TRUE(run(std::make_unique<RemoveExpressionCommand>(l, "opacity")));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FALSE(comp.get_expression(l, "opacity"));

  comp.set_expression(l, "opacity", "0.5");
  ASSERT_TRUE(run(std::make_unique<RemoveExpressionCommand>(l, "opacity")));
  EXPECT_FALSE(comp.get_expression(l, "opacity"));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_expression(l, "opacity"), "0.5");
}

TEST_F(PropertyCommandTest, AddressResolvesOnceAndNeverFails) {
  std::optional<core::PropertyAddress> cache;
  const auto a = resolve::cached_property_address(comp, l, "  no_such_thing ", cache);
  EXPECT_EQ(a.field, "no_such_thing");
  cache->field = "changed";
  EXPECT_EQ(resolve::cached_property_address(comp, l, "opacity", cache).field, "changed");
}

TEST(SnapTest, RoundsHalvesAwayFromZero) {
  EXPECT_DOUBLE_EQ(resolve::snap_to_frame(0.51, 30), 0.5);
  EXPECT_DOUBLE_EQ(resolve::snap_to_frame(0.45, 30), 14.0 / 30.0);
  EXPECT_DOUBLE_EQ(resolve::snap_to_frame(1.0011, 0), 1.0011);
}

}  // namespace
}  // namespace quorble::command
