#include "ui/panels/effects_library/effects_library.h"

#include <gtest/gtest.h>

#include "command/actions/effect.h"
#include "command/history.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::panels::effects_library {
namespace {

namespace cd = api::component_descriptors;

std::vector<std::string_view> library_names(const std::vector<EffectGroup>& groups) {
  std::vector<std::string_view> out;
  for (const auto& g : groups) out.insert(out.end(), g.second.begin(), g.second.end());
  return out;
}

TEST(EffectsLibrary, GroupsHoldOnlyAddableEffectsInCategoryOrder) {
  const auto groups = grouped_effects_with_uncategorized();
  ASSERT_FALSE(groups.empty());
  for (std::size_t i = 1; i < groups.size(); ++i) EXPECT_LT(groups[i - 1].first, groups[i].first);
  for (const auto& [category, names] : groups) {
    EXPECT_FALSE(names.empty());
    for (const auto name : names) {
      const auto* d = cd::effect_descriptor(name);
      ASSERT_NE(d, nullptr);
      EXPECT_TRUE(d->addable && d->availability == cd::EffectAvailability::Available) << name;
      EXPECT_EQ(d->category, category);
    }
  }
  for (const auto& d : cd::all_effect_descriptors()) {
    const auto names = library_names(groups);
    const bool listed = std::find(names.begin(), names.end(), d.type_name) != names.end();
    EXPECT_EQ(listed, d.addable && d.availability == cd::EffectAvailability::Available) << d.type_name;
  }
}

TEST(EffectsLibrary, SearchIgnoresSurroundingSpaceAndCase) {
  const auto plain = library_names(visible_effect_groups("blur"));
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(library_names(visible_effect_groups("  BLUR ")), plain);
  EXPECT_EQ(library_names(visible_effect_groups("\u3000Blur\t")), plain);
  EXPECT_TRUE(visible_effect_groups("zzzz-no-such-effect").empty());
  EXPECT_EQ(library_names(visible_effect_groups("   ")), library_names(grouped_effects_with_uncategorized()));
  const auto groups = visible_effect_groups("blur");
  EXPECT_EQ(effect_at_row(groups, 0), plain.front());
  EXPECT_FALSE(effect_at_row(groups, plain.size()).has_value());
}

class EffectPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    state.ui_language = editor_state::UiLanguage::English;
    a = comp.create_entity("A");
    b = comp.create_entity("B");
    c = comp.create_entity("C");
  }
  std::vector<core::Effect> effects_of(core::EntityId id) const { return comp.get_effects(id).value_or(std::vector<core::Effect>{}); }
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  core::EntityId a, b, c;
  int stored = 0;
  PresetStore counting_store() {
    return [this](const std::vector<editor_state::EffectStackPreset>&) -> tl::expected<void, std::string> {
      ++stored;
      return {};
    };
  }
};

TEST_F(EffectPresets, WithoutTargetsTheLibraryAddsNothing) {
  EXPECT_TRUE(selected_effect_targets(state).empty());
  EXPECT_EQ(choose_library_effect(comp, history, state, "Blur"), 0u);
  EXPECT_EQ(history.undo_count(), 0u);
  state.selection.layers = {b, a};
  state.selection.primary = a;
  EXPECT_EQ(selected_effect_targets(state), (std::vector<core::EntityId>{std::min(a, b), std::max(a, b)}));
  const auto before_a = effects_of(a).size();
  EXPECT_EQ(choose_library_effect(comp, history, state, "Blur"), 2u);
  EXPECT_EQ(effects_of(a).size(), before_a + 1);
  EXPECT_EQ(history.undo_count(), 1u);
}

