#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command/actions/keyframe.h"
#include "command/actions/keyframe_move.h"
#include "command_fixture.h"
#include "core/components/effect/effect.h"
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

// ---- colour values and pastes across tracks -------------------------------------------------

class ColorKeyframeCommandTest : public KeyframeCommandTest {
 protected:
  ColorKeyframeCommandTest() { comp.add_effect(l, core::Effect::create_default(core::EffectKind::Threshold)); }
  core::Property<core::ColorValue> low_color() {
    std::optional<core::Property<core::ColorValue>> out;
    comp.access_color_value_property_by_name(
        l, "Threshold.low_color", [&](core::Property<core::ColorValue>& p) { out = p; });
    if (!out) ADD_FAILURE() << "the threshold's low_color is not reachable";
    return out.value_or(core::Property<core::ColorValue>{});
  }
  static core::Keyframe paint_key(double time, core::Color c,
                                  core::InterpolationType interpolation) {
    core::Keyframe k = key(time, c.r);
    k.color_value = core::ColorValue::make_solid(c);
    k.interpolation = interpolation;
    return k;
  }
};

TEST_F(ColorKeyframeCommandTest, ToggleAddsALinearKeyframeAndUndoRestoresTheProperty) {
  comp.set_expression(l, "Threshold.low_color", "value");
  const auto before = low_color();
  const core::ColorValue red = core::ColorValue::make_solid(core::Color{1, 0, 0, 1});
  ASSERT_TRUE(run(std::make_unique<ToggleColorValueKeyframeCommand>(l, "Threshold.low_color", 1.01, red)));
  const auto toggled = low_color();
  ASSERT_EQ(toggled.keyframes().size(), 1u);
  EXPECT_DOUBLE_EQ(toggled.keyframes()[0].time, 1.0);  // snapped to the 30 fps grid
  EXPECT_EQ(toggled.keyframes()[0].value, red);
  EXPECT_EQ(toggled.keyframes()[0].interpolation, core::InterpolationType::Linear);
  EXPECT_EQ(toggled.keyframes()[0].ease_in, (core::Vec2{1.0f, 1.0f}));
  EXPECT_EQ(toggled.keyframes()[0].ease_out, (core::Vec2{0.0f, 0.0f}));
  EXPECT_EQ(toggled.base(), before.base());

  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(low_color(), before);
  EXPECT_EQ(low_color().expression(), std::optional<std::string>("value"));
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(low_color(), toggled);

  // Toggling the sole keyframe removes it; its colour stays as the base.
  advance(10s);
  ASSERT_TRUE(run(std::make_unique<ToggleColorValueKeyframeCommand>(
      l, "Threshold.low_color", 1.0, core::ColorValue::make_solid(core::Color{0, 0, 1, 1}))));
  EXPECT_FALSE(low_color().has_keyframes());
  EXPECT_EQ(low_color().base(), red);
}

TEST_F(ColorKeyframeCommandTest, ToggleNextToAKeyframeAddsAndBesideTwoRemovesOnlyThatOne) {
  comp.config.frame_rate = 0;
  const core::ColorValue grey = core::ColorValue::make_solid(core::Color{0.5f, 0.5f, 0.5f, 1});
  ASSERT_TRUE(run(std::make_unique<ToggleColorValueKeyframeCommand>(l, "Threshold.low_color", 1.0, grey)));
  advance(10s);
  ASSERT_TRUE(run(std::make_unique<ToggleColorValueKeyframeCommand>(l, "Threshold.low_color", 1.0015, grey)));
  ASSERT_EQ(low_color().keyframes().size(), 2u);
  const auto base = low_color().base();
  advance(10s);
  ASSERT_TRUE(run(std::make_unique<ToggleColorValueKeyframeCommand>(l, "Threshold.low_color", 1.0, grey)));
  ASSERT_EQ(low_color().keyframes().size(), 1u);
  EXPECT_DOUBLE_EQ(low_color().keyframes()[0].time, 1.0015);
  EXPECT_EQ(low_color().base(), base);
}

