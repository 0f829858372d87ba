#include <gtest/gtest.h>

#include "command/actions/asset.h"
#include "command/actions/composition.h"
#include "command/actions/layer_content.h"
#include "command/actions/nudge.h"
#include "command_fixture.h"
#include "core/components/content/solid.h"
#include "core/components/content/text.h"
#include "core/components/content/video.h"

namespace quorble::command {
namespace {

using namespace std::chrono_literals;
using testing::capture;
using testing::CommandTest;
using testing::expect_same;

using CompositionCommandTest = CommandTest;

TEST_F(CompositionCommandTest, WorkAreaIsValidatedAgainstTheDuration) {
  comp.config.duration = 10.0;
  const std::pair<double, double> invalid[] = {{5.0, 5.0}, {-1.0, 3.0}, {2.0, 11.0}, {NAN, 3.0}};
  for (const auto& range : invalid) {
    const CommandResult r = run(std::make_unique<SetCompositionWorkAreaCommand>(range, false));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Invalid composition work area");
  }
  EXPECT_FALSE(comp.in_out_range);
  ASSERT_TRUE(run(std::make_unique<SetCompositionWorkAreaCommand>(std::nullopt, false)));
  EXPECT_EQ(history.undo_count(), 0u);
  ASSERT_TRUE(run(std::make_unique<SetCompositionWorkAreaCommand>(std::pair(2.0, 5.0), true)));
  EXPECT_EQ(comp.in_out_range, std::pair(2.0, 5.0));
  EXPECT_TRUE(comp.loop_enabled);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FALSE(comp.in_out_range);
  EXPECT_FALSE(comp.loop_enabled);
}

TEST_F(CompositionCommandTest, UndoClampsTheRestoredWorkAreaToTheDuration) {
  comp.config.duration = 10.0;
  comp.in_out_range = std::pair(4.0, 9.0);
  ASSERT_TRUE(run(std::make_unique<SetCompositionWorkAreaCommand>(std::pair(1.0, 2.0), false)));
  comp.config.duration = 6.0;
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.in_out_range, std::pair(4.0, 6.0));
}

TEST_F(CompositionCommandTest, ConfigChangesMergeAndUndoToTheFirst) {
  const core::CompositionConfig start = comp.config;
  core::CompositionConfig c = start;
  c.width = 640;
  ASSERT_TRUE(run(std::make_unique<SetCompositionConfigCommand>(c)));
  advance(300ms);
  c.height = 480;
  ASSERT_TRUE(run(std::make_unique<SetCompositionConfigCommand>(c)));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(comp.config == start);
}

TEST_F(CompositionCommandTest, MediaAssetAndOffset) {
  const core::EntityId v = layer("Video");
  comp.set_content(v, core::Content(core::VideoContent{}));
  ASSERT_TRUE(run(std::make_unique<SetMediaContentAssetCommand>(v, 42)));
  EXPECT_EQ(comp.get_content_raw(v)->get_if<core::VideoContent>()->asset_id.base(), "42");
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_content_raw(v)->get_if<core::VideoContent>()->asset_id.base(), "0");

  auto drag = std::make_unique<SetMediaStartOffsetCommand>(v, 2.5f);
  drag->previous_offset = 0.0f;
  drag->already_applied = true;
  ASSERT_TRUE(run(std::move(drag)));
  EXPECT_EQ(comp.get_content_raw(v)->get_if<core::VideoContent>()->start_offset.base(), 0.0f);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(comp.get_content_raw(v)->get_if<core::VideoContent>()->start_offset.base(), 2.5f);
}

TEST_F(CompositionCommandTest, ContentAndSettings) {
  const core::EntityId l = layer("L");
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<SetContentCommand>(l, *comp.get_content_raw(l))));
  EXPECT_EQ(history.undo_count(), 0u);
  ASSERT_TRUE(run(std::make_unique<SetContentCommand>(l, core::Content(core::SolidContent{}))));
  core::LayerMetadata m = *comp.get_layer(l);
  m.visible = false;
  advance(2s);
  ASSERT_TRUE(run(std::make_unique<SetLayerPropsCommand>(l, m)));
  m.visible = true;
  advance(100ms);
  ASSERT_TRUE(run(std::make_unique<SetLayerPropsCommand>(l, m)));
  EXPECT_EQ(history.undo_count(), 2u);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of content and settings");
}

