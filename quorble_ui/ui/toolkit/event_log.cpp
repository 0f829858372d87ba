#include "ui/toolkit/event_log.h"

#include <SDL.h>
#include <imgui.h>

#include <cfloat>
#include <set>
#include <utility>

namespace quorble::ui::toolkit {

Modifiers modifiers_from_sdl(uint16_t sdl_mod) {
  Modifiers m;
  m.shift = (sdl_mod & KMOD_SHIFT) != 0;
  m.command = (sdl_mod & KMOD_CTRL) != 0;
  m.option = (sdl_mod & KMOD_ALT) != 0;
  m.control = (sdl_mod & KMOD_GUI) != 0;
  return m;
}

namespace {

bool map_button(uint8_t sdl_button, PointerButton& out) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: out = PointerButton::Primary; return true;
    case SDL_BUTTON_RIGHT: out = PointerButton::Secondary; return true;
    case SDL_BUTTON_MIDDLE: out = PointerButton::Middle; return true;
    case SDL_BUTTON_X1: out = PointerButton::Extra1; return true;
    case SDL_BUTTON_X2: out = PointerButton::Extra2; return true;
    default: return false;
  }
}

}  // namespace

bool EventLog::record(const SDL_Event& event) {
  InputEvent e;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
      e.kind = InputKind::PointerMove;
      e.x = static_cast<float>(event.motion.x);
      e.y = static_cast<float>(event.motion.y);
      e.modifiers = modifiers_;
      events_.push_back(e);
      // The relative motion is its own entry: it keeps arriving while the
      // pointer is held in place in relative mode.
      e.kind = InputKind::RawMotion;
      e.x = static_cast<float>(event.motion.xrel);
      e.y = static_cast<float>(event.motion.yrel);
      events_.push_back(std::move(e));
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return false;
      if (!map_button(event.button.button, e.button)) return false;
      e.kind = InputKind::PointerButton;
      e.down = event.type == SDL_MOUSEBUTTONDOWN;
      e.x = static_cast<float>(event.button.x);
      e.y = static_cast<float>(event.button.y);
      e.click_count = event.button.clicks;
      e.modifiers = modifiers_;
      break;
    case SDL_MOUSEWHEEL:
      e.kind = InputKind::Wheel;
      e.x = event.wheel.preciseX;
      e.y = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        e.x = -e.x;
        e.y = -e.y;
      }
      e.modifiers = modifiers_;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      modifiers_ = modifiers_from_sdl(event.key.keysym.mod);
      e.kind = InputKind::Key;
      e.down = event.type == SDL_KEYDOWN;
      e.key_code = event.key.keysym.sym;
      e.scan_code = event.key.keysym.scancode;
      e.repeat = event.key.repeat != 0;
      e.modifiers = modifiers_;
      break;
    case SDL_TEXTINPUT:
      e.kind = InputKind::Text;
      e.text = event.text.text;
      e.modifiers = modifiers_;
      break;
    case SDL_TEXTEDITING:
      e.kind = InputKind::ImeComposition;
      e.text = event.edit.text;
      e.ime_cursor = event.edit.start;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          e.kind = InputKind::FocusChange;
          e.down = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          // Keys released while another window had focus never report
          // their release: losing focus lets go of every modifier.
          if (!e.down) modifiers_ = {};
          e.modifiers = modifiers_;
          break;
        case SDL_WINDOWEVENT_LEAVE:
          e.kind = InputKind::PointerLeft;
          break;
        default:
          return false;
      }
      break;
    default:
      return false;
  }
  events_.push_back(std::move(e));
  return true;
}

void EventLog::push(InputEvent event) {
  if (event.kind == InputKind::Key) modifiers_ = event.modifiers;
  events_.push_back(std::move(event));
}

void EventLog::feed(ImGuiIO& io) {
  // Buttons and keys that already changed this frame; a second change ends
  // the frame's share of the log.
  bool button_changed[kPointerButtonCount] = {};
  std::set<int32_t> keys_changed;
  size_t split = events_.size();
  for (size_t i = 0; i < events_.size(); ++i) {
    const InputEvent& e = events_[i];
    if (e.kind == InputKind::PointerButton) {
      const int b = static_cast<int>(e.button);
      if (io.MouseDown[b] != e.down) {
        if (button_changed[b]) {
          split = i;
          break;
        }
        button_changed[b] = true;
      }
    } else if (e.kind == InputKind::Key && e.scan_code >= 0 &&
               e.scan_code < static_cast<int32_t>(IM_ARRAYSIZE(io.KeysDown))) {
      if (io.KeysDown[e.scan_code] != e.down) {
        if (keys_changed.contains(e.scan_code)) {
          split = i;
          break;
        }
        keys_changed.insert(e.scan_code);
      }
    }
    if (e.consumed) continue;
    switch (e.kind) {
      case InputKind::PointerMove:
        io.MousePos = ImVec2(e.x, e.y);
        break;
      case InputKind::PointerButton:
        io.MousePos = ImVec2(e.x, e.y);
        io.MouseDown[static_cast<int>(e.button)] = e.down;
        break;
      case InputKind::Wheel:
        io.MouseWheelH += e.x;
        io.MouseWheel += e.y;
        break;
      case InputKind::Key:
        if (e.scan_code >= 0 && e.scan_code < static_cast<int32_t>(IM_ARRAYSIZE(io.KeysDown)))
          io.KeysDown[e.scan_code] = e.down;
        break;
      case InputKind::Text:
        io.AddInputCharactersUTF8(e.text.c_str());
        break;
      case InputKind::FocusChange:
        io.AddFocusEvent(e.down);
        break;
      case InputKind::PointerLeft:
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        break;
      case InputKind::RawMotion:
      case InputKind::ImeComposition:
      case InputKind::Paste:
      case InputKind::AccessibilityAction:
        // Read from the log by the widgets that want them.
        break;
    }
  }
  // Modifiers as of the last key entry the toolkit saw this frame.
  for (size_t i = split; i-- > 0;) {
    if (events_[i].kind == InputKind::Key || events_[i].kind == InputKind::FocusChange) {
      const Modifiers& m = events_[i].modifiers;
      io.KeyShift = m.shift;
      io.KeyCtrl = m.command;
      io.KeyAlt = m.option;
      io.KeySuper = m.control;
      break;
    }
  }
  fed_.assign(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(split));
  deferred_.assign(std::make_move_iterator(events_.begin() + static_cast<std::ptrdiff_t>(split)),
                   std::make_move_iterator(events_.end()));
  // What a filter held back comes after what the toolkit could not take.
  deferred_.insert(deferred_.end(), std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
  held_.clear();
  events_ = deferred_;
  carried_over_ = events_.size();
}

void EventLog::defer_from(size_t index) {
  if (index >= events_.size()) return;
  held_.insert(held_.begin(), std::make_move_iterator(events_.begin() + static_cast<std::ptrdiff_t>(index)),
               std::make_move_iterator(events_.end()));
  events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(index), events_.end());
}

}  // namespace quorble::ui::toolkit
