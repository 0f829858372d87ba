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

// The pattern every command here follows; `Access` reads the layer's
// current value and writes a new one.
template <class Access>
class SetLayerValueCommand : public Command {
 public:
  using Value = typename Access::Value;

  SetLayerValueCommand(core::EntityId entity_id, Value new_value)
      : entity_id(entity_id), new_value(std::move(new_value)) {}

  core::EntityId entity_id;
  Value new_value;
  // The value before the first execute; empty when the layer had none.
  std::optional<Value> old_value;

  CommandResult execute(core::Composition& composition) override {
    if (!before_) {
      before_ = record_layer_stack(composition, entity_id);
      old_value = Access::read(composition, entity_id);
    }
    Access::write(composition, entity_id, new_value);
    return {};
  }
  CommandResult undo(core::Composition& composition) override {
    if (before_) restore_layer_stack(composition, entity_id, *before_);
    return {};
  }
  std::string_view id() const override { return Access::kId; }
  bool can_merge_with(const Command& later) const override {
    const auto* other = command_as<SetLayerValueCommand>(later);
    return other != nullptr && other->entity_id == entity_id;
  }
  void merge_with(CommandPtr later) override {
    if (const auto* other = command_as<SetLayerValueCommand>(*later)) new_value = other->new_value;
  }
  bool is_noop() const override { return old_value && *old_value == new_value; }

 private:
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

using SetTransformCommand = SetLayerValueCommand<TransformAccess>;
using SetTransformEffectCommand = SetLayerValueCommand<TransformEffectAccess>;
using SetMaskEffectCommand = SetLayerValueCommand<MaskEffectAccess>;
using SetBlendEffectCommand = SetLayerValueCommand<BlendEffectAccess>;
using SetMotionBlurComponentCommand = SetLayerValueCommand<MotionBlurAccess>;

}  // namespace quorble::command
