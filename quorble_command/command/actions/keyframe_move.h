#pragma once

// Changing many keyframes at once: whole scalar tracks replaced (a
// timeline drag, a stagger) and clipboard keyframes pasted onto a layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/history.h"
#include "command/layer_state.h"
#include "core/types/keyframe.h"

namespace quorble::command {

// The complete keyframes a property of a layer is to have.
struct KeyframeTrack {
  core::EntityId entity_id;
  std::string property_path;
  std::vector<core::Keyframe> keyframes;
};

class MoveKeyframesCommand final : public Command {
 public:
  MoveKeyframesCommand(std::vector<KeyframeTrack> before, std::vector<KeyframeTrack> after,
                       bool already_applied)
      : before(std::move(before)), after(std::move(after)), already_applied(already_applied) {}

  std::vector<KeyframeTrack> before;
  std::vector<KeyframeTrack> after;
  // The caller has already put `after` in place (a live drag).
  bool already_applied = false;

  static void apply_tracks(core::Composition& composition, const std::vector<KeyframeTrack>& tracks);

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "MoveKeyframes"; }
};

// Keyframe times are relative to the paste time.
struct KeyframePasteEntry {
  std::string property_path;
  std::vector<core::Keyframe> keyframes;
};

struct KeyframePasteRecord {
  std::string property_path;
  double time = 0.0;
  std::optional<core::Keyframe> replaced;
};

class PasteKeyframesCommand final : public Command {
 public:
  PasteKeyframesCommand(core::EntityId entity_id, std::vector<KeyframePasteEntry> entries,
                        double paste_time)
      : entries(std::move(entries)), entity_id(entity_id), paste_time(paste_time) {}

  std::vector<KeyframePasteEntry> entries;
  std::vector<KeyframePasteRecord> paste_records;
  core::EntityId entity_id;
  double paste_time = 0.0;

  // 0 for a path ending in "_x" or ".x", 1 for y, 2 for z, else 3.
  static std::uint8_t axis_sort_key(std::string_view path) noexcept;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "PasteKeyframes"; }

 private:
  std::optional<LayerStackRecord> before_;
};

}  // namespace quorble::command
