// The command palette and the quick effect palette driven through the
// widget kit's headless harness: shortcuts, filtering, availability, Enter
// and the one-step effect addition.

#include <gtest/gtest.h>

#include <SDL_keycode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <SDL_scancode.h>

#include "command/history.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "kit_harness.h"
#include "ui/panels/command_palette.h"
#include "ui/panels/quick_effect_palette.h"

namespace quorble::ui::panels {
namespace {

using api::actions::EditorAction;

struct PaletteFixture {
  testing::KitHarness h{1000.0f, 800.0f};
  core::Composition composition;
  editor_state::EditorState state;
  command::CommandHistory history;

  PaletteFixture() {
    composition.id = 3;
    state.document.active_composition = 3;
    state.ui_language = editor_state::UiLanguage::English;
  }

  void frame() {
    h.step([&] {
      command_palette::handle_shortcut(h.ui(), composition, state, history);
      quick_effect_palette::handle_shortcut(h.ui(), composition, state, history);
      command_palette::draw(h.ui(), composition, state, history);
      quick_effect_palette::draw(h.ui(), composition, state, history);
    });
  }
  void chord(int32_t key, int32_t scan, toolkit::Modifiers m) {
    h.key(key, scan, true, m);
    frame();
    h.key(key, scan, false, {});  // the modifiers are let go with the key
    frame();
  }
  void enter() { chord(SDLK_RETURN, SDL_SCANCODE_RETURN, {}); }
  void type(const char* text) {
    frame();  // the search field takes the keyboard
    h.text(text);
    frame();
    frame();
  }
};

TEST(CommandPalette, ShortcutOpensWithAnEmptyQueryAndTypingHighlightsTheFirstRow) {
  PaletteFixture f;
  f.state.command_palette_query = "stale";
  f.state.command_palette_selected = 5;
  f.chord(SDLK_p, SDL_SCANCODE_P, {.shift = true, .command = true});
  ASSERT_TRUE(f.state.command_palette_open);
  EXPECT_TRUE(f.state.command_palette_query.empty());
  f.state.command_palette_selected = 4;
  f.type("save");
  EXPECT_EQ(f.state.command_palette_query, "save");
  EXPECT_EQ(f.state.command_palette_selected, 0u);
}

// The height of the palette's result list as last drawn; 0 when absent.
float palette_list_height(const char* name) {
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (std::strstr(window->Name, name) != nullptr && window->WasActive) return window->Size.y;
  }
  return 0.0f;
}

TEST(CommandPalette, BothPalettesShowTheirListAtFullHeight) {
  PaletteFixture f;
  f.state.selection.layers = {f.composition.create_entity("A")};
  f.chord(SDLK_p, SDL_SCANCODE_P, {.shift = true, .command = true});
  for (int i = 0; i < 4; ++i) f.frame();
  // The modal sizes itself to its contents: the list must not shrink with it.
  EXPECT_GE(palette_list_height("command-palette-results"), 168.0f);
  f.chord(SDLK_k, SDL_SCANCODE_K, {.command = true});
  for (int i = 0; i < 4; ++i) f.frame();
  ASSERT_TRUE(f.state.quick_effect_palette_open);
  EXPECT_GE(palette_list_height("quick-effect-results"), 168.0f);
}

TEST(CommandPalette, EmptyOrBlankQueriesListEveryPaletteAction) {
  const auto all = api::actions::palette_actions();
  EXPECT_EQ(command_palette::filtered_actions(editor_state::UiLanguage::English, ""), all);
  EXPECT_EQ(command_palette::filtered_actions(editor_state::UiLanguage::English, "   "), all);
  EXPECT_LT(command_palette::filtered_actions(editor_state::UiLanguage::English, "save").size(), all.size());
}

TEST(CommandPalette, ActionsNeedingACompositionAreRefusedWithoutOne) {
  PaletteFixture f;
  f.state.document.active_composition.reset();
  EXPECT_EQ(command_palette::palette_unavailable_reason(EditorAction::SetInPoint, f.state),
            std::optional<std::string_view>("action.unavailable.no_composition"));
  // Only a primary layer is enough for a selection.
  f.state.selection.primary = core::EntityId{1, 0};
  EXPECT_EQ(command_palette::palette_unavailable_reason(EditorAction::ToggleVisibility, f.state), std::nullopt);

  f.chord(SDLK_p, SDL_SCANCODE_P, {.shift = true, .command = true});
  f.type("set in point");
  ASSERT_EQ(command_palette::filtered_actions(f.state.ui_language, "set in point").front(), EditorAction::SetInPoint);
  f.enter();
  EXPECT_TRUE(f.state.command_palette_open);
  EXPECT_FALSE(f.composition.in_out_range.has_value());
  EXPECT_EQ(f.history.undo_count(), 0u);
}

TEST(CommandPalette, EnterRunsTheHighlightedActionAndCloses) {
  PaletteFixture f;
  f.composition.config.duration = 4.0;
  f.state.focused_panel = editor_state::Tab::Timeline;
  f.chord(SDLK_p, SDL_SCANCODE_P, {.shift = true, .command = true});
  f.type("set in point");
  f.enter();
  EXPECT_FALSE(f.state.command_palette_open);
  EXPECT_EQ(f.composition.in_out_range, (std::pair{0.0, 4.0}));
}

TEST(CommandPalette, EscapeClosesWithoutRunning) {
  PaletteFixture f;
  f.chord(SDLK_p, SDL_SCANCODE_P, {.shift = true, .command = true});
  f.chord(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, {});
  EXPECT_FALSE(f.state.command_palette_open);
}

TEST(QuickEffectPalette, BlurGoesToEachSelectedLayerOnceInOneStepAndTheQueryStays) {
  PaletteFixture f;
  const core::EntityId a = f.composition.create_entity("A");
  const core::EntityId b = f.composition.create_entity("B");
  const core::EntityId c = f.composition.create_entity("C");
  f.state.selection.layers = {a, b, c};
  f.state.selection.primary = b;
  f.chord(SDLK_k, SDL_SCANCODE_K, {.command = true});
  ASSERT_TRUE(f.state.quick_effect_palette_open);
  f.type("blur");
  f.enter();
  EXPECT_FALSE(f.state.quick_effect_palette_open);
  for (core::EntityId layer : {a, b, c}) {
    const auto effects = f.composition.get_effects(layer);
    ASSERT_TRUE(effects.has_value());
    ASSERT_EQ(effects->size(), 2u);  // the stack's own Blend, then the Blur
    EXPECT_EQ(core::effect_static_data(effects->back().kind()).type_name, "Blur");
  }
  EXPECT_EQ(f.history.undo_count(), 1u);
  ASSERT_TRUE(f.history.undo(f.composition));
  for (core::EntityId layer : {a, b, c}) {
    EXPECT_EQ(f.composition.get_effects(layer)->size(), 1u);
  }
  f.chord(SDLK_k, SDL_SCANCODE_K, {.command = true});
  EXPECT_TRUE(f.state.quick_effect_palette_open);
  EXPECT_EQ(f.state.quick_effect_query, "blur");
}

TEST(QuickEffectPalette, AddingFailsWholeForAMissingLayerOrUnknownEffect) {
  core::Composition composition;
  command::CommandHistory history;
  const core::EntityId a = composition.create_entity("A");
  EXPECT_FALSE(quick_effect_palette::add_effect_to_targets(composition, history, {a, core::EntityId{99, 0}}, "Blur"));
  EXPECT_FALSE(quick_effect_palette::add_effect_to_targets(composition, history, {a}, "NoSuchEffect"));
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_EQ(composition.get_effects(a)->size(), 1u);
}

TEST(QuickEffectPalette, TargetsAreSortedWithoutRepeats) {
  editor_state::EditorState state;
  state.selection.layers = {core::EntityId{5, 0}, core::EntityId{2, 0}};
  state.selection.primary = core::EntityId{5, 0};
  EXPECT_EQ(quick_effect_palette::selected_layer_targets(state), (std::vector{core::EntityId{2, 0}, core::EntityId{5, 0}}));
}

TEST(QuickEffectPalette, ShortcutWithoutSelectionShowsTheToastOnly) {
  PaletteFixture f;
  f.chord(SDLK_k, SDL_SCANCODE_K, {.command = true});
  EXPECT_FALSE(f.state.quick_effect_palette_open);
  ASSERT_EQ(f.state.toasts.size(), 1u);
}

}  // namespace
}  // namespace quorble::ui::panels