TEST_F(CompositionCommandTest, SplitTextLayerAndUndoRedo) {
  const core::EntityId below = layer("Below");
  const core::EntityId t = layer("Text");
  comp.set_content(t, core::Content(core::TextContent{}));
  const auto before = capture(comp);
  std::vector<TextLayerSplitSpec> specs;
  for (const char* name : {"T", "e", "x"}) {
    TextLayerSplitSpec s;
    s.name = name;
    s.metadata = *comp.get_layer(t);
    s.metadata.name = name;
    s.components = *comp.entity_manager.store.stack(t);
    specs.push_back(std::move(s));
  }
  ASSERT_TRUE(run(std::make_unique<SplitTextLayerCommand>(t, specs)));
  std::vector<std::string> names;
  for (core::EntityId id : comp.scene_graph.layer_order) names.push_back(comp.get_layer(id)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"T", "e", "x", "Below"}));
  const auto after = capture(comp);
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of split");
  ASSERT_TRUE(history.redo(comp));
  expect_same(after, capture(comp), "after redo of split");
  (void)below;

  ASSERT_TRUE(run(std::make_unique<SplitTextLayerCommand>(t, std::vector<TextLayerSplitSpec>{})));
  EXPECT_EQ(history.undo_count(), 1u);
}

TEST_F(CompositionCommandTest, OffsetsMergeAfterAnyDelayOnlyForOneLayer) {
  const core::EntityId v = layer("V");
  const core::EntityId w = layer("W");
  comp.set_content(v, core::Content(core::VideoContent{}));
  comp.set_content(w, core::Content(core::VideoContent{}));
  ASSERT_TRUE(run(std::make_unique<SetMediaStartOffsetCommand>(v, 1.0f)));
  advance(600s);
  ASSERT_TRUE(run(std::make_unique<SetMediaStartOffsetCommand>(v, 2.0f)));
  ASSERT_TRUE(run(std::make_unique<SetMediaStartOffsetCommand>(w, 3.0f)));
  EXPECT_EQ(history.undo_count(), 2u);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_content_raw(v)->get_if<core::VideoContent>()->start_offset.base(), 0.0f);
}

TEST_F(CompositionCommandTest, TextToPathOnlyConvertsText) {
  const core::EntityId shape = layer("Shape");
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<ConvertTextToPathCommand>(shape, core::Content(core::SolidContent{}))));
  expect_same(before, capture(comp), "after converting a shape");
  EXPECT_EQ(history.undo_count(), 1u);

  const core::EntityId text = layer("Text");
  comp.set_content(text, core::Content(core::TextContent{}));
  const auto with_text = capture(comp);
  ASSERT_TRUE(run(std::make_unique<ConvertTextToPathCommand>(text, core::Content(core::SolidContent{}))));
  EXPECT_EQ(comp.get_content_raw(text)->kind(), core::ContentKind::Solid);
  ASSERT_TRUE(history.undo(comp));
  expect_same(with_text, capture(comp), "after undo of conversion");
}

TEST_F(CompositionCommandTest, NudgeThroughAScaledParent) {
  const core::EntityId child = layer("Child");
  const core::EntityId parent = layer("Parent");
  comp.set_property_unified_by_name(parent, "scale", core::PropertyValue(core::Vec3{2, 2, 1}));
  ASSERT_TRUE(comp.set_parent(child, parent));
  ASSERT_TRUE(run(std::make_unique<NudgeLayersCommand>(std::vector{child}, 10.0f, 0.0f)));
  const auto* nudge = command_as<NudgeLayersCommand>(
      *static_cast<const ContextualCommand&>(*history.undo_entries().back()).command);
  ASSERT_NE(nudge, nullptr);
  EXPECT_EQ(nudge->group->commands.size(), 1u);
  EXPECT_FLOAT_EQ(comp.get_transform_raw(child)->position_x, 5.0f);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FLOAT_EQ(comp.get_transform_raw(child)->position_x, 0.0f);

  // Nudging a layer with its child moves only the layer.
  ASSERT_TRUE(run(std::make_unique<NudgeLayersCommand>(std::vector{child, parent}, 0.0f, 5.0f)));
  EXPECT_FLOAT_EQ(comp.get_transform_raw(parent)->position_y, 5.0f);
  EXPECT_FLOAT_EQ(comp.get_transform_raw(child)->position_y, 0.0f);

  comp.set_property_unified_by_name(parent, "scale", core::PropertyValue(core::Vec3{0, 0, 1}));
  const CommandResult singular =
      run(std::make_unique<NudgeLayersCommand>(std::vector{child}, 1.0f, 0.0f));
  ASSERT_FALSE(singular);
  EXPECT_EQ(singular.error().message, "Cannot nudge through a singular parent transform");
  EXPECT_EQ(run(std::make_unique<NudgeLayersCommand>(std::vector{child}, NAN, 0.0f))
                .error()
                .message,
            "Nudge delta must be finite");
}

}  // namespace
}  // namespace quorble::command
