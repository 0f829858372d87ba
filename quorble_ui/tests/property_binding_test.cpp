#include "ui/inspector/property_binding.h"

#include <gtest/gtest.h>

#include "command/actions/property.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/widgets/property_editor/config.h"

namespace quorble::ui::inspector {
namespace {

float binding_opacity(const core::Composition& comp, core::EntityId layer) {
  const auto v = comp.get_property_unified(layer, "opacity");
  return v ? std::get<float>(*v) : -1.0f;
}

class PropertyBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    a = comp.create_entity("A");
    b = comp.create_entity("B");
    c = comp.create_entity("C");
  }
  core::Composition comp;
  command::CommandHistory history;
  core::EntityId a, b, c;
};

TEST_F(PropertyBinding, AvailabilityCountsEveryMissingTarget) {
  EXPECT_EQ(PropertyEditTarget{}.unavailable_reason(comp), PropertyEditUnavailable(NoTargets{}));
  auto empty = PropertyEditTarget{}.prepare_command(comp, "Set", {}, false);
  ASSERT_FALSE(empty);
  EXPECT_TRUE(std::holds_alternative<PropertyEditError::Unavailable>(empty.error().kind));

  const std::vector<std::pair<core::EntityId, std::string>> pairs = {
      {a, "LayerTransform.opacity"}, {b, "LayerTransform.no_such_field"}, {c, "opacity"}};
  const PropertyEditTarget target = PropertyEditTarget::from_paths(comp, pairs);
  ASSERT_EQ(target.targets.size(), 3u);
  EXPECT_EQ(target.targets[1].path, "LayerTransform.no_such_field");
  EXPECT_EQ(target.unavailable_reason(comp), PropertyEditUnavailable(MissingProperties{1}));
  auto r = target.prepare_command(comp, "Set", {core::float_value(0.5f), core::float_value(0.5f),
                                                core::float_value(0.5f)}, false);
  ASSERT_FALSE(r);
  const auto* unavailable = std::get_if<PropertyEditError::Unavailable>(&r.error().kind);
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(unavailable->reason, PropertyEditUnavailable(MissingProperties{1}));
}

TEST_F(PropertyBinding, ValueCountMustMatchTargets) {
  const std::pair<core::EntityId, std::string_view> pairs[] = {{a, "opacity"}, {b, "opacity"}};
  const auto target = PropertyEditTarget::from_paths(comp, pairs);
  auto r = target.prepare_command(comp, "Set", {core::float_value(0.5f)}, false);
  ASSERT_FALSE(r);
  const auto* mismatch = std::get_if<PropertyEditError::ValueCountMismatch>(&r.error().kind);
  ASSERT_NE(mismatch, nullptr);
  EXPECT_EQ(mismatch->targets, 2u);
  EXPECT_EQ(mismatch->values, 1u);
}

TEST_F(PropertyBinding, ARefusedValueNamesItsIndexAndNothingApplies) {
  const std::pair<core::EntityId, std::string_view> pairs[] = {{a, "opacity"}, {b, "opacity"}, {c, "opacity"}};
  const auto target = PropertyEditTarget::from_paths(comp, pairs);
  auto r = target.prepare_command(comp, "Set Opacity",
                                  {core::float_value(0.25f), core::float_value(2.0f), core::float_value(0.25f)}, false);
  ASSERT_FALSE(r);
  const auto* invalid = std::get_if<PropertyEditError::InvalidValue>(&r.error().kind);
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(invalid->index, 1u);
  EXPECT_EQ(invalid->failure.display_text(),
            "invalid value for property 'LayerTransform.opacity': OutsideInclusiveRange { min: 0.0, max: 1.0 }");
  EXPECT_EQ(binding_opacity(comp, a), 1.0f);
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(PropertyBinding, OneTargetIsABareCommandSeveralAreOneNamedGroup) {
  const std::pair<core::EntityId, std::string_view> one[] = {{a, "opacity"}};
  auto single = PropertyEditTarget::from_paths(comp, one).prepare_command(comp, "Set Opacity",
                                                                          {core::float_value(0.5f)}, true);
  ASSERT_TRUE(single);
  const auto* set = command::command_as<command::SetPropertyCommand>(**single);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->property_path, "LayerTransform.opacity");
  EXPECT_TRUE(set->cached_address.has_value());
  EXPECT_TRUE(set->merge_without_timeout());
  EXPECT_FALSE(set->previous_value.has_value());

  const std::pair<core::EntityId, std::string_view> two[] = {{a, "opacity"}, {b, "opacity"}};
  auto group = PropertyEditTarget::from_paths(comp, two).prepare_command(
      comp, "Set Opacity", {core::float_value(0.5f), core::float_value(0.25f)}, false);
  ASSERT_TRUE(group);
  const auto* g = command::command_as<command::CommandGroup>(**group);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name, "Set Opacity");
  ASSERT_TRUE(history.execute(std::move(*group), comp));
  EXPECT_EQ(binding_opacity(comp, a), 0.5f);
  EXPECT_EQ(binding_opacity(comp, b), 0.25f);
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(binding_opacity(comp, a), 1.0f);
  EXPECT_EQ(binding_opacity(comp, b), 1.0f);
}

