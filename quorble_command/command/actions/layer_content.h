#pragma once

// Replacing a layer's content or its settings record, splitting a text
// layer into several layers, and turning a text layer's content into paths.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/history.h"
#include "command/layer_snapshot.h"
#include "command/layer_state.h"
#include "core/components/content/content.h"
#include "core/components/metadata.h"

namespace quorble::command {

// Replaces a layer's whole content. Undo puts back the layer's raw stack
// from before the first run, so a layer that had no content loses the one
// it was given. A later command of the same kind for the same layer is
// absorbed by taking its content.
class ReplaceContentCommand : public Command {
 public:
  core::Content content;
  std::optional<core::Content> previous_content;
  core::EntityId entity_id;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;

 protected:
  ReplaceContentCommand(core::EntityId entity_id, core::Content content)
      : content(std::move(content)), entity_id(entity_id) {}

 private:
  std::optional<LayerStackRecord> before_;
};

class SetContentCommand final : public ReplaceContentCommand {
 public:
  SetContentCommand(core::EntityId entity_id, core::Content content)
      : ReplaceContentCommand(entity_id, std::move(content)) {}

  std::string_view id() const override { return "SetContent"; }
  bool is_noop() const override { return previous_content && *previous_content == content; }
};

class SetLayerPropsCommand final : public Command {
 public:
  SetLayerPropsCommand(core::EntityId entity_id, core::LayerMetadata metadata)
      : metadata(std::move(metadata)), entity_id(entity_id) {}

  core::LayerMetadata metadata;
  std::optional<core::LayerMetadata> previous_metadata;
  core::EntityId entity_id;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetLayerProps"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool is_noop() const override { return previous_metadata && *previous_metadata == metadata; }
};

struct TextLayerSplitSpec {
  std::string name;
  core::LayerMetadata metadata;
  core::ComponentStack components;
  std::map<std::string, std::string> expressions;
  std::optional<core::EntityId> parent;
};

// The first spec is applied to the text layer itself; each further one
// becomes a new layer directly below it.
class SplitTextLayerCommand final : public Command {
 public:
  SplitTextLayerCommand(core::EntityId source, std::vector<TextLayerSplitSpec> specs)
      : specs(std::move(specs)), source(source) {}

  std::vector<TextLayerSplitSpec> specs;
  std::vector<core::EntityId> created;
  std::optional<LayerSnapshot> source_snapshot;
  core::EntityId source;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SplitTextLayer"; }
  bool is_noop() const override { return specs.empty(); }

 private:
  std::vector<LayerSnapshot> undone_;
};

class ConvertTextToPathCommand final : public Command {
 public:
  ConvertTextToPathCommand(core::EntityId entity_id, core::Content content)
      : content(std::move(content)), entity_id(entity_id) {}

  core::Content content;
  std::optional<core::Content> previous_content;
  core::EntityId entity_id;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "ConvertTextToPath"; }
};

}  // namespace quorble::command
