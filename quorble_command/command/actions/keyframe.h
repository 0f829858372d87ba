#pragma once

// Editing the keyframes of one property of one layer: add (or replace),
// remove (with the keyframes of linked transform dimensions), change the
// easing, toggle a colour-value keyframe; and, in keyframe_move.h, moving
// and pasting keyframes. Times closer than 0.001 s are the same keyframe;
// times are snapped to the composition's frame grid.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command/history.h"
#include "command/layer_state.h"
#include "core/component/property_value.h"
#include "core/property/address.h"
#include "core/property/property.h"
#include "core/types/keyframe.h"

namespace quorble::command {

// A property's stored value: a channel address records its whole compound
// parent.
using BaseSnapshot = std::pair<core::PropertyAddress, core::PropertyValue>;
std::optional<BaseSnapshot> keyframe_base_snapshot(const core::Composition& composition,
                                                   const core::PropertyAddress& address);

class AddKeyframeCommand final : public Command {
 public:
  AddKeyframeCommand(core::EntityId entity_id, std::string property_path, core::Keyframe keyframe)
      : property_path(std::move(property_path)), entity_id(entity_id), keyframe(keyframe) {}

  std::string property_path;
  std::optional<core::PropertyAddress> cached_address;
  core::EntityId entity_id;
  core::Keyframe keyframe;
  // Outer empty: not looked up; inner empty: no keyframe stood there.
  std::optional<std::optional<core::Keyframe>> previous;
  bool previous_supplied = false;
  std::optional<BaseSnapshot> base_snapshot;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "AddKeyframe"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool merge_without_timeout() const override { return true; }
};

// Removes one keyframe (by index, or at a time) and the keyframes at the
// same time on the transform dimensions linked to the property. Undo puts
// the layer's stack back as it was, so compound values, linked tracks and
// spatial tangents come back exactly.
class RemoveKeyframeCommand final : public Command {
 public:
  RemoveKeyframeCommand(core::EntityId entity_id, std::string property_path, double time)
      : property_path(std::move(property_path)), time(time), entity_id(entity_id) {}

  std::optional<std::size_t> keyframe_index;
  std::string property_path;
  std::optional<core::PropertyAddress> cached_address;
  double time = 0.0;
  core::EntityId entity_id;
  std::optional<core::Keyframe> removed;
  std::vector<std::pair<std::string, core::Keyframe>> linked_removed;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "RemoveKeyframe"; }
  bool is_noop() const override { return !removed.has_value(); }

 private:
  std::optional<LayerStackRecord> before_;
};

class UpdateKeyframeEasingCommand final : public Command {
 public:
  UpdateKeyframeEasingCommand(core::EntityId entity_id, std::string property_path, double time)
      : property_path(std::move(property_path)), entity_id(entity_id), time(time) {}

  std::string property_path;
  std::optional<core::PropertyAddress> cached_address;
  core::EntityId entity_id;
  double time = 0.0;
  std::optional<core::Vec2> ease_in;
  std::optional<core::Vec2> ease_out;
  std::optional<core::InterpolationType> interpolation;
  bool keep_interpolation = false;
  std::optional<core::Vec2> old_ease_in;
  std::optional<core::Vec2> old_ease_out;
  std::optional<core::InterpolationType> old_interpolation;
  std::optional<std::string> partner_path;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "UpdateKeyframeEasing"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool merge_without_timeout() const override { return true; }

 private:
  // Execute writes the new easing, undo the recorded one.
  CommandResult edit(core::Composition& composition, bool undoing);
};

class ToggleColorValueKeyframeCommand final : public Command {
 public:
  ToggleColorValueKeyframeCommand(core::EntityId entity_id, std::string property_path, double time,
                                  core::ColorValue value)
      : property_path(std::move(property_path)), entity_id(entity_id), time(time), value(value) {}

  std::string property_path;
  core::EntityId entity_id;
  double time = 0.0;
  core::ColorValue value;
  std::optional<core::Property<core::ColorValue>> before;
  std::optional<core::Property<core::ColorValue>> after;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "ToggleColorValueKeyframe"; }
};

}  // namespace quorble::command
