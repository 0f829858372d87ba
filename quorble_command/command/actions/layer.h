#pragma once

// Adding layers to a composition and taking them away: create, delete,
// duplicate and paste. A layer taken away by an undo (of a create, a
// duplicate or a paste) or by a delete comes back, on redo or undo, under
// the same EntityId and UUID with everything it had.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/clipboard_types.h"
#include "command/history.h"
#include "command/layer_snapshot.h"
#include "core/types/shape_type.h"

namespace quorble::command {

class CreateLayerCommand final : public Command {
 public:
  explicit CreateLayerCommand(std::string name) : name(std::move(name)) {}

  std::optional<double> duration;
  // After an execute: the name the layer received.
  std::string name;
  // Used when `content` is empty.
  std::optional<core::ShapeType> shape;
  std::optional<core::Content> content;
  std::optional<core::EntityId> entity_id;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "CreateLayer"; }

 private:
  std::vector<LayerSnapshot> undone_;
};

class DeleteLayerCommand final : public Command {
 public:
  explicit DeleteLayerCommand(core::EntityId entity_id) : entity_id(entity_id) {}

  core::EntityId entity_id;
  // What the last execute removed; none when the layer did not exist.
  std::optional<LayerSnapshot> removed;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "DeleteLayer"; }
};

struct DuplicateLayerSnapshot {
  std::string name;
  core::LayerMetadata metadata;
  std::optional<core::ComponentStack> components;
  std::map<std::string, std::string> expressions;
  std::optional<core::EntityId> parent;
};

struct DuplicateLayerEntry {
  core::EntityId source;
  std::optional<DuplicateLayerSnapshot> snapshot;
  std::optional<core::EntityId> created;
};

// Each copy goes directly above its source and is named after it with
// " (Copy)".
class DuplicateLayersCommand : public Command {
 public:
  explicit DuplicateLayersCommand(const std::vector<core::EntityId>& sources) {
    for (core::EntityId source : sources) entries.push_back(DuplicateLayerEntry{source, {}, {}});
  }

  std::vector<DuplicateLayerEntry> entries;
  std::vector<core::EntityId> created;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "DuplicateLayers"; }

 private:
  std::vector<LayerSnapshot> undone_;
};

class DuplicateLayerCommand final : public DuplicateLayersCommand {
 public:
  explicit DuplicateLayerCommand(core::EntityId source) : DuplicateLayersCommand({source}) {}
  std::string_view id() const override { return "DuplicateLayer"; }
};

class PasteLayersCommand final : public Command {
 public:
  PasteLayersCommand(std::vector<LayerClipboardData> entries, std::optional<core::EntityId> anchor,
                     double paste_time, double source_time, bool forward_order)
      : entries(std::move(entries)),
        anchor(anchor),
        paste_time(paste_time),
        source_time(source_time),
        forward_order(forward_order) {}

  std::vector<LayerClipboardData> entries;
  std::vector<core::EntityId> created;
  std::optional<core::EntityId> anchor;
  double paste_time = 0.0;
  double source_time = 0.0;
  bool forward_order = false;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "PasteLayers"; }

 private:
  std::vector<LayerSnapshot> undone_;
};

// Shared by every command that creates layers: records the created layers
// for the editor's selection and takes them away again on undo.
void publish_created_layers(core::Composition& composition,
                            const std::vector<core::EntityId>& created);
void undo_created_layers(core::Composition& composition, const std::vector<core::EntityId>& created,
                         std::vector<LayerSnapshot>& undone);
// Redo of a creating command: the layers come back as they were.
void redo_created_layers(core::Composition& composition, const std::vector<core::EntityId>& created,
                         std::vector<LayerSnapshot>& undone);

}  // namespace quorble::command
