#include "ui/system/layer_clipboard.h"

#include <gtest/gtest.h>

#include "command/history.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "core/components/content/content.h"
#include "editor_state/editor_state.h"
#include "ui/layer_label.h"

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

namespace quorble::ui::system {
namespace {

TEST_F(LayerServices, DuplicateActsOnThePrimaryLayerAloneAndSelectsTheCopy) {
  EXPECT_FALSE(duplicate_selected_layers(comp, state, history));
  EXPECT_EQ(history.undo_count(), 0u);
  state.selection.primary = b;
  ASSERT_TRUE(duplicate_selected_layers(comp, state, history));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_EQ(state.selection.layers.size(), 1u);
  const core::EntityId copy = state.selection.layers[0];
  EXPECT_NE(copy, b);
  EXPECT_EQ(state.selection.primary, copy);
  EXPECT_TRUE(comp.get_layer(copy));
}

TEST_F(LayerServices, PasteWithoutAnAnchorStillPastesAndSelectsEveryCreatedLayer) {
  state.clipboard.copy_layers(comp, {a, b, c});
  ASSERT_TRUE(paste_layers_from_clipboard(comp, state, history));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_EQ(state.selection.layers.size(), 3u);
  EXPECT_EQ(state.selection.primary, comp.created_layers.back());
  for (const core::EntityId id : state.selection.layers) {
    EXPECT_NE(id, a);
    EXPECT_TRUE(comp.get_layer(id));
  }
  state.clipboard.clear();
  EXPECT_FALSE(paste_layers_from_clipboard(comp, state, history));
  EXPECT_EQ(history.undo_count(), 1u);
}

TEST_F(LayerServices, PruneDropsGoneLayersAndReplacesAGonePrimary) {
  state.selection.layers = {a, c};
  state.selection.primary = c;
  ASSERT_TRUE(comp.remove_entity(c));
  prune_stale_layer_selection(comp, state);
  EXPECT_EQ(state.selection.layers, std::vector<core::EntityId>{a});
  EXPECT_EQ(state.selection.primary, a);
  ASSERT_TRUE(comp.remove_entity(a));
  prune_stale_layer_selection(comp, state);
  EXPECT_TRUE(state.selection.layers.empty());
  EXPECT_FALSE(state.selection.primary);
}

TEST_F(LayerServices, AContextMenuKeepsAGroupThatHoldsTheLayerAndElseSelectsItAlone) {
  state.selection.layers = {a, b};
  prepare_context_layer_selection(state, b);
  EXPECT_EQ(state.selection.layers, (std::vector<core::EntityId>{a, b}));
  EXPECT_EQ(state.selection.primary, b);
  prepare_context_layer_selection(state, c);
  EXPECT_EQ(state.selection.layers, std::vector<core::EntityId>{c});
  EXPECT_EQ(state.selection.primary, c);
  prepare_context_layer_selection(state, c);
  EXPECT_EQ(state.selection.layers, std::vector<core::EntityId>{c});
}

TEST_F(LayerServices, LabelColourComesFromTheLabelThenTheCameraThenTheContent) {
  using core::LayerLabelColor;
  auto* camera = comp.entity_manager.store.layer_metadata(a);
  ASSERT_NE(camera, nullptr);
  camera->is_camera_layer = true;
  EXPECT_EQ(layer_label::effective_layer_label(comp, a), LayerLabelColor::Orange);
  camera->label_color = LayerLabelColor::Green;
  EXPECT_EQ(layer_label::effective_layer_label(comp, a), LayerLabelColor::Green);
  struct Case {
    core::ContentKind kind;
    LayerLabelColor label;
  };
  for (const Case& k : {Case{core::ContentKind::Text, LayerLabelColor::Red},
                        Case{core::ContentKind::Path, LayerLabelColor::Blue},
                        Case{core::ContentKind::Video, LayerLabelColor::Green},
                        Case{core::ContentKind::Precomposition, LayerLabelColor::Yellow},
                        Case{core::ContentKind::Null, LayerLabelColor::Gray}}) {
    comp.set_content(b, core::Content::create_default(k.kind));
    EXPECT_EQ(layer_label::effective_layer_label(comp, b), k.label) << static_cast<int>(k.kind);
  }
}

}  // namespace
}  // namespace quorble::ui::system
