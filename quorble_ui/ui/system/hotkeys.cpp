#include "ui/system/hotkeys.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "api/actions/editor_action.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/lookup.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/event_log.h"
#include "ui/toolkit/widgets.h"
#include "ui/system/region.h"

namespace quorble::ui::system::hotkeys {

namespace {

using api::actions::EditorAction;
using api::hotkeys::Hotkey;

constexpr auto kSpaceTapWindow = std::chrono::milliseconds(300);
constexpr float kConflictToastSecs = 6.0f;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string_view> named_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_TAB: return "Tab";
    case SDLK_SPACE: return "Space";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_DELETE: return "Delete";
    case SDLK_INSERT: return "Insert";
    case SDLK_UP: return "ArrowUp";
    case SDLK_DOWN: return "ArrowDown";
    case SDLK_LEFT: return "ArrowLeft";
    case SDLK_RIGHT: return "ArrowRight";
    case SDLK_HOME: return "Home";
    case SDLK_END: return "End";
    case SDLK_PAGEUP: return "PageUp";
    case SDLK_PAGEDOWN: return "PageDown";
    case SDLK_F1: return "F1";
    case SDLK_F2: return "F2";
    case SDLK_F3: return "F3";
    case SDLK_F4: return "F4";
    case SDLK_F5: return "F5";
    case SDLK_F6: return "F6";
    case SDLK_F7: return "F7";
    case SDLK_F8: return "F8";
    case SDLK_F9: return "F9";
    case SDLK_F10: return "F10";
    case SDLK_F11: return "F11";
    case SDLK_F12: return "F12";
    // Lone modifiers: named so that recording a binding can skip them.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return "Shift";
    case SDLK_LCTRL:
    case SDLK_RCTRL: return "Control";
    case SDLK_LALT: return "Alt";
    case SDLK_RALT: return "AltGraph";
    case SDLK_LGUI:
    case SDLK_RGUI: return "Meta";
    default: return std::nullopt;
  }
}

bool label_matches_arrow_alias(std::string_view a, std::string_view b) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kAliases = {{
      {"up", "arrowup"}, {"down", "arrowdown"}, {"left", "arrowleft"}, {"right", "arrowright"}}};
  for (const auto& [x, y] : kAliases) {
    if ((a == x && b == y) || (a == y && b == x)) return true;
  }
  return false;
}

std::string_view action_label(editor_state::UiLanguage language, EditorAction action) {
  const api::actions::EditorActionDescriptor& d = api::actions::descriptor(action);
  const std::optional<std::string_view> text = i18n::catalogue_table(language).get(d.label_key);
  if (!text || *text == d.label_key) return d.english_label;
  return *text;
}

bool scope_accepts(const api::actions::ActionScope& scope, bool text_input, std::uint8_t focus_scope) {
  if (text_input) return scope.kind == api::actions::ScopeKind::Global;
  if (scope.kind != api::actions::ScopeKind::Panels) return true;
  return std::find(scope.panels.begin(), scope.panels.end(), focus_scope) != scope.panels.end();
}

bool blocked_like_context(const editor_state::EditorState& state) {
  const actions::ActionContext context =
      actions::action_context(actions::ActionSource::Shortcut, false, false, state.focused_panel, state);
  return context.ime_composing || context.modal_open || context.gesture_active;
}

}  // namespace

ModifierState modifiers_of(const editor_state::EditorState& state) {
  const toolkit::Modifiers m = toolkit::modifiers_from_sdl(static_cast<std::uint16_t>(state.keyboard_modifiers));
  return ModifierState{.cmd = m.command, .ctrl = m.control, .alt = m.option, .shift = m.shift};
}

