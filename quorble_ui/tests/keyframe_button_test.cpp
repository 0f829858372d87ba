#include "ui/inspector/widgets/keyframe_button.h"

#include <gtest/gtest.h>

#include "command/actions/keyframe.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/property_binding.h"

namespace quorble::ui::inspector {
namespace {

// The history stores each step with its composition's context.
const command::Command& keyframe_entry(const command::CommandHistory& history) {
  const command::Command& last = *history.undo_entries().back();
  if (const auto* ctx = command::command_as<command::ContextualCommand>(last)) return *ctx->command;
  return last;
}

class KeyframeToggle : public ::testing::Test {
 protected:
  void SetUp() override { layer = comp.create_entity("A"); }
  void key(std::string_view name, double time, float value) {
    core::Keyframe k;
    k.time = time;
    k.value = value;
    comp.apply_keyframe_address_internal(*resolve_property_address(comp, layer, name), k);
  }
  std::size_t count(std::string_view name) const {
    const auto keys = comp.get_keyframes(layer, name);
    return keys ? keys->size() : 0;
  }
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  core::EntityId layer;
};

TEST_F(KeyframeToggle, PresenceIsStrictAroundTheSnappedTime) {
  comp.config.frame_rate = 24;
  EXPECT_DOUBLE_EQ(frame_snapped_time(2.01, 24), 2.0);
  EXPECT_DOUBLE_EQ(frame_snapped_time(1.0083, 60), 1.0);
  EXPECT_DOUBLE_EQ(frame_snapped_time(1.0083, 0), 1.0083);
  key("opacity", 2.0006, 0.5f);
  EXPECT_TRUE(has_keyframe_at_time(comp, layer, "opacity", 2.01));
  key("opacity", 3.0012, 0.5f);
  EXPECT_FALSE(has_keyframe_at_time(comp, layer, "opacity", 3.0));
  EXPECT_FALSE(has_keyframe_at_time(comp, layer, "no_such_property", 2.0));
  comp.config.frame_rate = 0;
  EXPECT_FALSE(has_keyframe_at_time(comp, layer, "opacity", 2.01));
  EXPECT_TRUE(has_keyframe_at_time(comp, layer, "opacity", 2.0006));
}

TEST_F(KeyframeToggle, AKeyedChannelIsRemovedAloneUnkeyedChannelsAreAddedAsOneStep) {
  comp.config.frame_rate = 60;
  state.current_time = 1.0083;
  const std::vector<std::pair<std::string, float>> channels = {
      {"position_x", 10.0f}, {"position_y", 20.0f}, {"position_z", 0.0f}};
  toggle_keyframes_at_time(comp, history, state, layer, channels);
  ASSERT_EQ(history.undo_count(), 1u);
  const auto* group = command::command_as<command::CommandGroup>(keyframe_entry(history));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "ToggleKeyframes");
  EXPECT_EQ(count("position_x"), 1u);
  EXPECT_EQ(count("position_y"), 1u);
  EXPECT_TRUE(state.repaint_requested);

  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(count("position_x"), 0u);
  // A row whose first target is keyed here and whose second is not: only
  // the keyed one is removed, as a bare command.
  key("opacity", 1.0, 0.5f);
  state.repaint_requested = false;
  const std::size_t before = history.undo_count();
  toggle_keyframes_at_time(comp, history, state, layer, {{"opacity", 0.5f}, {"rotation", 0.0f}});
  EXPECT_EQ(history.undo_count(), before + 1);
  EXPECT_NE(command::command_as<command::RemoveKeyframeCommand>(keyframe_entry(history)), nullptr)
      << keyframe_entry(history).id();
  EXPECT_EQ(count("opacity"), 0u);
  EXPECT_EQ(count("rotation"), 0u);
  EXPECT_TRUE(state.repaint_requested);
}

TEST_F(KeyframeToggle, ColourChannelsAreQuantisedAndThePlainNameRemoves) {
  EXPECT_FLOAT_EQ(quantize_color_channel(0.5f), 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(quantize_color_channel(1.2f), 1.0f);
  EXPECT_FLOAT_EQ(quantize_color_channel(-0.1f), 0.0f);

  std::vector<command::CommandPtr> none;
  execute_keyframe_commands(comp, history, state, std::move(none));
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_FALSE(state.repaint_requested);
}

}  // namespace
}  // namespace quorble::ui::inspector

namespace quorble::ui::inspector {
namespace {

TEST(KeyframeButtonLook, GeometryAndColours) {
  const KeyframeButtonGeometry standard = keyframe_button_geometry(toolkit::Rect{0, 0, 20, 20}, 1.0f);
  EXPECT_FLOAT_EQ(standard.box.max_x - standard.box.min_x, 18.0f);
  EXPECT_FLOAT_EQ(standard.box.max_y - standard.box.min_y, 15.0f);
  EXPECT_FLOAT_EQ(standard.radius, 5.7f);
  const KeyframeButtonGeometry dense = keyframe_button_geometry(toolkit::Rect{0, 0, 40, 40}, 2.0f);
  EXPECT_FLOAT_EQ(dense.box.max_x - dense.box.min_x, 36.0f);
  EXPECT_FLOAT_EQ(dense.box.max_y - dense.box.min_y, 30.0f);
  EXPECT_FLOAT_EQ(dense.radius, 11.4f);
  EXPECT_EQ(keyframe_button_colors(false, false, true).outline, (theme::Color32{100, 100, 100, 255}));
  EXPECT_EQ(keyframe_button_colors(true, true, true).outline, (theme::Color32{240, 240, 240, 255}));
  EXPECT_EQ(keyframe_button_colors(true, true, false).outline, (theme::Color32{175, 175, 175, 255}));
  EXPECT_EQ(keyframe_button_colors(true, true, false).fill, (theme::Color32{215, 215, 215, 255}));
  EXPECT_EQ(keyframe_button_colors(false, true, false).fill.a, 0);
}

}  // namespace
}  // namespace quorble::ui::inspector
