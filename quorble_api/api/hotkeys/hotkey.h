#pragma once

// One key binding: a key and its modifiers, as written in the key bindings
// file and the action table ("Cmd+Shift+P"), shown in menus ("Cmd Shift P")
// and compared loosely enough that "cmd+shift+p" and "Super+Shift+P" are the
// same binding. The modifier names stay those users see and files store; on
// Linux the window layer reads Ctrl for the command modifier and Alt for the
// option modifier.

#include <optional>
#include <string>
#include <string_view>

namespace quorble::api::hotkeys {

struct Hotkey {
  // As written, trimmed, letter case kept: "K", "[", "Space", "ArrowLeft",
  // "Plus", "Digit0" ...
  std::string key;
  bool cmd = false;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  // The key names a key position ("Slash", "Digit0", "KeyA") rather than the
  // character it types.
  bool physical = false;

  // Pieces split at "+": "cmd"/"win"/"logo"/"super", "ctrl"/"control",
  // "alt"/"opt"/"option", "shift", "phys"/"physical" in any letter case; the
  // last other piece is the key. Nothing when no key remains.
  static std::optional<Hotkey> from_str(std::string_view text);

  // "Cmd Ctrl Alt Shift <key>" for the set modifiers, with key names such as
  // "Plus" and "Slash" shown as their characters.
  std::string display_shortcut() const;

  friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

// Lower-cased key with aliases folded to one spelling ("]" and
// "closebracket" to "bracketright", "up" to "arrowup", "plus" to "+",
// "KeyA" to "a", "Digit1" to "1", ...).
std::string canonical_binding_key(std::string_view key);

// The character a physical Shift binding types for "-", "/", ";", "=".
std::optional<std::string> shifted_punctuation(const Hotkey& hotkey);

bool same_hotkey_binding(const Hotkey& a, const Hotkey& b);

// The binding would take a key that text fields need (typing, moving the
// caret, the usual editing shortcuts).
bool conflicts_with_text_input(const Hotkey& hotkey);

}  // namespace quorble::api::hotkeys