TEST_F(EffectPresets, BlankNameTakesTheNextNumberAndNamesCompareByBytes) {
  state.effect_presets = {{"A", {}}, {"B", {}}, {"C", {}}};
  state.effect_preset_name = "   ";
  EXPECT_EQ(effect_preset_save_name(state), "Preset 4");
  state.effect_preset_name = "  Glow ";
  EXPECT_EQ(effect_preset_save_name(state), "Glow");

  std::vector<editor_state::EffectStackPreset> list;
  const auto blur = core::Effect::create_default("Blur").value();
  upsert_effect_preset(list, "glow", {});
  upsert_effect_preset(list, "Zeta", {});
  upsert_effect_preset(list, "Glow", {blur});
  upsert_effect_preset(list, "alpha", {});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "alpha");
  // Equal lower-cased names keep their earlier order, side by side.
  EXPECT_EQ(list[1].name, "glow");
  EXPECT_EQ(list[2].name, "Glow");
  EXPECT_EQ(list[3].name, "Zeta");
  upsert_effect_preset(list, "glow", {blur});
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1].effects.size(), 1u);
}

TEST_F(EffectPresets, SaveNeedsEffectsAndSelectsTheSavedName) {
  EXPECT_FALSE(save_effect_preset(comp, state, counting_store()));
  state.selection.primary = a;
  const bool had_effects = !effects_of(a).empty();
  if (!had_effects) {
    EXPECT_FALSE(save_effect_preset(comp, state, counting_store()));
    ASSERT_TRUE(history.execute(
        std::make_unique<command::SetEffectsCommand>(a, std::vector{core::Effect::create_default("Blur").value()}),
        comp));
  }
  state.effect_presets = {{"A", {}}, {"B", {}}, {"C", {}}};
  ASSERT_TRUE(save_effect_preset(comp, state, counting_store()));
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(state.selected_effect_preset, "Preset 4");
  EXPECT_EQ(state.effect_preset_name, "Preset 4");
  EXPECT_EQ(state.effect_presets.size(), 4u);
  EXPECT_EQ(state.toasts.back().severity, editor_state::ToastSeverity::Success);

  // A failed store keeps the list and says so.
  state.effect_preset_name = "Other";
  ASSERT_TRUE(save_effect_preset(comp, state, [](const auto&) -> tl::expected<void, std::string> {
    return tl::unexpected(std::string("disk full"));
  }));
  EXPECT_EQ(state.effect_presets.size(), 5u);
  EXPECT_EQ(state.toasts.back().message, "Could not save preset: disk full");
}

TEST_F(EffectPresets, ApplyToThreeLayersIsOneStepThatUndoRestores) {
  const auto blur = core::Effect::create_default("Blur").value();
  ASSERT_TRUE(history.execute(std::make_unique<command::SetEffectsCommand>(a, std::vector{blur, blur}), comp));
  const auto before_a = effects_of(a);
  const auto before_b = effects_of(b);
  const auto before_c = effects_of(c);
  const auto undo_before = history.undo_count();
  const editor_state::EffectStackPreset preset{"Soft", {blur}};
  ASSERT_TRUE(apply_effect_preset(comp, history, {a, b, c}, preset));
  EXPECT_EQ(history.undo_count(), undo_before + 1);
  const auto* entry = dynamic_cast<const command::ContextualCommand*>(history.undo_entries().back().get());
  ASSERT_NE(entry, nullptr);
  const auto* group = dynamic_cast<const command::CommandGroup*>(entry->command.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "Apply Effect Preset: Soft");
  EXPECT_EQ(group->commands.size(), 3u);
  for (const auto id : {a, b, c}) EXPECT_EQ(effects_of(id), preset.effects);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(effects_of(a), before_a);
  EXPECT_EQ(effects_of(b), before_b);
  EXPECT_EQ(effects_of(c), before_c);
}

TEST_F(EffectPresets, DeleteSelectsTheFirstRemainingAndTheLastLeavesNone) {
  state.effect_presets = {{"a", {}}, {"b", {}}};
  state.selected_effect_preset = "zzz";
  sync_selected_effect_preset(state);
  EXPECT_EQ(state.selected_effect_preset, "a");
  delete_selected_effect_preset(state, counting_store());
  EXPECT_EQ(state.selected_effect_preset, "b");
  EXPECT_EQ(state.toasts.back().message, "Preset deleted");
  delete_selected_effect_preset(state, counting_store());
  EXPECT_FALSE(state.selected_effect_preset.has_value());
  EXPECT_TRUE(state.effect_presets.empty());
  EXPECT_EQ(stored, 2);
}

}  // namespace
}  // namespace quorble::ui::panels::effects_library