std::string code_name(std::int32_t scan_code) {
  const auto sc = static_cast<SDL_Scancode>(scan_code);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    return std::string("Key") + static_cast<char>('A' + (sc - SDL_SCANCODE_A));
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
    return std::string("Digit") + static_cast<char>('1' + (sc - SDL_SCANCODE_1));
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return "F" + std::to_string(1 + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0: return "Digit0";
    case SDL_SCANCODE_MINUS: return "Minus";
    case SDL_SCANCODE_EQUALS: return "Equal";
    case SDL_SCANCODE_LEFTBRACKET: return "BracketLeft";
    case SDL_SCANCODE_RIGHTBRACKET: return "BracketRight";
    case SDL_SCANCODE_BACKSLASH: return "Backslash";
    case SDL_SCANCODE_SEMICOLON: return "Semicolon";
    case SDL_SCANCODE_APOSTROPHE: return "Quote";
    case SDL_SCANCODE_GRAVE: return "Backquote";
    case SDL_SCANCODE_COMMA: return "Comma";
    case SDL_SCANCODE_PERIOD: return "Period";
    case SDL_SCANCODE_SLASH: return "Slash";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_RETURN: return "Enter";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_ESCAPE: return "Escape";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    case SDL_SCANCODE_DELETE: return "Delete";
    case SDL_SCANCODE_INSERT: return "Insert";
    case SDL_SCANCODE_UP: return "ArrowUp";
    case SDL_SCANCODE_DOWN: return "ArrowDown";
    case SDL_SCANCODE_LEFT: return "ArrowLeft";
    case SDL_SCANCODE_RIGHT: return "ArrowRight";
    case SDL_SCANCODE_HOME: return "Home";
    case SDL_SCANCODE_END: return "End";
    case SDL_SCANCODE_PAGEUP: return "PageUp";
    case SDL_SCANCODE_PAGEDOWN: return "PageDown";
    case SDL_SCANCODE_KP_ENTER: return "NumpadEnter";
    case SDL_SCANCODE_KP_PLUS: return "NumpadAdd";
    case SDL_SCANCODE_KP_MINUS: return "NumpadSubtract";
    default: return {};
  }
}

std::optional<KeyEvent> key_event_from_sdl(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return std::nullopt;
  KeyEvent out;
  out.pressed = event.type == SDL_KEYDOWN;
  out.repeat = event.key.repeat != 0;
  out.code = code_name(event.key.keysym.scancode);
  const SDL_Keycode sym = event.key.keysym.sym;
  if (const std::optional<std::string_view> name = named_key(sym)) {
    out.kind = LogicalKind::Named;
    out.logical = std::string(*name);
  } else if (sym > 0x20 && sym < 0x7F) {
    out.kind = LogicalKind::Character;
    out.logical = std::string(1, static_cast<char>(sym));
  } else {
    out.kind = LogicalKind::Unidentified;
  }
  return out;
}

bool matches_option_legacy_key(std::string_view lowered_key, std::string_view code) {
  const std::string c = ascii_lower(code);
  if (lowered_key == "]" || lowered_key == "closebracket" || lowered_key == "bracketright") return c == "bracketright";
  if (lowered_key == "[" || lowered_key == "openbracket" || lowered_key == "bracketleft") return c == "bracketleft";
  if (lowered_key.size() == 1 && lowered_key[0] >= 'a' && lowered_key[0] <= 'z') {
    return c == std::string("key") + lowered_key[0];
  }
  return false;
}

bool matches_hotkey(const Hotkey& hotkey, const KeyEvent& event, const ModifierState& m) {
  if (m.cmd != hotkey.cmd || m.ctrl != hotkey.ctrl || m.alt != hotkey.alt || m.shift != hotkey.shift) return false;
  if (hotkey.physical) return !event.code.empty() && ascii_lower(event.code) == ascii_lower(hotkey.key);
  const std::string key = ascii_lower(hotkey.key);
  const auto legacy = [&] { return hotkey.alt && !event.code.empty() && matches_option_legacy_key(key, event.code); };
  switch (event.kind) {
    case LogicalKind::Named: {
      const std::string name = ascii_lower(event.logical);
      if (name == key || label_matches_arrow_alias(name, key)) return true;
      return legacy();
    }
    case LogicalKind::Character: {
      std::string binding = key == "closebracket" ? "]" : key == "openbracket" ? "[" : key;
      if (api::hotkeys::canonical_binding_key(ascii_lower(event.logical)) ==
          api::hotkeys::canonical_binding_key(binding)) {
        return true;
      }
      if (legacy()) return true;
      if (binding == "]") return event.logical == "\u2018" || event.logical == "\u300D";
      if (binding == "[") return event.logical == "\u201C" || event.logical == "\u300C";
      return false;
    }
    default: return legacy();
  }
}

