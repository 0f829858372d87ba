#pragma once

// Key routing: the window's key events, offered before the toolkit sees
// them, are matched against the user's key bindings for the panel that has
// the keyboard, ambiguities are reported, a short Space tap toggles
// playback, and the chosen action goes to the dispatcher.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "api/hotkeys/hotkey.h"

union SDL_Event;

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::system::hotkeys {

enum class LogicalKind : std::uint8_t { Named, Character, Unidentified, Dead };

// One key event in the terms bindings use: the logical key ("Enter",
// "ArrowLeft", or the character typed), the physical key's code name
// ("KeyA", "BracketLeft"; empty when unidentified), press or release and
// the repeat flag.
struct KeyEvent {
  LogicalKind kind = LogicalKind::Unidentified;
  std::string logical;
  std::string code;
  bool pressed = true;
  bool repeat = false;
};

// The four modifiers bindings name, from the toolkit's mapping of the
// window's modifier state (Ctrl is Cmd, Alt is Alt, Super is Ctrl).
struct ModifierState {
  bool cmd = false;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};
ModifierState modifiers_of(const editor_state::EditorState& state);

// The W3C code name of an SDL scan code ("KeyA", "Digit1", "BracketLeft",
// "ArrowUp", "F5", ...); empty when there is none.
std::string code_name(std::int32_t scan_code);
// An SDL key press or release in binding terms. The logical key is the
// named key of the key code, else the character the key types without
// modifiers (SDL's key code), else unidentified.
std::optional<KeyEvent> key_event_from_sdl(const SDL_Event& event);

bool matches_hotkey(const api::hotkeys::Hotkey& hotkey, const KeyEvent& event, const ModifierState& modifiers);
bool matches_option_legacy_key(std::string_view lowered_key, std::string_view code);

// A focused control keeps Enter, Tab, the arrows, Home, End, Page Up and
// Page Down for itself, unless it was marked as a panel keyboard target
// this frame (then its panel's bindings handle them). False when nothing
// has focus.
bool focused_control_owns_navigation_key(const toolkit::Context& ui, const KeyEvent& event);
// Marks a focusable row whose panel, not the row, handles navigation keys;
// call it each frame the row is drawn.
void panel_keyboard_target(toolkit::Context& ui, std::uint64_t widget_id);

using Clock = std::chrono::steady_clock;

// True when the key is consumed (the toolkit should not see it).
bool handle_hotkeys(const KeyEvent& event, core::Composition& composition, editor_state::EditorState& state,
                    command::CommandHistory& history, bool text_input_active, Clock::time_point now = Clock::now());

}  // namespace quorble::ui::system::hotkeys
