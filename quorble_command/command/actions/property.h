#pragma once

// Setting one property of one layer to a value at the composition's
// current time: a keyframe at the frame-snapped time when the property is
// animated, else its stored value. A run of edits of the same property
// (a slider drag) merges into one undo step.

#include <optional>
#include <string>
#include <vector>

#include "command/history.h"
#include "core/component/property_value.h"
#include "core/property/address.h"
#include "core/types/keyframe.h"
#include "core/types/text_style.h"

namespace quorble::command {

class SetPropertyCommand final : public Command {
 public:
  SetPropertyCommand(core::EntityId entity_id, std::string property_path, core::PropertyValue value,
                     bool merge_without_timeout = false)
      : property_path(std::move(property_path)),
        value(std::move(value)),
        entity_id(entity_id),
        merge_without_timeout_(merge_without_timeout) {}

  std::optional<double> captured_time;
  std::string property_path;
  std::optional<core::PropertyAddress> cached_address;
  std::optional<core::TextStyleRuns> old_text_runs;
  std::optional<core::TextStyleRuns> new_text_runs;
  // Outer empty: not looked up; inner empty: no keyframe stood there.
  std::optional<std::optional<core::Keyframe>> previous_keyframe;
  core::PropertyValue value;
  std::optional<core::PropertyValue> previous_value;
  core::EntityId entity_id;
  std::optional<bool> had_keyframes;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetProperty"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool merge_without_timeout() const override { return merge_without_timeout_; }
  bool is_noop() const override;

 private:
  bool merge_without_timeout_ = false;
};

}  // namespace quorble::command
