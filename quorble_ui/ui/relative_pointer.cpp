#include "ui/relative_pointer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quorble::ui::relative_pointer {

namespace {

constexpr toolkit::MemoryKey kStateKey = 0x72656c7074720001ULL;
constexpr toolkit::MemoryKey kCommandsKey = 0x72656c7074720002ULL;

void send(toolkit::Context& context, WindowCommand command) {
  auto commands = context.get<std::vector<WindowCommand>>(kCommandsKey).value_or(std::vector<WindowCommand>{});
  commands.push_back(command);
  context.set(kCommandsKey, std::move(commands));
}

bool is_primary(const toolkit::InputEvent& e, bool down) {
  return e.kind == toolkit::InputKind::PointerButton && e.button == toolkit::PointerButton::Primary &&
         e.down == down && !e.consumed;
}

}  // namespace

void begin(toolkit::Context& context, float anchor_x, float anchor_y) {
  if (state(context)) return;
  context.set(kStateKey, RelativePointerState{anchor_x, anchor_y, anchor_x, anchor_y, 0.0f, false});
  send(context, {WindowCommand::Kind::GrabLocked});
  send(context, {WindowCommand::Kind::HideCursor});
}

void end(toolkit::Context& context) {
  const auto s = state(context);
  if (!s) return;
  context.remove(kStateKey);
  send(context, {WindowCommand::Kind::GrabNone});
  send(context, {WindowCommand::Kind::ShowCursor});
  send(context, {WindowCommand::Kind::SetCursorPosition, s->anchor_x, s->anchor_y});
}

std::optional<RelativePointerState> state(const toolkit::Context& context) {
  return context.get<RelativePointerState>(kStateKey);
}

std::vector<WindowCommand> take_window_commands(toolkit::Context& context) {
  auto commands = context.get<std::vector<WindowCommand>>(kCommandsKey).value_or(std::vector<WindowCommand>{});
  context.remove(kCommandsKey);
  return commands;
}

namespace {

// A press and a far move in one frame: the toolkit's state input would see
// the button already down at the far position and start a drag from there.
void defer_far_move_after_press(toolkit::EventLog& log) {
  using toolkit::InputKind;
  const auto& events = log.mutable_events();
  const size_t start = log.carried_over();
  size_t press = events.size();
  for (size_t i = start; i < events.size(); ++i) {
    if (is_primary(events[i], true)) {
      press = i;
      break;
    }
  }
  if (press == events.size()) return;
  size_t release = events.size();
  for (size_t i = press + 1; i < events.size(); ++i) {
    if (is_primary(events[i], false)) {
      release = i;
      break;
    }
  }
  std::optional<size_t> first_move;
  bool far = false;
  for (size_t i = press + 1; i < release; ++i) {
    if (events[i].kind != InputKind::PointerMove) continue;
    if (!first_move) first_move = i;
    if (std::hypot(events[i].x - events[press].x, events[i].y - events[press].y) > kClickDistance) far = true;
  }
  if (far && first_move) log.defer_from(*first_move);
}

// Held button, a move, then the release: the release waits so the toolkit
// sees the drag reach its last position before it ends.
void defer_release_after_move(toolkit::EventLog& log, const PointerMemory& memory) {
  using toolkit::InputKind;
  const auto& events = log.mutable_events();
  if (!memory.primary_held || events.empty()) return;
  size_t release = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    if (is_primary(events[i], false)) {
      release = i;
      break;
    }
  }
  if (release == 0 || release == events.size()) return;
  for (size_t i = 0; i < release; ++i) {
    if (events[i].kind != InputKind::PointerMove) continue;
    if (!memory.position || events[i].x != memory.position->first || events[i].y != memory.position->second) {
      log.defer_from(release);
      return;
    }
  }
}

}  // namespace

