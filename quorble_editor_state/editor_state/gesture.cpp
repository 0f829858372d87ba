#include "editor_state/gesture.h"

#include <array>
#include <charconv>
#include <limits>

#include "core/base/json_read.h"

namespace quorble::editor_state {

namespace {

template <std::size_t N, class E>
std::string_view name_in(const std::array<std::string_view, N>& names, E value) noexcept {
  const auto i = static_cast<std::size_t>(value);
  return i < N ? names[i] : std::string_view("?");
}

// Shortest text that reads back as the same f32.
std::string f32_text(float v) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

std::string quoted(std::string_view s) {
  std::string out;
  core::append_quoted_debug_string(out, s);
  return out;
}

std::string debug_text(const core::PropertyValue& value) {
  struct Visitor {
    std::string operator()(float v) const { return "Float(" + f32_text(v) + ")"; }
    std::string operator()(const std::string& v) const { return "String(" + quoted(v) + ")"; }
    std::string operator()(bool v) const { return std::string("Bool(") + (v ? "true" : "false") + ")"; }
    std::string operator()(const core::Color& c) const {
      return "Color(" + f32_text(c.r) + ", " + f32_text(c.g) + ", " + f32_text(c.b) + ", " + f32_text(c.a) + ")";
    }
    std::string operator()(const core::ColorValue&) const { return "ColorValue(..)"; }
    std::string operator()(const core::Vec2& v) const { return "Vec2(" + f32_text(v.x) + ", " + f32_text(v.y) + ")"; }
    std::string operator()(const core::Vec3& v) const {
      return "Vec3(" + f32_text(v.x) + ", " + f32_text(v.y) + ", " + f32_text(v.z) + ")";
    }
    std::string operator()(std::uint32_t v) const { return "U32(" + std::to_string(v) + ")"; }
  };
  return std::visit(Visitor{}, value);
}

template <class T, class F>
std::string list_text(const std::vector<T>& items, F&& item_text) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += item_text(items[i]);
  }
  return out + "]";
}

}  // namespace

std::string_view gesture_owner_name(GestureOwner owner) noexcept {
  static constexpr std::array<std::string_view, 8> kNames = {
      "ViewNavigation", "Property", "TimelineLayerTiming", "TimelineKeyframe",
      "TimelineEasing", "ViewportTransform", "PathPoint", "ColorGradient"};
  return name_in(kNames, owner);
}

std::string_view gesture_pointer_button_name(GesturePointerButton button) noexcept {
  static constexpr std::array<std::string_view, 4> kNames = {"Primary", "Secondary", "Middle", "Keyboard"};
  return name_in(kNames, button);
}

std::string_view gesture_phase_name(GesturePhase phase) noexcept {
  static constexpr std::array<std::string_view, 5> kNames = {"Idle", "Armed", "Active", "Committed", "Cancelled"};
  return name_in(kNames, phase);
}

std::string_view gesture_cancel_reason_name(GestureCancelReason reason) noexcept {
  static constexpr std::array<std::string_view, 6> kNames = {
      "Escape", "WindowFocusLost", "PointerCaptureLost", "TargetDeleted", "OwnerReplaced", "Explicit"};
  return name_in(kNames, reason);
}

bool GestureSession::try_arm_new(GestureDescriptor descriptor) {
  if (active && (active->phase == GesturePhase::Armed || active->phase == GesturePhase::Active)) return false;
  next_sequence = next_sequence == std::numeric_limits<std::uint64_t>::max() ? 1 : next_sequence + 1;
  active = GestureDebugSnapshot{next_sequence, GesturePhase::Armed, std::move(descriptor), std::nullopt};
  return true;
}

bool GestureSession::discard_armed(GestureOwner owner) {
  if (!active || active->phase != GesturePhase::Armed || !active->descriptor || active->descriptor->owner != owner) {
    return false;
  }
  active.reset();
  return true;
}

bool GestureSession::update_preview(GestureOwner owner, std::vector<GestureValue> values) {
  if (!active || !active->descriptor || active->descriptor->owner != owner) return false;
  active->descriptor->preview_values = std::move(values);
  return true;
}

bool GestureSession::activate(GestureOwner owner) {
  if (!active || !active->descriptor || active->descriptor->owner != owner) return false;
  active->phase = GesturePhase::Active;
  return true;
}

std::optional<GestureOwner> GestureSession::active_owner() const {
  if (!active || !active->descriptor) return std::nullopt;
  return active->descriptor->owner;
}

bool GestureSession::finish(GestureOwner owner, std::optional<GestureCancelReason> reason) {
  if (!active || !active->descriptor || active->descriptor->owner != owner) return false;
  GestureDebugSnapshot finished = std::move(*active);
  active.reset();
  finished.phase = reason ? GesturePhase::Cancelled : GesturePhase::Committed;
  finished.cancel_reason = reason;
  last_finished = std::move(finished);
  return true;
}

bool GestureSession::cancel(GestureOwner owner, GestureCancelReason reason) { return finish(owner, reason); }

bool GestureSession::commit(GestureOwner owner) { return finish(owner, std::nullopt); }

std::string debug_text(const GestureTarget& target) {
  struct Visitor {
    std::string operator()(const gesture_target::Entity& t) const { return "Entity(" + t.entity.to_string() + ")"; }
    std::string operator()(const gesture_target::Property& t) const {
      return "Property { entity: " + t.entity.to_string() + ", path: " + quoted(t.path) + " }";
    }
    std::string operator()(const gesture_target::KeyframeTrack& t) const {
      return "KeyframeTrack { entity: " + t.entity.to_string() + ", path: " + quoted(t.path) + " }";
    }
    std::string operator()(const gesture_target::UiControl& t) const { return "UiControl(" + quoted(t.name) + ")"; }
  };
  return std::visit(Visitor{}, target);
}

std::string debug_text(const GestureValue& value) {
  return "GestureValue { target: " + debug_text(value.target) + ", value: " + debug_text(value.value) + " }";
}

std::string debug_text(const GestureDescriptor& d) {
  const auto value_text = [](const GestureValue& v) { return debug_text(v); };
  return "GestureDescriptor { owner: " + std::string(gesture_owner_name(d.owner)) +
         ", pointer_id: " + std::to_string(d.pointer_id) +
         ", button: " + std::string(gesture_pointer_button_name(d.button)) +
         ", targets: " + list_text(d.targets, [](const GestureTarget& t) { return debug_text(t); }) +
         ", original_values: " + list_text(d.original_values, value_text) +
         ", preview_values: " + list_text(d.preview_values, value_text) +
         ", merge_key: " + (d.merge_key ? "Some(" + quoted(*d.merge_key) + ")" : std::string("None")) +
         ", history_checkpoint: " + std::to_string(d.history_checkpoint) + " }";
}

std::string debug_text(const GestureDebugSnapshot& s) {
  return "GestureDebugSnapshot { sequence: " + std::to_string(s.sequence) +
         ", phase: " + std::string(gesture_phase_name(s.phase)) +
         ", descriptor: " + (s.descriptor ? "Some(" + debug_text(*s.descriptor) + ")" : std::string("None")) +
         ", cancel_reason: " +
         (s.cancel_reason ? "Some(" + std::string(gesture_cancel_reason_name(*s.cancel_reason)) + ")"
                          : std::string("None")) +
         " }";
}

}  // namespace quorble::editor_state
