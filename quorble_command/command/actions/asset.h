#pragma once

// Changing what a media layer shows: its project asset, where it starts
// reading its media, and (from the path editor) its whole content.

#include <cstdint>
#include <optional>
#include <string>

#include "command/history.h"
#include "command/actions/layer_content.h"
#include "core/components/content/content.h"

namespace quorble::command {

class SetMediaContentAssetCommand final : public Command {
 public:
  SetMediaContentAssetCommand(core::EntityId entity_id, std::uint64_t asset_id)
      : entity_id(entity_id), asset_id(asset_id) {}

  std::optional<std::string> previous_asset_id;
  core::EntityId entity_id;
  std::uint64_t asset_id = 0;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetMediaContentAsset"; }
};

// A video or audio content's start_offset, or a precomposition's
// time_offset.
class SetMediaStartOffsetCommand final : public Command {
 public:
  SetMediaStartOffsetCommand(core::EntityId entity_id, float offset)
      : entity_id(entity_id), offset(offset) {}

  std::optional<float> previous_offset;
  core::EntityId entity_id;
  float offset = 0.0f;
  // The caller has already written `offset` (a drag).
  bool already_applied = false;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetMediaStartOffset"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool merge_without_timeout() const override { return true; }
};

// The path editor's content replacement.
class SetPathContentCommand final : public ReplaceContentCommand {
 public:
  SetPathContentCommand(core::EntityId entity_id, core::Content content)
      : ReplaceContentCommand(entity_id, std::move(content)) {}

  CommandResult execute(core::Composition& composition) override;
  std::string_view id() const override { return "SetPathContent"; }
};

}  // namespace quorble::command
