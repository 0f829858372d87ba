#pragma once

// Setting one whole value of a layer: its transform (plain record or the
// layer transform component), its mask and blend settings, its motion
// blur. A drag's stream of such commands for one layer merges into one
// step. Undo puts back the layer's raw stack from before the first
// command, so a value the layer did not have before is removed again.

#include <optional>

#include "command/history.h"
#include "command/layer_state.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/motion_blur.h"
#include "core/composition/entity_manager.h"

namespace quorble::command {

// The pattern every command here follows. `Access` reads the layer's
// current value and writes a new one; `Derived` holds the new value and the
// snapshot under its own names (`kNew`, `kOld`).
template <class Derived, class Access>
class SetLayerValueCommand : public Command {
 public:
  explicit SetLayerValueCommand(core::EntityId entity_id) : entity_id(entity_id) {}

  core::EntityId entity_id;

  CommandResult execute(core::Composition& composition) override {
    if (!before_) {
      before_ = record_layer_stack(composition, entity_id);
      old_value() = Access::read(composition, entity_id);
      if constexpr (requires { self().had_effect; }) self().had_effect = old_value().has_value();
    }
    Access::write(composition, entity_id, new_value());
    return {};
  }
  CommandResult undo(core::Composition& composition) override {
    if (before_) restore_layer_stack(composition, entity_id, *before_);
    return {};
  }
  std::string_view id() const override { return Access::kId; }
  bool can_merge_with(const Command& later) const override {
    const auto* other = command_as<Derived>(later);
    return other != nullptr && other->entity_id == entity_id;
  }
  void merge_with(CommandPtr later) override {
    if (const auto* other = command_as<Derived>(*later)) new_value() = other->*Derived::kNew;
  }
  bool is_noop() const override {
    const auto& old = self().*Derived::kOld;
    return old && *old == self().*Derived::kNew;
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }
  auto& new_value() { return self().*Derived::kNew; }
  auto& old_value() { return self().*Derived::kOld; }

  std::optional<LayerStackRecord> before_;
};

struct TransformAccess {
  using Value = core::Transform;
  static constexpr std::string_view kId = "SetTransform";
  static std::optional<Value> read(const core::Composition& composition, core::EntityId layer);
  static void write(core::Composition& composition, core::EntityId layer, const Value& value);
};

struct TransformEffectAccess {
  using Value = core::TransformEffect;
  static constexpr std::string_view kId = "SetTransformEffect";
  static std::optional<Value> read(const core::Composition& composition, core::EntityId layer);
  static void write(core::Composition& composition, core::EntityId layer, const Value& value);
};

struct MaskEffectAccess {
  using Value = core::MaskEffect;
  static constexpr std::string_view kId = "SetMaskEffect";
  static std::optional<Value> read(const core::Composition& composition, core::EntityId layer);
  static void write(core::Composition& composition, core::EntityId layer, const Value& value);
};

struct BlendEffectAccess {
  using Value = core::BlendEffect;
  static constexpr std::string_view kId = "SetBlendEffect";
  static std::optional<Value> read(const core::Composition& composition, core::EntityId layer);
  static void write(core::Composition& composition, core::EntityId layer, const Value& value);
};

struct MotionBlurAccess {
  using Value = core::MotionBlurComponent;
  static constexpr std::string_view kId = "SetMotionBlurComponent";
  static std::optional<Value> read(const core::Composition& composition, core::EntityId layer);
  static void write(core::Composition& composition, core::EntityId layer, const Value& value);
};

class SetTransformCommand final : public SetLayerValueCommand<SetTransformCommand, TransformAccess> {
 public:
  SetTransformCommand(core::EntityId entity_id, core::Transform new_transform)
      : SetLayerValueCommand(entity_id), new_transform(new_transform) {}

  core::Transform new_transform;
  std::optional<core::Transform> old_transform;
  static constexpr auto kNew = &SetTransformCommand::new_transform;
  static constexpr auto kOld = &SetTransformCommand::old_transform;
};

class SetTransformEffectCommand final
    : public SetLayerValueCommand<SetTransformEffectCommand, TransformEffectAccess> {
 public:
  SetTransformEffectCommand(core::EntityId entity_id, core::TransformEffect new_effect)
      : SetLayerValueCommand(entity_id), new_effect(std::move(new_effect)) {}

  core::TransformEffect new_effect;
  std::optional<core::TransformEffect> old_effect;
  static constexpr auto kNew = &SetTransformEffectCommand::new_effect;
  static constexpr auto kOld = &SetTransformEffectCommand::old_effect;
};

class SetMaskEffectCommand final : public SetLayerValueCommand<SetMaskEffectCommand, MaskEffectAccess> {
 public:
  SetMaskEffectCommand(core::EntityId entity_id, core::MaskEffect new_effect)
      : SetLayerValueCommand(entity_id), new_effect(std::move(new_effect)) {}

  core::MaskEffect new_effect;
  std::optional<core::MaskEffect> old_effect;
  // Empty until the first execute, then whether the layer had a mask.
  std::optional<bool> had_effect;
  static constexpr auto kNew = &SetMaskEffectCommand::new_effect;
  static constexpr auto kOld = &SetMaskEffectCommand::old_effect;
};

class SetBlendEffectCommand final
    : public SetLayerValueCommand<SetBlendEffectCommand, BlendEffectAccess> {
 public:
  SetBlendEffectCommand(core::EntityId entity_id, core::BlendEffect new_effect)
      : SetLayerValueCommand(entity_id), new_effect(std::move(new_effect)) {}

  core::BlendEffect new_effect;
  std::optional<core::BlendEffect> old_effect;
  std::optional<bool> had_effect;
  static constexpr auto kNew = &SetBlendEffectCommand::new_effect;
  static constexpr auto kOld = &SetBlendEffectCommand::old_effect;
};

class SetMotionBlurComponentCommand final
    : public SetLayerValueCommand<SetMotionBlurComponentCommand, MotionBlurAccess> {
 public:
  SetMotionBlurComponentCommand(core::EntityId entity_id, core::MotionBlurComponent new_component)
      : SetLayerValueCommand(entity_id), new_component(std::move(new_component)) {}

  core::MotionBlurComponent new_component;
  std::optional<core::MotionBlurComponent> old_component;
  static constexpr auto kNew = &SetMotionBlurComponentCommand::new_component;
  static constexpr auto kOld = &SetMotionBlurComponentCommand::old_component;
};

}  // namespace quorble::command