TEST_F(ColorKeyframeCommandTest, ANonFiniteToggleTimeChangesNothing) {
  const auto before = low_color();
  const core::ColorValue red = core::ColorValue::make_solid(core::Color{1, 0, 0, 1});
  for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    (void)run(std::make_unique<ToggleColorValueKeyframeCommand>(l, "Threshold.low_color", t, red));
    EXPECT_EQ(low_color(), before);
  }
}

// Each track keeps what it had: the undo puts back every keyframe the paste
// overwrote, with its easing and interpolation, on every track.
TEST_F(ColorKeyframeCommandTest, PasteOntoSeveralTracksUndoesEveryOverwrite) {
  core::Keyframe held = key(1.0, 0.2f);
  held.interpolation = core::InterpolationType::Hold;
  put("opacity", held);
  put("opacity", key(2.0, 0.4f));
  core::Keyframe curved = key(1.0, 7.0f);
  curved.interpolation = core::InterpolationType::Bezier;
  curved.ease_out = {0.3f, 0.1f};
  put("position_x", curved);
  comp.access_color_value_property_by_name(l, "Threshold.low_color", [&](core::Property<core::ColorValue>& p) {
    p.add_keyframe_full({1.0, core::ColorValue::make_solid(core::Color{0.25f, 1, 0, 1}),
                         core::Vec2{0.2f, 0.2f}, core::Vec2{0.7f, 0.7f},
                         core::InterpolationType::Hold});
  });
  const auto before = capture(comp);

  std::vector<KeyframePasteEntry> entries{
      {"opacity", {key(0.0, 0.9f), key(1.0, 0.8f)}},
      {"position_x", {key(0.0, 3.0f)}},
      {"Threshold.low_color", {paint_key(0.0, core::Color{1, 0, 0, 1}, core::InterpolationType::Linear),
                     paint_key(0.5, core::Color{0, 0, 1, 1}, core::InterpolationType::Linear)}}};
  auto paste = std::make_unique<PasteKeyframesCommand>(l, entries, 1.0);
  auto* command = paste.get();
  ASSERT_TRUE(run(std::move(paste)));
  EXPECT_EQ(keys("opacity").size(), 2u);
  EXPECT_EQ(keys("opacity")[0].value, 0.9f);
  EXPECT_EQ(keys("opacity")[0].interpolation, core::InterpolationType::Linear);
  EXPECT_EQ(keys("opacity")[1].value, 0.8f);
  EXPECT_EQ(keys("position_x")[0].value, 3.0f);
  ASSERT_EQ(low_color().keyframes().size(), 2u);
  EXPECT_EQ(low_color().keyframes()[0].value.solid, (core::Color{1, 0, 0, 1}));
  EXPECT_DOUBLE_EQ(low_color().keyframes()[1].time, 1.5);

  // Every overwritten keyframe is on record, colour value included.
  ASSERT_EQ(command->paste_records.size(), 5u);
  std::size_t replaced = 0;
  for (const KeyframePasteRecord& r : command->paste_records) {
    if (!r.replaced) continue;
    ++replaced;
    if (r.property_path == "Threshold.low_color") {
      ASSERT_TRUE(r.replaced->color_value.has_value());
      EXPECT_EQ(r.replaced->color_value->solid, (core::Color{0.25f, 1, 0, 1}));
      EXPECT_EQ(r.replaced->value, 0.25f);  // the red of the solid colour
      EXPECT_EQ(r.replaced->interpolation, core::InterpolationType::Hold);
    }
  }
  EXPECT_EQ(replaced, 4u);

  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of a paste over three tracks");
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(keys("opacity")[0].value, 0.9f);
  EXPECT_EQ(command->paste_records.size(), 5u);  // recorded on the first run only
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after the second undo");
}

