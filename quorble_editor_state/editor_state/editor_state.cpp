#include "editor_state/editor_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/text.h"

namespace quorble::editor_state {

namespace session = api::session;

namespace {

constexpr float kToastBaseCapSecs = 15.0f;
constexpr float kToastRequestedCapSecs = 30.0f;

// Seconds from `from` to `to` as f32; 0 when `to` is earlier.
float seconds_between(MonotonicInstant from, MonotonicInstant to) {
  if (to < from) return 0.0f;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  const auto whole = elapsed / 1'000'000'000;
  const auto nanos = elapsed % 1'000'000'000;
  return static_cast<float>(static_cast<double>(whole) + static_cast<double>(nanos) / 1e9);
}

// The composition's end for clamping: the duration when it is a finite
// positive number, else 0.
double range_limit(double duration) { return std::isfinite(duration) && duration > 0.0 ? duration : 0.0; }

// Below 0 is 0, above the limit the limit; NaN stays NaN.
double clamp_to_limit(double v, double limit) {
  if (v < 0.0) return 0.0;
  if (v > limit) return limit;
  return v;
}

std::optional<std::pair<double, double>> clamped_range(const std::optional<std::pair<double, double>>& range,
                                                       double limit) {
  if (!range) return std::nullopt;
  const double in = clamp_to_limit(range->first, limit);
  if (!std::isfinite(in)) return std::nullopt;
  const double out = clamp_to_limit(range->second, limit);
  if (!std::isfinite(out) || !(out > in)) return std::nullopt;
  return std::pair{in, out};
}

session::PlaybackIntent loop_range_intent(const std::optional<std::pair<double, double>>& range) {
  if (!range) return session::intent::ClearLoopRange{};
  return session::intent::SetLoopRange{range->first, range->second};
}

}  // namespace

std::uint8_t toast_rank(ToastSeverity severity) noexcept {
  switch (severity) {
    case ToastSeverity::Info:
    case ToastSeverity::Success: return 0;
    case ToastSeverity::Warning: return 1;
    case ToastSeverity::Error: return 2;
  }
  return 0;
}

float toast_minimum_duration(ToastSeverity severity) noexcept {
  switch (severity) {
    case ToastSeverity::Info:
    case ToastSeverity::Success: return 2.5f;
    case ToastSeverity::Warning: return 5.0f;
    case ToastSeverity::Error: return 7.0f;
  }
  return 2.5f;
}

std::vector<const ToastNotification*> toasts_in_display_order(const std::vector<ToastNotification>& toasts) {
  std::vector<const ToastNotification*> order;
  order.reserve(toasts.size());
  for (const ToastNotification& toast : toasts) order.push_back(&toast);
  std::stable_sort(order.begin(), order.end(), [](const ToastNotification* a, const ToastNotification* b) {
    const auto ra = toast_rank(a->severity);
    const auto rb = toast_rank(b->severity);
    return ra != rb ? ra < rb : a->id < b->id;
  });
  return order;
}

std::string debug_text(const KeyboardInputOwner& owner) {
  struct Visitor {
    std::string operator()(const keyboard_owner::Modal&) const { return "Modal"; }
    std::string operator()(const keyboard_owner::Ime&) const { return "Ime"; }
    std::string operator()(const keyboard_owner::TextEditor&) const { return "TextEditor"; }
    std::string operator()(const keyboard_owner::Gesture& g) const {
      return "Gesture(" + std::string(gesture_owner_name(g.owner)) + ")";
    }
    std::string operator()(const keyboard_owner::Panel& p) const { return "Panel(" + std::string(tab_name(p.tab)) + ")"; }
    std::string operator()(const keyboard_owner::Global&) const { return "Global"; }
  };
  return std::visit(Visitor{}, owner);
}

std::string debug_text(const EditorInputDebugSnapshot& s) {
  return "EditorInputDebugSnapshot { keyboard_owner: " + debug_text(s.keyboard_owner) +
         ", focused_panel: " + std::string(tab_name(s.focused_panel)) +
         ", modal_open: " + (s.modal_open ? "true" : "false") + ", ime_active: " + (s.ime_active ? "true" : "false") +
         ", gesture: " + (s.gesture ? "Some(" + debug_text(*s.gesture) + ")" : std::string("None")) + " }";
}

EditorState EditorState::load(const api::storage::AppPaths& paths) {
  EditorState state;
  state.effect_presets = load_effect_presets(paths);
  state.motion_presets = load_motion_presets(paths);
  if (!state.effect_presets.empty()) state.selected_effect_preset = state.effect_presets.front().name;
  if (!state.motion_presets.empty()) state.selected_motion_preset = state.motion_presets.front().name;
  state.hotkeys = api::hotkeys::load_hotkeys(paths);
  state.displayed_stats_refreshed_at = std::chrono::steady_clock::now();
  return state;
}

bool EditorState::modal_open() const {
  // A running export holds the input until its worker has ended.
  if (export_state.dialog_open || export_state.progress_window_open || frame.export_running ||
      show_composition_settings || show_preferences) {
    return true;
  }
  return show_diagnostics_export || show_share_dialog || show_about || show_keyboard_shortcuts ||
         show_precompose_dialog || project_panel.new_composition_dialog_open ||
         project_panel.pending_item_operation.has_value() || project_panel.properties_target.has_value() ||
         pending_project_confirmation.has_value() || pending_file_action.has_value() || pending_recovery.has_value() ||
         command_palette_open || quick_effect_palette_open || file_picker_open;
}

EditorInputDebugSnapshot EditorState::input_debug_snapshot(bool text_field_focused) const {
  EditorInputDebugSnapshot snapshot;
  if (modal_open()) {
    snapshot.keyboard_owner = keyboard_owner::Modal{};
  } else if (ime_active) {
    snapshot.keyboard_owner = keyboard_owner::Ime{};
  } else if (text_field_focused) {
    snapshot.keyboard_owner = keyboard_owner::TextEditor{};
  } else if (gesture.active && gesture.active->descriptor) {
    snapshot.keyboard_owner = keyboard_owner::Gesture{gesture.active->descriptor->owner};
  } else {
    snapshot.keyboard_owner = keyboard_owner::Panel{focused_panel};
  }
  snapshot.modal_open = std::holds_alternative<keyboard_owner::Modal>(snapshot.keyboard_owner);
  snapshot.focused_panel = focused_panel;
  snapshot.ime_active = ime_active;
  snapshot.gesture = gesture.active ? gesture.active : gesture.last_finished;
  return snapshot;
}

void EditorState::expire_toasts(MonotonicInstant now) {
  std::erase_if(toasts, [&](const ToastNotification& toast) {
    return seconds_between(toast.created_at, now) >= toast.duration_secs;
  });
}

void EditorState::push_toast(ToastSeverity severity, std::string_view message, float requested_secs) {
  push_toast_at(std::chrono::steady_clock::now(), severity, message, requested_secs);
}

void EditorState::push_toast_at(MonotonicInstant now, ToastSeverity severity, std::string_view message,
                                float requested_secs) {
  expire_toasts(now);
  if (core::trim_white_space(message).empty()) return;
  for (const ToastNotification& toast : toasts) {
    if (toast.severity == severity && toast.message == message) return;
  }
  const std::uint8_t rank = toast_rank(severity);
  if (toasts.size() >= kMaxToasts) {
    auto lowest = toasts.begin();
    for (auto it = toasts.begin(); it != toasts.end(); ++it) {
      if (toast_rank(it->severity) < toast_rank(lowest->severity)) lowest = it;
    }
    if (rank < toast_rank(lowest->severity)) return;
    toasts.erase(lowest);
  }
  const float characters = static_cast<float>(core::code_point_count(message));
  const float base =
      std::fmin(std::fmax(characters / 25.0f + 2.0f, toast_minimum_duration(severity)), kToastBaseCapSecs);
  const float duration =
      std::isfinite(requested_secs) ? std::fmin(std::fmax(requested_secs, base), kToastRequestedCapSecs) : base;
  const std::uint64_t id = next_toast_id;
  if (next_toast_id != std::numeric_limits<std::uint64_t>::max()) ++next_toast_id;
  toasts.push_back({std::string(message), now, id, duration, severity});
}

void EditorState::request_playback(session::PlaybackIntent intent) {
  if (const auto* seek = std::get_if<session::intent::Seek>(&intent)) {
    if (!playback_intents.empty()) {
      if (auto* last = std::get_if<session::intent::Seek>(&playback_intents.back())) {
        last->time = seek->time;
        repaint_requested = true;
        return;
      }
    }
    if (std::fabs(seek->time - current_time) <= session::kTimeEpsilon) return;
  }
  playback_intents.push_back(std::move(intent));
  repaint_requested = true;
}

void EditorState::set_in_out_range(std::optional<std::pair<double, double>> range, double duration) {
  const double limit = range_limit(duration);
  timeline.in_out_range = clamped_range(range, limit);
  if (!timeline.loop_enabled) return;
  std::optional<std::pair<double, double>> loop = timeline.in_out_range;
  if (!loop && limit > 0.0) loop = std::pair{0.0, limit};
  playback_intents.push_back(loop_range_intent(loop));
  repaint_requested = true;
}

void EditorState::sync_loop_range_for_duration(double duration) {
  if (!timeline.loop_enabled) {
    if (loop_range) {
      playback_intents.push_back(session::intent::ClearLoopRange{});
      repaint_requested = true;
    }
    return;
  }
  const double limit = std::fmax(duration, 0.0);
  std::optional<std::pair<double, double>> desired =
      clamped_range(timeline.in_out_range, std::isfinite(limit) ? limit : 0.0);
  if (!desired && std::isfinite(limit) && limit > 0.0) desired = std::pair{0.0, limit};
  if (desired == loop_range) return;
  playback_intents.push_back(loop_range_intent(desired));
  repaint_requested = true;
}

void EditorState::emit_history_operation(HistoryOperation operation) {
  intents.emplace_back(editor_intent::History{focused_panel != Tab::ProjectPanel, operation});
}

std::filesystem::path frame_export_destination(const std::filesystem::path& chosen) {
  const std::string name = chosen.filename().string();
  if (name.size() >= 4 && core::ascii_equal_ignore_case(std::string_view(name).substr(name.size() - 4), ".png")) {
    return chosen;
  }
  std::filesystem::path out = chosen;
  out.replace_extension("png");
  return out;
}

}  // namespace quorble::editor_state
