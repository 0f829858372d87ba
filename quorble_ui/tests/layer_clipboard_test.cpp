#include "ui/system/layer_clipboard.h"

#include <gtest/gtest.h>

#include "command/history.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::system {
namespace {

class LayerServices : public ::testing::Test {
 protected:
  void SetUp() override {
    a = comp.create_entity("A");
    b = comp.create_entity("B");
    c = comp.create_entity("C");
    base_a = effects_on(a);
    base_b = effects_on(b);
  }
  std::size_t effects_on(core::EntityId id) const {
    const auto effects = comp.get_effects(id);
    return effects ? effects->size() : 0;
  }
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  core::EntityId a, b, c;
  std::size_t base_a = 0, base_b = 0;
};

TEST_F(LayerServices, CutDeletesExactlyTheCopiedLayersAsOneStep) {
  state.selection.layers = {c, a};
  EXPECT_EQ(cut_selected_layers(comp, state, history), 2u);
  EXPECT_FALSE(comp.get_layer(a));
  EXPECT_FALSE(comp.get_layer(c));
  EXPECT_TRUE(comp.get_layer(b));
  EXPECT_EQ(history.undo_count(), 1u);
  // Timeline order: the newest layer is on top.
  EXPECT_EQ(state.clipboard.source_entities, (std::vector<core::EntityId>{c, a}));
  EXPECT_TRUE(state.selection.layers.empty());
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(comp.get_layer(a));
  EXPECT_TRUE(comp.get_layer(c));
}

TEST_F(LayerServices, CutWithNothingSelectedDeletesNothingEvenWithLayersOnTheClipboard) {
  state.clipboard.copy_layers(comp, {b});
  EXPECT_EQ(cut_selected_layers(comp, state, history), 0u);
  EXPECT_TRUE(comp.get_layer(b));
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(LayerServices, CutOfAStaleSelectionDeletesNothing) {
  ASSERT_TRUE(comp.remove_entity(c));
  state.selection.layers = {c};
  EXPECT_EQ(cut_selected_layers(comp, state, history), 0u);
  EXPECT_TRUE(comp.get_layer(a));
  EXPECT_TRUE(comp.get_layer(b));
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(LayerServices, AddEffectRefusalsChangeNothing) {
  core::Composition other;
  const core::EntityId gone = comp.create_entity("gone");
  ASSERT_TRUE(comp.remove_entity(gone));
  struct Case {
    std::vector<core::EntityId> targets;
    std::string effect;
    std::string error;
  };
  const Case cases[] = {
      {{a, b}, "particle", "particle: Create Particle Content instead of adding an effect"},
      {{a}, "no_such_effect", "unknown effect: no_such_effect"},
      {{a, gone}, "blur", "effect target does not exist"},
  };
  for (const auto& t : cases) {
    const auto result = add_effect_to_targets(comp, history, t.targets, t.effect);
    ASSERT_FALSE(result) << t.effect;
    EXPECT_EQ(result.error(), t.error);
  }
  EXPECT_EQ(effects_on(a), base_a);
  EXPECT_EQ(effects_on(b), base_b);
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(LayerServices, AddEffectToSeveralLayersIsOneUndoStep) {
  const auto result = add_effect_to_targets(comp, history, {a, b}, "blur");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, 2u);
  EXPECT_EQ(effects_on(a), base_a + 1);
  EXPECT_EQ(effects_on(b), base_b + 1);
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(effects_on(a), base_a);
  EXPECT_EQ(effects_on(b), base_b);
}

}  // namespace
}  // namespace quorble::ui::system