void filter_input(toolkit::Context& context, toolkit::EventLog& log, float pixels_per_point,
                  const PointerMemory& memory) {
  using toolkit::InputEvent;
  using toolkit::InputKind;
  std::vector<InputEvent>& events = log.mutable_events();
  // A release deferred from the last frame ends the drag before it is seen.
  if (log.carried_over() > 0 && !events.empty() && is_primary(events.front(), false)) end(context);

  defer_far_move_after_press(log);
  auto s = state(context);
  if (!s) {
    defer_release_after_move(log, memory);
    return;
  }
  send(context, {WindowCommand::Kind::GrabLocked});
  send(context, {WindowCommand::Kind::HideCursor});

  const size_t first_carried = log.carried_over();
  size_t r = events.size();
  for (size_t i = first_carried; i < events.size(); ++i) {
    if (is_primary(events[i], false)) {
      r = i;
      break;
    }
  }
  std::optional<size_t> m;
  std::optional<std::pair<float, float>> last_move;
  bool raw = false;
  float dx_raw = 0.0f, dy_raw = 0.0f;
  for (size_t i = 0; i < r; ++i) {
    const InputEvent& e = events[i];
    if (e.kind == InputKind::PointerMove || e.kind == InputKind::RawMotion) {
      if (!m) m = i;
      if (e.kind == InputKind::PointerMove) {
        last_move = {e.x, e.y};
      } else {
        raw = true;
        dx_raw += e.x;
        dy_raw += e.y;
      }
    }
  }
  float dx = 0.0f, dy = 0.0f;
  bool warp = false;
  if (raw) {
    const float ppp = std::max(pixels_per_point, FLT_EPSILON);
    dx = dx_raw / ppp;
    dy = dy_raw / ppp;
    s->warp_pending = false;
    s->last_warp_distance = 0.0f;
  } else if (last_move) {
    dx = last_move->first - s->anchor_x;
    dy = last_move->second - s->anchor_y;
    const float distance = std::hypot(dx, dy);
    if (s->warp_pending && distance <= std::max(s->last_warp_distance, 1.5f) + 0.001f) {
      // The echo of the last warp back to the anchor.
      dx = dy = 0.0f;
      s->warp_pending = false;
      s->last_warp_distance = 0.0f;
    } else {
      s->last_warp_distance = distance;
      s->warp_pending = distance != 0.0f;
      warp = distance != 0.0f;
    }
  }
  const bool moved = dx != 0.0f || dy != 0.0f;
  if (moved) {
    s->virtual_x += dx;
    s->virtual_y += dy;
  }
  std::vector<InputEvent> head(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(r));
  std::vector<InputEvent> tail(events.begin() + static_cast<std::ptrdiff_t>(r), events.end());
  if (!tail.empty()) {
    tail.front().x = s->virtual_x;
    tail.front().y = s->virtual_y;
  }
  std::vector<InputEvent> filtered;
  size_t insert_at = head.size();
  for (size_t i = 0; i < head.size(); ++i) {
    InputEvent& e = head[i];
    if (m && i == *m) insert_at = filtered.size();
    if (e.kind == InputKind::PointerMove) continue;
    if (e.kind == InputKind::PointerButton) {
      e.x = s->virtual_x;
      e.y = s->virtual_y;
    }
    filtered.push_back(std::move(e));
  }
  if (moved) {
    InputEvent move;
    move.kind = InputKind::PointerMove;
    move.x = s->virtual_x;
    move.y = s->virtual_y;
    move.modifiers = log.modifiers();
    filtered.insert(filtered.begin() + static_cast<std::ptrdiff_t>(std::min(insert_at, filtered.size())), move);
  }
  const size_t split = filtered.size();
  filtered.insert(filtered.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  events = std::move(filtered);
  // With movement, the release waits for the next frame, where it ends the
  // drag; without, it is processed now.
  if (moved && split < events.size()) log.defer_from(split);
  if (warp) send(context, {WindowCommand::Kind::SetCursorPosition, s->anchor_x, s->anchor_y});
  context.set(kStateKey, *s);
}

}  // namespace quorble::ui::relative_pointer
