#pragma once

// The per-frame log of window input. It is the one place that reads SDL's
// key events and modifier state: each event is mapped once into the editor's
// terms (Ctrl is Command, Alt is Option, Super stands for Control, as the
// hotkey layer expects), keeping the key code, scan code and repeat flag for
// the hotkey layer. Widgets may consume an entry; the toolkit's state input
// (one value per button and key per frame) is fed from the log, and a second
// transition of the same button or key within one frame waits for the next
// frame so that a quick press and release is never lost.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

union SDL_Event;
struct ImGuiIO;

namespace quorble::ui::toolkit {

struct Modifiers {
  bool shift = false;
  bool command = false;  // Ctrl
  bool option = false;   // Alt
  bool control = false;  // Super

  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// From SDL's modifier bits (KMOD_*).
Modifiers modifiers_from_sdl(uint16_t sdl_mod);

enum class InputKind : uint8_t {
  PointerMove,
  PointerButton,
  RawMotion,  // relative motion, reported also while the pointer is warped or held
  Key,
  Text,
  ImeComposition,
  Wheel,
  Paste,  // clipboard text handed to the focused widget
  AccessibilityAction,
  FocusChange,
  PointerLeft,
};

enum class PointerButton : uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr int kPointerButtonCount = 5;

struct InputEvent {
  InputKind kind = InputKind::PointerMove;
  // Window coordinates in points (pointer, button, wheel); motion deltas for
  // RawMotion; scroll steps for Wheel.
  float x = 0.0f;
  float y = 0.0f;
  PointerButton button = PointerButton::Primary;
  bool down = false;     // button and key transitions; FocusChange: focus gained
  int click_count = 0;   // pointer presses as SDL counts them
  int32_t key_code = 0;  // SDL_Keycode
  int32_t scan_code = 0; // SDL_Scancode
  bool repeat = false;
  Modifiers modifiers;
  std::string text;  // Text, ImeComposition, Paste; the action's name for AccessibilityAction
  int ime_cursor = 0;
  // The widget an accessibility action is meant for.
  uint64_t target = 0;
  bool consumed = false;
};

class EventLog {
 public:
  // Maps one SDL event and appends it; returns false for events the log does
  // not take (window-manager events, file drops, which the renderer handles
  // itself).
  bool record(const SDL_Event& event);
  // Appends an already mapped event (accessibility actions, scripted input).
  void push(InputEvent event);

  // This frame's entries: what was deferred from the previous frame first,
  // then what arrived since.
  std::span<InputEvent> events() { return events_; }
  std::span<const InputEvent> events() const { return events_; }
  // Modifiers as of the last recorded event.
  const Modifiers& modifiers() const { return modifiers_; }

  // Writes this frame's input into the toolkit's state and moves to the next
  // frame: each button and key changes at most once; the entries after a
  // second transition of the same button or key (and everything after them,
  // so that order is kept) are deferred to the next frame. Pointer positions
  // and text after a deferred entry wait too.
  void feed(ImGuiIO& io);

  // The entries the last `feed` gave the toolkit, for the widgets that
  // read events themselves.
  std::span<const InputEvent> fed() const { return fed_; }

  // Entries waiting for the next frame.
  std::span<const InputEvent> deferred() const { return deferred_; }

  // For the input filters that run before `feed`: the entries themselves,
  // how many of them at the front were carried over from the last frame,
  // and a way to hold back the entries from an index to the next frame.
  std::vector<InputEvent>& mutable_events() { return events_; }
  size_t carried_over() const { return carried_over_; }
  void defer_from(size_t index);

 private:
  std::vector<InputEvent> events_;
  std::vector<InputEvent> deferred_;
  std::vector<InputEvent> fed_;
  std::vector<InputEvent> held_;  // deferred by a filter this frame
  size_t carried_over_ = 0;
  Modifiers modifiers_;
};

}  // namespace quorble::ui::toolkit