namespace {
// Salt of the per-frame "panel handles navigation keys" marks.
constexpr std::uint64_t kPanelKeyboardTargetSalt = 0x7061'6e65'6c6b'6264ULL;

std::uint64_t panel_target_key(std::uint64_t widget_id) {
  return kPanelKeyboardTargetSalt ^ (widget_id * 0x9E37'79B9'7F4A'7C15ULL);
}
}  // namespace

bool focused_control_owns_navigation_key(const toolkit::Context& ui, const KeyEvent& event) {
  static constexpr std::array<std::string_view, 10> kNavigation = {
      "Enter", "Tab", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "End", "Home", "PageDown", "PageUp"};
  if (event.kind != LogicalKind::Named) return false;
  if (std::find(kNavigation.begin(), kNavigation.end(), event.logical) == kNavigation.end()) return false;
  std::optional<std::uint64_t> focused = toolkit::focused_widget(ui);
  if (!focused && ui.imgui() && text_editor_has_focus(ui.imgui())) return true;
  if (!focused) return false;
  const std::optional<std::uint64_t> marked = ui.get<std::uint64_t>(panel_target_key(*focused));
  return !(marked && *marked == toolkit::frame_number());
}

void panel_keyboard_target(toolkit::Context& ui, std::uint64_t widget_id) {
  ui.set<std::uint64_t>(panel_target_key(widget_id), toolkit::frame_number());
}

bool handle_hotkeys(const KeyEvent& event, core::Composition& composition, editor_state::EditorState& state,
                    command::CommandHistory& history, bool text_input_active, Clock::time_point now) {
  auto& nav = state.frame.navigation;
  if (!event.pressed) {
    if (event.kind != LogicalKind::Named || event.logical != "Space") return false;
    const std::optional<Clock::time_point> pressed_at = nav.space_latch;
    const bool hold_used = nav.space_used_for_pan;
    const std::optional<editor_state::Tab> tab = nav.space_tab;
    nav.space_latch.reset();
    nav.space_used_for_pan = false;
    nav.space_tab.reset();
    if (!pressed_at) return false;
    const bool too_long = now >= *pressed_at && now - *pressed_at > kSpaceTapWindow;
    if (hold_used || too_long || text_input_active || tab != state.focused_panel) return false;
    if (blocked_like_context(state)) return false;
    const actions::ActionContext context = actions::action_context(
        actions::ActionSource::Shortcut, false, false, tab.value_or(state.focused_panel), state);
    (void)actions::dispatch_with_context(EditorAction::TogglePlayback, context, composition, state, history);
    return false;
  }

  const ModifierState modifiers = modifiers_of(state);
  std::vector<EditorAction> candidates;
  for (std::string_view reserved : {std::string_view("Cmd+Shift+P"), std::string_view("Cmd+K")}) {
    const std::optional<Hotkey> hotkey = Hotkey::from_str(reserved);
    if (hotkey && matches_hotkey(*hotkey, event, modifiers)) {
      if (const auto action = api::actions::action_for_reserved_hotkey(*hotkey)) candidates.push_back(*action);
      break;
    }
  }
  if (candidates.empty()) {
    const std::uint8_t focus_scope = actions::focus_scope_of_tab(state.focused_panel);
    for (const api::actions::EditorActionDescriptor& d : api::actions::all_action_descriptors()) {
      if (!scope_accepts(d.scope, text_input_active, focus_scope)) continue;
      const auto found = state.hotkeys.find(d.action);
      if (found == state.hotkeys.end()) continue;
      const bool hit = std::any_of(found->second.begin(), found->second.end(), [&](const Hotkey& h) {
        if (!matches_hotkey(h, event, modifiers)) return false;
        return !text_input_active || !api::hotkeys::conflicts_with_text_input(h);
      });
      if (hit) candidates.push_back(d.action);
    }
  }
  if (candidates.empty()) return false;
  if (candidates.size() > 1) {
    if (event.repeat) return true;
    const std::string text = i18n::tf(state.ui_language, "toast.hotkey_conflict",
                                      {{"first", action_label(state.ui_language, candidates[0])},
                                       {"second", action_label(state.ui_language, candidates[1])}});
    state.push_toast(editor_state::ToastSeverity::Warning, text, kConflictToastSecs);
    return true;
  }
  const EditorAction action = candidates.front();
  if (!text_input_active && event.kind == LogicalKind::Named && event.logical == "Space" &&
      action == EditorAction::TogglePlayback && !blocked_like_context(state)) {
    if (event.repeat || nav.space_latch) return true;
    nav.space_latch = now;
    nav.space_used_for_pan = false;
    nav.space_tab = state.focused_panel;
    return true;
  }
  if (event.repeat && !api::actions::descriptor(action).repeatable) return true;
  if (action == EditorAction::Delete && state.path_editing.editing && state.focused_panel == editor_state::Tab::Viewport) {
    return false;
  }
  if (action == EditorAction::OpenSelected && event.kind == LogicalKind::Named && event.logical == "Enter" &&
      !modifiers.cmd && !modifiers.ctrl && !modifiers.alt && !modifiers.shift) {
    return false;
  }
  const actions::ActionContext context = actions::action_context(actions::ActionSource::Shortcut, event.repeat,
                                                                 text_input_active, state.focused_panel, state);
  (void)actions::dispatch_with_context(action, context, composition, state, history);
  return true;
}

}  // namespace quorble::ui::system::hotkeys
