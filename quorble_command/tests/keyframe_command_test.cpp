#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command/actions/keyframe.h"
#include "command/actions/keyframe_move.h"
#include "command_fixture.h"
#include "core/property/vec3_property.h"

namespace quorble::command {
namespace {

using namespace std::chrono_literals;
using testing::capture;
using testing::CommandTest;
using testing::expect_same;
using testing::key;

class KeyframeCommandTest : public CommandTest {
 protected:
  core::EntityId l = layer("A");
  std::vector<core::Keyframe> keys(std::string_view name) {
    return comp.get_keyframes(l, name).value_or(std::vector<core::Keyframe>{});
  }
  void put(std::string_view name, core::Keyframe k) {
    comp.apply_keyframe_address_internal(comp.require_property_address(l, name), k);
  }
};

TEST_F(KeyframeCommandTest, AddSnapsAndReplacesKeepingEasing) {
  core::Keyframe existing = key(1.0, 0.2f);
  existing.interpolation = core::InterpolationType::Hold;
  existing.ease_out = {0.5f, 0.5f};
  put("opacity", existing);
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<AddKeyframeCommand>(l, "opacity", key(1.0004, 0.7f))));
  auto now = keys("opacity");
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].value, 0.7f);
  EXPECT_EQ(now[0].interpolation, core::InterpolationType::Hold);
  EXPECT_EQ(now[0].ease_out, (core::Vec2{0.5f, 0.5f}));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of replacing add");

  comp.config.frame_rate = 0;
  ASSERT_TRUE(run(std::make_unique<AddKeyframeCommand>(l, "opacity", key(1.0011, 0.7f))));
  EXPECT_EQ(keys("opacity").size(), 2u);
}

TEST_F(KeyframeCommandTest, FirstKeyframeUndoRestoresTheStoredValue) {
  comp.set_property_unified_by_name(l, "opacity", core::float_value(0.6f));
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<AddKeyframeCommand>(l, "opacity", key(0.51, 0.1f))));
  EXPECT_DOUBLE_EQ(keys("opacity")[0].time, 0.5);
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of first keyframe");
}

TEST_F(KeyframeCommandTest, ChannelAddRestoresTheWholeCompoundValue) {
  comp.set_property_unified_by_name(l, "position", core::PropertyValue(core::Vec3{10, 20, 0}));
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<AddKeyframeCommand>(l, "position_x", key(1.0, 99.0f))));
  EXPECT_FALSE(keys("position_x").empty());
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of channel add");
}

TEST_F(KeyframeCommandTest, AddsAtTheSameTimeMerge) {
  ASSERT_TRUE(run(std::make_unique<AddKeyframeCommand>(l, "opacity", key(1.0, 0.1f))));
  advance(10s);
  ASSERT_TRUE(run(std::make_unique<AddKeyframeCommand>(l, "opacity", key(1.0, 0.3f))));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(keys("opacity").empty());
}

TEST_F(KeyframeCommandTest, RemoveByIndexPastTheEndIsANoop) {
  for (int i = 0; i < 5; ++i) put("opacity", key(i, 0.1f * i));
  auto remove = std::make_unique<RemoveKeyframeCommand>(l, "opacity", 0.0);
  remove->keyframe_index = 5;
  ASSERT_TRUE(run(std::move(remove)));
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_EQ(keys("opacity").size(), 5u);
}

TEST_F(KeyframeCommandTest, RemoveTakesLinkedDimensionAndUndoRestoresAll) {
  put("position_x", key(1.0, 5.0f));
  put("position_x", key(2.0, 6.0f));
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<RemoveKeyframeCommand>(l, "position_x", 1.0)));
  EXPECT_EQ(keys("position_x").size(), 1u);
  EXPECT_EQ(keys("position_y").size(), 1u);
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of remove");
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(keys("position_x").size(), 1u);
}

// The command must find its keyframe before it touches anything.
TEST_F(KeyframeCommandTest, EasingWithoutKeyframeFailsAndChangesNothing) {
  put("opacity", key(1.0, 1.0f));
  const auto before = capture(comp);
  auto ease = std::make_unique<UpdateKeyframeEasingCommand>(l, "opacity", 2.0);
  ease->ease_in = core::Vec2{0.1f, 0.2f};
  const CommandResult result = run(std::move(ease));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "Keyframe not found at time 2 for property " +
                comp.require_property_address(l, "opacity").stack_property_name());
  expect_same(before, capture(comp), "after failed easing");
}

TEST_F(KeyframeCommandTest, EasingChangeUndoes) {
  put("opacity", key(2.0, 1.0f));
  auto ease = std::make_unique<UpdateKeyframeEasingCommand>(l, "opacity", 2.0);
  ease->ease_in = core::Vec2{0.1f, 0.2f};
  ASSERT_TRUE(run(std::move(ease)));
  EXPECT_EQ(keys("opacity")[0].interpolation, core::InterpolationType::Bezier);
  EXPECT_EQ(keys("opacity")[0].ease_in, (core::Vec2{0.1f, 0.2f}));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(keys("opacity")[0], key(2.0, 1.0f));
}

TEST_F(KeyframeCommandTest, PasteWritesXThenYThenOthers) {
  std::vector<KeyframePasteEntry> entries{{"position_y", {key(0.0, 1.0f)}},
                                          {"position_x", {key(0.0, 2.0f)}},
                                          {"opacity", {key(0.2, 0.5f)}}};
  auto paste = std::make_unique<PasteKeyframesCommand>(l, entries, 1.0);
  auto* command = paste.get();
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::move(paste)));
  ASSERT_EQ(command->paste_records.size(), 3u);
  EXPECT_EQ(command->paste_records[0].property_path, "position_x");
  EXPECT_EQ(command->paste_records[1].property_path, "position_y");
  EXPECT_EQ(command->paste_records[2].property_path, "opacity");
  EXPECT_DOUBLE_EQ(command->paste_records[2].time, 36.0 / 30.0);
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of paste");
}

