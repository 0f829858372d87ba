#include "command/actions/effect.h"

#include "core/composition/composition.h"

namespace quorble::command {

namespace {

std::optional<std::vector<core::Effect>> processing_effects(const core::Composition& composition,
                                                            core::EntityId layer) {
  return composition.resolved_processing_effects_at(layer, composition.current_time);
}

void undo_to(core::Composition& composition, core::EntityId layer,
             std::optional<LayerStackRecord>& before) {
  if (before) restore_layer_stack(composition, layer, *before);
}

}  // namespace

std::optional<CommandError> refused_effect(const core::Effect& effect) {
  using K = core::EffectKind;
  std::string_view message;
  switch (effect.kind()) {
    case K::Blend:
    case K::Mask:
      message = "Use the layer Mask or Blend settings instead of adding an effect";
      break;
    case K::Rect:
    case K::Circle:
      message =
          "Legacy shape effects are only supported in existing projects; create Shape Content "
          "instead";
      break;
    case K::TextSelector:
    case K::AngleControl:
      message = "This effect is kept only for existing projects and cannot be added to a new stack";
      break;
    case K::Particle:
      message = "Create Particle Content instead of adding an effect";
      break;
    default:
      return std::nullopt;
  }
  std::string text(effect.static_data().id);
  text += ": ";
  text += message;
  return CommandError{std::move(text), nullptr};
}

// ---- add effect ----------------------------------------------------------------------------

CommandResult AddEffectCommand::execute(core::Composition& composition) {
  applied_count = 0;
  if (auto refusal = refused_effect(effect)) return tl::unexpected(std::move(*refusal));
  before_ = record_layer_stack(composition, entity_id);
  composition.add_effect(entity_id, effect);
  applied_count = 1;
  return {};
}

CommandResult AddEffectCommand::undo(core::Composition& composition) {
  undo_to(composition, entity_id, before_);
  return {};
}

// ---- remove effect -------------------------------------------------------------------------

CommandResult RemoveEffectCommand::execute(core::Composition& composition) {
  const auto effects = processing_effects(composition, entity_id);
  if (!effects || index >= effects->size()) return {};
  before_ = record_layer_stack(composition, entity_id);
  removed_effect = (*effects)[index];
  composition.remove_effect(entity_id, index);
  return {};
}

CommandResult RemoveEffectCommand::undo(core::Composition& composition) {
  if (removed_effect) undo_to(composition, entity_id, before_);
  return {};
}

// ---- add component -------------------------------------------------------------------------

CommandResult AddComponentCommand::execute(core::Composition& composition) {
  if (const core::Effect* effect = component.effect()) {
    if (auto refusal = refused_effect(*effect)) return tl::unexpected(std::move(*refusal));
  }
  before_ = record_layer_stack(composition, entity_id);
  const core::LayerComponentKind kind = component.kind();
  if (kind != core::LayerComponentKind::DirectMask && kind != core::LayerComponentKind::Effect &&
      before_) {
    if (auto same = first_component_of_kind(*before_, kind)) {
      previous_component = std::move(same);
    } else if (kind == core::LayerComponentKind::MotionBlur) {
      previous_component.reset();
    }
  }
  composition.add_component(entity_id, component);
  executed = true;
  return {};
}

CommandResult AddComponentCommand::undo(core::Composition& composition) {
  if (executed) undo_to(composition, entity_id, before_);
  return {};
}

// ---- remove component ----------------------------------------------------------------------

CommandResult RemoveComponentCommand::execute(core::Composition& composition) {
  before_ = record_layer_stack(composition, entity_id);
  if (before_ && before_->stack) {
    removed_components.clear();
    for (const core::LayerComponent& c : *before_->stack) {
      if (static_cast<std::uint8_t>(c.kind()) == component_kind) removed_components.push_back(c);
    }
  }
  composition.remove_component(entity_id, component_kind);
  return {};
}

CommandResult RemoveComponentCommand::undo(core::Composition& composition) {
  undo_to(composition, entity_id, before_);
  return {};
}

// ---- set effects ---------------------------------------------------------------------------

CommandResult SetEffectsCommand::execute(core::Composition& composition) {
  if (!old_effects) {
    auto effects = processing_effects(composition, entity_id);
    if (effects && !effects->empty()) old_effects = std::move(*effects);
  }
  before_ = record_layer_stack(composition, entity_id);
  composition.set_effects(entity_id, new_effects);
  return {};
}

CommandResult SetEffectsCommand::undo(core::Composition& composition) {
  undo_to(composition, entity_id, before_);
  return {};
}

bool SetEffectsCommand::is_noop() const {
  return old_effects && *old_effects == new_effects;
}

bool SetEffectsCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<SetEffectsCommand>(later);
  return other != nullptr && other->entity_id == entity_id;
}

void SetEffectsCommand::merge_with(CommandPtr later) {
  if (auto* other = dynamic_cast<SetEffectsCommand*>(later.get())) {
    new_effects = other->new_effects;
  }
}

}  // namespace quorble::command