command::CommandHistory::Clock::time_point binding_fake_now;
command::CommandHistory::Clock::time_point binding_now() { return binding_fake_now; }

TEST_F(PropertyBinding, ADragIsOneStepPastTheMergeWindowTypedValuesAreNot) {
  history.set_clock(&binding_now);
  for (int i = 1; i <= 30; ++i) {
    binding_fake_now += std::chrono::milliseconds(500);
    ASSERT_TRUE(apply_single_property(history, comp, a, "opacity", core::float_value(i / 100.0f), true));
  }
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_FLOAT_EQ(binding_opacity(comp, a), 0.30f);

  for (int i = 1; i <= 3; ++i) {
    binding_fake_now += std::chrono::seconds(2);
    ASSERT_TRUE(apply_single_property(history, comp, b, "opacity", core::float_value(i / 10.0f), false));
  }
  EXPECT_EQ(history.undo_count(), 4u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FLOAT_EQ(binding_opacity(comp, b), 0.2f);
}

TEST_F(PropertyBinding, MissingPathsAndDeletedLayersChangeNothing) {
  auto r = apply_single_property(history, comp, a, "LayerTransform.no_such_field", core::float_value(1.0f), false);
  ASSERT_FALSE(r);
  const auto* unavailable = std::get_if<PropertyEditError::Unavailable>(&r.error().kind);
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(unavailable->reason, PropertyEditUnavailable(MissingProperties{1}));

  editor_state::EditorState state;
  ASSERT_TRUE(comp.remove_entity(c));
  apply_semantic_value_direct(comp, state, history, c, "opacity", "SetOpacity", core::float_value(0.5f));
  EXPECT_FALSE(state.repaint_requested);
  EXPECT_EQ(history.undo_count(), 0u);

  apply_semantic_value_direct(comp, state, history, a, "opacity", "SetOpacity", core::float_value(0.5f));
  EXPECT_TRUE(state.repaint_requested);
  EXPECT_EQ(history.undo_count(), 1u);

  // The value it already has: success, and nothing recorded.
  ASSERT_TRUE(apply_single_property(history, comp, b, "opacity", core::float_value(1.0f), false));
  EXPECT_EQ(history.undo_count(), 1u);
}

TEST_F(PropertyBinding, ResolvedEditsUseTheGivenAddress) {
  const auto resolved = resolve_inspector_property(comp, a, "LayerTransform", "opacity");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->expression_path, "LayerTransform.opacity");
  EXPECT_TRUE(apply_resolved_property_value(history, comp, a, *resolved, core::float_value(0.75f), false));
  EXPECT_EQ(binding_opacity(comp, a), 0.75f);
  EXPECT_FALSE(apply_resolved_property_value(history, comp, a, *resolved, core::float_value(-1.0f), false));
  EXPECT_EQ(binding_opacity(comp, a), 0.75f);
}

}  // namespace
}  // namespace quorble::ui::inspector