TEST_F(KeyframeCommandTest, MoveReplacesTracksAndUndoes) {
  put("opacity", key(1.0, 0.5f));
  const std::vector<KeyframeTrack> before{{l, "opacity", {key(1.0, 0.5f)}}};
  const std::vector<KeyframeTrack> after{{l, "opacity", {key(3.0, 0.5f), key(2.0, 0.1f)}}};
  ASSERT_TRUE(run(std::make_unique<MoveKeyframesCommand>(before, after, false)));
  ASSERT_EQ(keys("opacity").size(), 2u);
  EXPECT_DOUBLE_EQ(keys("opacity")[0].time, 2.0);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_EQ(keys("opacity").size(), 1u);
  EXPECT_DOUBLE_EQ(keys("opacity")[0].time, 1.0);
}

TEST_F(KeyframeCommandTest, ColorValueToggleAddsThenRemovesKeepingTheColour) {
  const core::ColorValue red = core::ColorValue::make_solid(core::Color{1, 0, 0, 1});
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<ToggleColorValueKeyframeCommand>(l, "fill_color", 1.01, red)));
  auto now = keys("fill_color");
  ASSERT_EQ(now.size(), 1u);
  EXPECT_DOUBLE_EQ(now[0].time, 1.0);
  EXPECT_EQ(now[0].interpolation, core::InterpolationType::Linear);
  EXPECT_EQ(now[0].ease_in, (core::Vec2{1.0f, 1.0f}));

  ASSERT_TRUE(run(std::make_unique<ToggleColorValueKeyframeCommand>(
      l, "fill_color", 1.0, core::ColorValue::make_solid(core::Color{0, 0, 1, 1}))));
  EXPECT_TRUE(keys("fill_color").empty());
  EXPECT_EQ(std::get<core::ColorValue>(*comp.get_property_unified(l, "fill_color")), red);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of both toggles");
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(keys("fill_color").size(), 1u);
}

TEST_F(KeyframeCommandTest, RemovedPositionKeyframeGetsItsSpatialTangentBack) {
  put("position_x", key(1.0, 5.0f));
  put("position_x", key(2.0, 6.0f));
  const core::SpatialTangent tangent{core::Vec3{1, 2, 3}, core::Vec3{-1, -2, -3}};
  comp.access_vec3_property_by_name(l, "position",
                                    [&](core::Vec3Property& p) { p.set_spatial_tangent(tangent, 1.0); });
  const auto tangent_at = [&](double t) {
    std::optional<core::SpatialTangent> out;
    comp.access_vec3_property_by_name(l, "position",
                                      [&](core::Vec3Property& p) { out = p.spatial_tangent_at(t); });
    return out;
  };
  ASSERT_EQ(tangent_at(1.0), tangent);
  ASSERT_TRUE(run(std::make_unique<RemoveKeyframeCommand>(l, "position_x", 1.0)));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(tangent_at(1.0), tangent);
}

TEST_F(KeyframeCommandTest, DragAlreadyAppliedWritesNothingFirstThenRedoes) {
  put("opacity", key(1.0, 0.5f));
  const std::vector<KeyframeTrack> before{{l, "opacity", {key(1.0, 0.5f)}}};
  const std::vector<KeyframeTrack> after{{l, "opacity", {key(2.0, 0.5f)}}};
  MoveKeyframesCommand::apply_tracks(comp, after);  // the live drag
  ASSERT_TRUE(run(std::make_unique<MoveKeyframesCommand>(before, after, true)));
  EXPECT_DOUBLE_EQ(keys("opacity")[0].time, 2.0);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_DOUBLE_EQ(keys("opacity")[0].time, 1.0);
  ASSERT_TRUE(history.redo(comp));
  EXPECT_DOUBLE_EQ(keys("opacity")[0].time, 2.0);
}

TEST_F(KeyframeCommandTest, MoveWithATimeThatIsNotFiniteIsRefusedAndChangesNothing) {
  put("opacity", key(1.0, 0.5f));
  put("opacity", key(2.0, 0.25f));
  const std::vector<KeyframeTrack> before{{l, "opacity", {key(1.0, 0.5f), key(2.0, 0.25f)}}};
  for (const double t : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    const std::vector<KeyframeTrack> after{{l, "opacity", {key(1.0, 0.5f), key(t, 0.25f)}}};
    MoveKeyframesCommand move(before, after, false);
    const CommandResult result = move.execute(comp);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Keyframe time must be finite");
    ASSERT_EQ(keys("opacity").size(), 2u);
    EXPECT_DOUBLE_EQ(keys("opacity")[1].time, 2.0);
    EXPECT_FALSE(MoveKeyframesCommand(after, before, false).undo(comp).has_value());
    EXPECT_DOUBLE_EQ(keys("opacity")[1].time, 2.0);
  }
}

TEST(KeyframePasteOrder, AxisKeys) {
  EXPECT_EQ(PasteKeyframesCommand::axis_sort_key("position_x"), 0);
  EXPECT_EQ(PasteKeyframesCommand::axis_sort_key("scale.y"), 1);
  EXPECT_EQ(PasteKeyframesCommand::axis_sort_key("rotation_z"), 2);
  EXPECT_EQ(PasteKeyframesCommand::axis_sort_key("x"), 3);
  EXPECT_EQ(PasteKeyframesCommand::axis_sort_key("opacity_X"), 3);
}

}  // namespace
}  // namespace quorble::command
