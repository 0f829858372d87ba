#pragma once

// The bookkeeping every drag shares: which gesture is under way, who owns
// it, what it targets with which original and preview values, its phase,
// and the record of the last finished one. Only one gesture is armed or
// active at a time. The owners apply and restore values and open, close or
// cancel their history batch themselves; the session does neither.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/component/property_value.h"
#include "core/types/entity.h"

namespace quorble::editor_state {

enum class GestureOwner : std::uint8_t {
  ViewNavigation = 0,
  Property = 1,
  TimelineLayerTiming = 2,
  TimelineKeyframe = 3,
  TimelineEasing = 4,
  ViewportTransform = 5,
  PathPoint = 6,
  ColorGradient = 7,
};

enum class GesturePointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2, Keyboard = 3 };

enum class GesturePhase : std::uint8_t { Idle = 0, Armed = 1, Active = 2, Committed = 3, Cancelled = 4 };

enum class GestureCancelReason : std::uint8_t {
  Escape = 0,
  WindowFocusLost = 1,
  PointerCaptureLost = 2,
  TargetDeleted = 3,
  OwnerReplaced = 4,
  Explicit = 5,
};

std::string_view gesture_owner_name(GestureOwner owner) noexcept;
std::string_view gesture_pointer_button_name(GesturePointerButton button) noexcept;
std::string_view gesture_phase_name(GesturePhase phase) noexcept;
std::string_view gesture_cancel_reason_name(GestureCancelReason reason) noexcept;

namespace gesture_target {
struct Entity {
  core::EntityId entity;
  bool operator==(const Entity&) const = default;
};
struct Property {
  core::EntityId entity;
  std::string path;
  bool operator==(const Property&) const = default;
};
struct KeyframeTrack {
  core::EntityId entity;
  std::string path;
  bool operator==(const KeyframeTrack&) const = default;
};
// A UI control by name, such as the pan of a view named after its tab.
struct UiControl {
  std::string name;
  bool operator==(const UiControl&) const = default;
};
}  // namespace gesture_target

using GestureTarget =
    std::variant<gesture_target::Entity, gesture_target::Property, gesture_target::KeyframeTrack,
                 gesture_target::UiControl>;

struct GestureValue {
  GestureTarget target;
  core::PropertyValue value;
  bool operator==(const GestureValue&) const = default;
};

struct GestureDescriptor {
  GestureOwner owner = GestureOwner::Property;
  std::uint64_t pointer_id = 0;
  GesturePointerButton button = GesturePointerButton::Primary;
  std::vector<GestureTarget> targets;
  // For restoring on cancel.
  std::vector<GestureValue> original_values;
  // The values last shown while dragging.
  std::vector<GestureValue> preview_values;
  std::optional<std::string> merge_key;
  // The history position the owner recorded when the gesture began.
  std::size_t history_checkpoint = 0;
  bool operator==(const GestureDescriptor&) const = default;
};

struct GestureDebugSnapshot {
  std::uint64_t sequence = 0;
  GesturePhase phase = GesturePhase::Idle;
  std::optional<GestureDescriptor> descriptor;
  // Only in phase Cancelled.
  std::optional<GestureCancelReason> cancel_reason;
  bool operator==(const GestureDebugSnapshot&) const = default;
};

class GestureSession {
 public:
  // Armed or Active when set.
  std::optional<GestureDebugSnapshot> active;
  // Committed or Cancelled when set.
  std::optional<GestureDebugSnapshot> last_finished;
  // The last sequence number given out.
  std::uint64_t next_sequence = 0;

  // Arms the gesture under the next sequence number (never 0) unless one is
  // already armed or active; false, the descriptor dropped, then.
  bool try_arm_new(GestureDescriptor descriptor);
  // Drops the owner's gesture while it is only armed.
  bool discard_armed(GestureOwner owner);
  // Replaces the owner's preview values.
  bool update_preview(GestureOwner owner, std::vector<GestureValue> values);
  // Ends the owner's gesture into last_finished.
  bool cancel(GestureOwner owner, GestureCancelReason reason);
  bool commit(GestureOwner owner);
  // Moves the owner's armed gesture to Active once its drag really began.
  bool activate(GestureOwner owner);

  // The owner of the armed or active gesture.
  std::optional<GestureOwner> active_owner() const;

  bool operator==(const GestureSession&) const = default;

 private:
  bool finish(GestureOwner owner, std::optional<GestureCancelReason> reason);
};

// Debug forms: GestureDebugSnapshot { sequence: 1, phase: Armed, descriptor:
// Some(GestureDescriptor { owner: Property, ... }), cancel_reason: None }.
std::string debug_text(const GestureTarget& target);
std::string debug_text(const GestureValue& value);
std::string debug_text(const GestureDescriptor& descriptor);
std::string debug_text(const GestureDebugSnapshot& snapshot);

}  // namespace quorble::editor_state