TEST_F(ColorKeyframeCommandTest, PastedKeyframesLandingTogetherLeaveTheLastOne) {
  comp.config.frame_rate = 0;
  std::vector<KeyframePasteEntry> entries{
      {"Threshold.low_color", {paint_key(0.0, core::Color{1, 0, 0, 1}, core::InterpolationType::Linear),
                     paint_key(0.0004, core::Color{0, 0, 1, 1}, core::InterpolationType::Hold)}},
      {"opacity", {key(0.0, 0.1f), key(0.0004, 0.3f)}},
      {"Threshold.threshold", {key(0.25, 0.5f)}}};  // no colour value: skipped on a paint track only
  entries[0].keyframes.push_back(key(3.0, 1.0f));  // carries no paint: skipped
  auto paste = std::make_unique<PasteKeyframesCommand>(l, entries, 2.0);
  auto* command = paste.get();
  ASSERT_TRUE(run(std::move(paste)));
  ASSERT_EQ(low_color().keyframes().size(), 1u);
  EXPECT_DOUBLE_EQ(low_color().keyframes()[0].time, 2.0004);
  EXPECT_EQ(low_color().keyframes()[0].value.solid, (core::Color{0, 0, 1, 1}));
  EXPECT_EQ(low_color().keyframes()[0].interpolation, core::InterpolationType::Hold);
  ASSERT_EQ(keys("opacity").size(), 1u);
  EXPECT_EQ(keys("opacity")[0].value, 0.3f);
  EXPECT_DOUBLE_EQ(keys("opacity")[0].time, 2.0004);
  ASSERT_EQ(keys("Threshold.threshold").size(), 1u);
  // The second landing names the first pasted keyframe as the one it replaced.
  std::size_t low_records = 0;
  for (const KeyframePasteRecord& r : command->paste_records) {
    if (r.property_path != "Threshold.low_color") continue;
    ++low_records;
    if (low_records == 2) {
      ASSERT_TRUE(r.replaced.has_value());
      EXPECT_EQ(r.replaced->color_value->solid, (core::Color{1, 0, 0, 1}));
    }
  }
  EXPECT_EQ(low_records, 2u);
}

// One paste both overwrites and inserts: each copied keyframe sees the
// track as the ones before it left it.
TEST_F(KeyframeCommandTest, PasteOverwritesAndInsertsInClipboardOrder) {
  comp.config.frame_rate = 0;
  core::Keyframe held = key(1.0, 1.0f);
  held.interpolation = core::InterpolationType::Hold;
  put("opacity", key(0.0, 0.0f));
  put("opacity", held);
  put("opacity", key(2.0, 2.0f));
  std::vector<KeyframePasteEntry> entries{
      {"opacity",
       {key(0.5, 0.5f), key(1.0004, 0.6f), key(1.5, 0.7f), key(0.5002, 0.8f), key(-1.0, 0.9f)}}};
  auto paste = std::make_unique<PasteKeyframesCommand>(l, entries, 0.0);
  auto* command = paste.get();
  ASSERT_TRUE(run(std::move(paste)));
  const auto now = keys("opacity");
  const std::vector<std::pair<double, float>> want{
      {-1.0, 0.9f}, {0.0, 0.0f}, {0.5002, 0.8f}, {1.0004, 0.6f}, {1.5, 0.7f}, {2.0, 2.0f}};
  ASSERT_EQ(now.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(now[i].time, want[i].first) << i;
    EXPECT_EQ(now[i].value, want[i].second) << i;
  }
  EXPECT_EQ(now[3].interpolation, core::InterpolationType::Linear);  // the copy's, not Hold
  ASSERT_EQ(command->paste_records.size(), 5u);
  EXPECT_FALSE(command->paste_records[0].replaced);
  ASSERT_TRUE(command->paste_records[1].replaced);
  EXPECT_EQ(command->paste_records[1].replaced->value, 1.0f);
  EXPECT_EQ(command->paste_records[1].replaced->interpolation, core::InterpolationType::Hold);
  EXPECT_FALSE(command->paste_records[2].replaced);
  ASSERT_TRUE(command->paste_records[3].replaced);  // the keyframe this paste put at 0.5
  EXPECT_EQ(command->paste_records[3].replaced->value, 0.5f);
  EXPECT_FALSE(command->paste_records[4].replaced);
}

