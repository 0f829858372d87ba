#pragma once

// Edits of one layer's component stack: add an effect, remove one by its
// position in the layer's processing-effect list (direct masks and effects
// in stack order), add a component of any kind, remove every component of
// one kind, and replace the whole effect list. Each
// undo puts back the raw stack recorded before the edit.

#include <cstdint>
#include <optional>
#include <vector>

#include "command/history.h"
#include "command/layer_state.h"
#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"

namespace quorble::command {

// The error for an effect kind the editor no longer adds to a stack, or
// none when it may be added.
std::optional<CommandError> refused_effect(const core::Effect& effect);

class AddEffectCommand final : public Command {
 public:
  AddEffectCommand(core::EntityId entity_id, core::Effect effect)
      : effect(std::move(effect)), entity_id(entity_id) {}

  core::Effect effect;
  core::EntityId entity_id;
  std::uint64_t applied_count = 0;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "AddEffect"; }

 private:
  std::optional<LayerStackRecord> before_;
};

class RemoveEffectCommand final : public Command {
 public:
  RemoveEffectCommand(core::EntityId entity_id, std::uint64_t index)
      : entity_id(entity_id), index(index) {}

  std::optional<core::Effect> removed_effect;
  core::EntityId entity_id;
  std::uint64_t index = 0;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "RemoveEffect"; }

 private:
  std::optional<LayerStackRecord> before_;
};

class AddComponentCommand final : public Command {
 public:
  AddComponentCommand(core::EntityId entity_id, core::LayerComponent component)
      : component(std::move(component)), entity_id(entity_id) {}

  core::LayerComponent component;
  // The content, layer transform or motion blur the add replaced.
  std::optional<core::LayerComponent> previous_component;
  core::EntityId entity_id;
  bool executed = false;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "AddComponent"; }

 private:
  std::optional<LayerStackRecord> before_;
};

class RemoveComponentCommand final : public Command {
 public:
  RemoveComponentCommand(core::EntityId entity_id, std::uint8_t component_kind)
      : entity_id(entity_id), component_kind(component_kind) {}

  std::vector<core::LayerComponent> removed_components;
  core::EntityId entity_id;
  std::uint8_t component_kind = 0;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "RemoveComponent"; }

 private:
  std::optional<LayerStackRecord> before_;
};

class SetEffectsCommand final : public Command {
 public:
  SetEffectsCommand(core::EntityId entity_id, std::vector<core::Effect> new_effects)
      : new_effects(std::move(new_effects)), entity_id(entity_id) {}

  std::vector<core::Effect> new_effects;
  // The processing-effect list before the first execute.
  std::optional<std::vector<core::Effect>> old_effects;
  core::EntityId entity_id;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetEffects"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool is_noop() const override;

 private:
  std::optional<LayerStackRecord> before_;
};

}  // namespace quorble::command
