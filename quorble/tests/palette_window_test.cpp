// The two palettes in the editor window: the reserved chords through the
// key routing, typing into the search field and Enter.

#include <gtest/gtest.h>

#include <cstring>

#include "app_harness.h"
#include "core/components/effect/effect.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "test_support.h"

namespace quorble::app {
namespace {

using testing::AppHarness;
using testing::app_harness_unavailable;

#define SKIP_WITHOUT_DISPLAY() \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

void press(AppHarness& h, SDL_Keycode sym, SDL_Scancode scan, Uint16 mod) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.sym = sym;
  down.key.keysym.scancode = scan;
  down.key.keysym.mod = mod;
  h.push(down);
  h.step();
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  up.key.keysym.mod = 0;
  h.push(up);
  h.step();
}

void type(AppHarness& h, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = h.window_id();
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  h.push(e);
  h.step();
  h.step();
}

TEST(PaletteWindow, CtrlShiftPOpensTheCommandPaletteAndTypingFiltersFromTheFirstRow) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  press(h, SDLK_p, SDL_SCANCODE_P, KMOD_LCTRL | KMOD_LSHIFT);
  h.step();
  ASSERT_TRUE(h.app().state.command_palette_open);
  h.app().state.command_palette_selected = 3;
  type(h, "save");
  EXPECT_EQ(h.app().state.command_palette_query, "save");
  EXPECT_EQ(h.app().state.command_palette_selected, 0u);
  press(h, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0);
  EXPECT_FALSE(h.app().state.command_palette_open);
}

TEST(PaletteWindow, CtrlKBlurAndEnterAddsABlurToEachSelectedLayerInOneStep) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const auto& composition = h.app().application.composition();
  const std::vector<core::EntityId> order = composition.scene_graph.layer_order;
  ASSERT_GE(order.size(), 3u);
  const std::vector<core::EntityId> picked(order.begin(), order.begin() + 3);
  std::vector<std::size_t> before;
  for (core::EntityId layer : picked) before.push_back(composition.get_effects(layer).value_or(std::vector<core::Effect>{}).size());
  h.app().state.selection.layers = picked;
  h.app().state.selection.primary = picked[1];
  press(h, SDLK_k, SDL_SCANCODE_K, KMOD_LCTRL);
  h.step();
  ASSERT_TRUE(h.app().state.quick_effect_palette_open);
  type(h, "blur");
  press(h, SDLK_RETURN, SDL_SCANCODE_RETURN, 0);
  EXPECT_FALSE(h.app().state.quick_effect_palette_open);
  for (std::size_t i = 0; i < picked.size(); ++i) {
    const auto effects = composition.get_effects(picked[i]).value_or(std::vector<core::Effect>{});
    ASSERT_EQ(effects.size(), before[i] + 1);
    EXPECT_EQ(core::effect_static_data(effects.back().kind()).type_name, "Blur");
  }
  // Reopening keeps the query.
  press(h, SDLK_k, SDL_SCANCODE_K, KMOD_LCTRL);
  EXPECT_TRUE(h.app().state.quick_effect_palette_open);
  EXPECT_EQ(h.app().state.quick_effect_query, "blur");
}

TEST(EditWindow, CtrlXCutsTheSelectedKeyframesInOneDeleteStep) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto [composition, history] = h.app().application.composition_and_history_mut();
  ASSERT_FALSE(composition.scene_graph.layer_order.empty());
  const core::EntityId layer = composition.scene_graph.layer_order.front();
  for (double t : {1.0, 2.0, 3.0}) {
    core::Keyframe k;
    k.time = t;
    k.value = static_cast<float>(t) * 0.25f;
    composition.apply_keyframe_address_internal(composition.require_property_address(layer, "opacity"), k);
  }
  const std::size_t steps = history.undo_count();
  const auto before = composition.get_keyframes(layer, "opacity").value_or(std::vector<core::Keyframe>{});
  ASSERT_GE(before.size(), 3u);
  auto& state = h.app().state;
  state.focused_panel = editor_state::Tab::Timeline;
  state.selection.layers = {layer};
  state.timeline.selected_keyframes = {{layer, "opacity", 0}, {layer, "opacity", 2}};
  state.timeline.focused_keyframe = editor_state::KeyframeRef{layer, "opacity", 2};
  press(h, SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL);
  h.step();
  const auto left = composition.get_keyframes(layer, "opacity").value_or(std::vector<core::Keyframe>{});
  // The first and the third keyframe are gone, every other one is kept.
  std::vector<core::Keyframe> expected = before;
  expected.erase(expected.begin() + 2);
  expected.erase(expected.begin());
  EXPECT_EQ(left, expected);
  ASSERT_EQ(history.undo_count(), steps + 1);
  const command::Command* last = history.undo_entries().back().get();
  if (const auto* wrapped = command::command_as<command::ContextualCommand>(*last)) last = wrapped->command.get();
  const auto* group = command::command_as<command::CommandGroup>(*last);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "Delete Selected Keyframes");
  ASSERT_TRUE(state.clipboard.content.has_value());
  EXPECT_TRUE(std::holds_alternative<editor_state::clipboard_content::Keyframes>(*state.clipboard.content));
}

}  // namespace
}  // namespace quorble::app