// A paste through a channel name edits that channel of the paint only.
TEST_F(ColorKeyframeCommandTest, PasteThroughAChannelNameKeepsTheOtherChannels) {
  comp.config.frame_rate = 0;
  comp.access_color_value_property_by_name(l, "Threshold.low_color", [&](core::Property<core::ColorValue>& p) {
    p.add_keyframe(core::ColorValue::make_solid(core::Color{0.1f, 0.2f, 0.3f, 1}), 1.0);
  });
  std::vector<KeyframePasteEntry> entries{{"Threshold.low_color.g", {key(0.0, 0.9f), key(1.0, 0.4f)}}};
  ASSERT_TRUE(run(std::make_unique<PasteKeyframesCommand>(l, entries, 1.0)));
  const auto property = low_color();
  ASSERT_EQ(property.keyframes().size(), 2u);
  EXPECT_EQ(property.keyframes()[0].value.solid, (core::Color{0.1f, 0.9f, 0.3f, 1}));
  EXPECT_DOUBLE_EQ(property.keyframes()[1].time, 2.0);
  EXPECT_EQ(property.keyframes()[1].value.solid.g, 0.4f);
}

TEST_F(ColorKeyframeCommandTest, MovesAndEasingsReachTheColourEffectsFields) {
  comp.config.frame_rate = 0;
  comp.add_effect(l, core::Effect::create_default(core::EffectKind::Invert));
  put("Invert.strength", key(0.0, 0.1f));
  put("Invert.strength", key(3.0, 0.3f));
  const std::vector<KeyframeTrack> before{{l, "Invert.strength", keys("Invert.strength")}};
  const std::vector<KeyframeTrack> after{
      {l, "Invert.strength", {key(2.0, 0.5f), key(1.0, 0.6f), key(1.0, 0.7f)}}};
  ASSERT_TRUE(run(std::make_unique<MoveKeyframesCommand>(before, after, false)));
  const auto moved = keys("Invert.strength");
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0].value, 0.6f);  // equal times keep the track's order
  EXPECT_EQ(moved[1].value, 0.7f);
  EXPECT_DOUBLE_EQ(moved[2].time, 2.0);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(keys("Invert.strength"), before[0].keyframes);
  advance(10s);
  ASSERT_TRUE(run(std::make_unique<MoveKeyframesCommand>(
      before, std::vector<KeyframeTrack>{{l, "Invert.strength", {}}}, false)));
  EXPECT_TRUE(keys("Invert.strength").empty());

  // Easing one channel of a paint keyframe eases the whole keyframe.
  comp.access_color_value_property_by_name(l, "Threshold.low_color", [&](core::Property<core::ColorValue>& p) {
    p.add_keyframe(core::ColorValue::make_solid(core::Color{0.1f, 0.2f, 0.3f, 1}), 1.0);
    p.add_keyframe(core::ColorValue::make_solid(core::Color{0.4f, 0.5f, 0.6f, 1}), 2.0);
  });
  const auto paint_before = low_color();
  advance(10s);
  auto ease = std::make_unique<UpdateKeyframeEasingCommand>(l, "Threshold.low_color.g", 1.0);
  ease->ease_out = core::Vec2{0.3f, 0.0f};
  ASSERT_TRUE(run(std::move(ease)));
  const auto eased = low_color();
  EXPECT_EQ(eased.keyframes()[0].ease_out, (core::Vec2{0.3f, 0.0f}));
  EXPECT_EQ(eased.keyframes()[0].interpolation, core::InterpolationType::Bezier);
  EXPECT_EQ(eased.keyframes()[0].value, paint_before.keyframes()[0].value);
  EXPECT_EQ(eased.keyframes()[1], paint_before.keyframes()[1]);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(low_color().keyframes()[0], paint_before.keyframes()[0]);
}

TEST_F(ColorKeyframeCommandTest, ANonFinitePasteTimeChangesNothing) {
  put("opacity", key(1.0, 0.2f));
  const auto before = capture(comp);
  std::vector<KeyframePasteEntry> entries{
      {"opacity", {key(0.0, 0.9f)}},
      {"Threshold.low_color", {paint_key(0.0, core::Color{1, 0, 0, 1}, core::InterpolationType::Linear)}}};
  for (double t : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    (void)run(std::make_unique<PasteKeyframesCommand>(l, entries, t));
    expect_same(before, capture(comp), "after a paste at a time that is not finite");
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
