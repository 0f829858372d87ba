#include "command/actions/keyframe.h"

#include "command/resolve.h"
#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "core/property/keyframe.h"
#include "core/property/linked.h"

namespace quorble::command {

namespace {

std::optional<std::pair<std::size_t, core::Keyframe>> keyframe_at(
    const core::Composition& composition, core::EntityId layer, const std::string& name,
    double t) {
  const auto keyframes = composition.get_keyframes(layer, name);
  if (!keyframes) return std::nullopt;
  for (std::size_t i = 0; i < keyframes->size(); ++i) {
    if (core::keyframe_times_match((*keyframes)[i].time, t)) return std::pair(i, (*keyframes)[i]);
  }
  return std::nullopt;
}

bool is_compound(const core::PropertyValue& value) {
  return std::holds_alternative<core::Color>(value) ||
         std::holds_alternative<core::ColorValue>(value) ||
         std::holds_alternative<core::Vec2>(value) || std::holds_alternative<core::Vec3>(value);
}

std::string not_found_message(double t, const std::string& name) {
  return "Keyframe not found at time " + core::plain_text(t) + " for property " + name;
}

}  // namespace

std::optional<BaseSnapshot> keyframe_base_snapshot(const core::Composition& composition,
                                                   const core::PropertyAddress& address) {
  const core::PropertyAddress parent = address.channel_parent().value_or(address);
  if (auto value = composition.get_property_unified(address.entity, parent.stack_property_name());
      value && is_compound(*value)) {
    return BaseSnapshot{parent, std::move(*value)};
  }
  auto value = composition.get_property_unified(address.entity, address.stack_property_name());
  if (!value) return std::nullopt;
  return BaseSnapshot{address, std::move(*value)};
}

// ---- add ---------------------------------------------------------------------------------

CommandResult AddKeyframeCommand::execute(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  const double t = resolve::snap_to_frame(keyframe.time, composition.config.frame_rate);
  if (!previous_supplied && !previous) {
    auto found = keyframe_at(composition, entity_id, name, t);
    previous = found ? std::optional<core::Keyframe>(found->second) : std::nullopt;
  }
  core::Keyframe write = keyframe;
  write.time = t;
  const auto hold_rule = [&] {
    const auto type = composition.get_property_value_type(entity_id, name);
    if (type == core::PropertyValueType::String || type == core::PropertyValueType::Bool ||
        type == core::PropertyValueType::Enum) {
      write.interpolation = core::InterpolationType::Hold;
    }
  };
  if (previous && *previous) {
    write.ease_in = (*previous)->ease_in;
    write.ease_out = (*previous)->ease_out;
    write.interpolation = (*previous)->interpolation;
  } else if (previous) {
    if (!base_snapshot) base_snapshot = keyframe_base_snapshot(composition, address);
    hold_rule();
  } else {
    hold_rule();
  }
  keyframe = write;
  composition.apply_keyframe_address_internal(address, keyframe);
  return {};
}

CommandResult AddKeyframeCommand::undo(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  if (previous && *previous) {
    composition.apply_keyframe_address_internal(address, **previous);
    return {};
  }
  composition.remove_keyframe_address(address, keyframe.time);
  if (base_snapshot) {
    composition.set_property_unified_by_name(entity_id, base_snapshot->first.stack_property_name(),
                                             base_snapshot->second);
  }
  return {};
}

bool AddKeyframeCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<AddKeyframeCommand>(later);
  return other != nullptr && other->entity_id == entity_id &&
         other->property_path == property_path &&
         core::keyframe_times_match(other->keyframe.time, keyframe.time);
}

void AddKeyframeCommand::merge_with(CommandPtr later) {
  if (auto* other = dynamic_cast<AddKeyframeCommand*>(later.get())) keyframe = other->keyframe;
}

// ---- remove ------------------------------------------------------------------------------

CommandResult RemoveKeyframeCommand::execute(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  const auto keyframes = composition.get_keyframes(entity_id, name);
  if (!keyframes) return {};

  std::optional<std::size_t> target;
  const auto first_at = [&](double t) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < keyframes->size(); ++i) {
      if (core::keyframe_times_match((*keyframes)[i].time, t)) return i;
    }
    return std::nullopt;
  };
  if (removed) {
    target = first_at(removed->time);
  } else if (keyframe_index) {
    if (*keyframe_index < keyframes->size()) target = *keyframe_index;
  } else {
    target = first_at(resolve::snap_to_frame(time, composition.config.frame_rate));
  }
  if (!target) return {};
  const core::Keyframe chosen = (*keyframes)[*target];

  const std::vector<std::string> linked = core::linked_transform_properties(
      composition, entity_id, name, core::kScaleLinkWhenUnsplit, true);
  if (!before_) before_ = record_layer_stack(composition, entity_id);

  composition.remove_keyframe_address(address, chosen.time);
  removed = chosen;
  keyframe_index = *target;
  time = chosen.time;
  linked_removed.clear();
  for (const std::string& path : linked) {
    const core::PropertyAddress partner = composition.require_property_address(entity_id, path);
    if (auto found = keyframe_at(composition, entity_id, partner.stack_property_name(), time)) {
      composition.remove_keyframe_address(partner, time);
      linked_removed.emplace_back(path, found->second);
    }
  }
  return {};
}

CommandResult RemoveKeyframeCommand::undo(core::Composition& composition) {
  if (!removed || !before_) return {};
  restore_layer_stack(composition, entity_id, *before_);
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  composition.increment_property_version_for_address(address);
  return {};
}

// ---- easing ------------------------------------------------------------------------------

CommandResult UpdateKeyframeEasingCommand::edit(core::Composition& composition, bool undoing) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  time = resolve::snap_to_frame(time, composition.config.frame_rate);
  // The keyframe is found before anything is touched: a failed run changes
  // nothing, the linked partner track included.
  const auto found = keyframe_at(composition, entity_id, name, time);
  if (!found) return command_error(not_found_message(time, name) + (undoing ? " on undo" : ""));
  core::Keyframe k = found->second;
  if (undoing) {
    if (old_ease_in) k.ease_in = *old_ease_in;
    if (old_ease_out) k.ease_out = *old_ease_out;
    if (old_interpolation) k.interpolation = *old_interpolation;
  } else {
    if (!old_ease_in) old_ease_in = k.ease_in;
    if (!old_ease_out) old_ease_out = k.ease_out;
    if (!old_interpolation) old_interpolation = k.interpolation;
    if (ease_in) k.ease_in = *ease_in;
    if (ease_out) k.ease_out = *ease_out;
    if (!keep_interpolation) {
      k.interpolation = interpolation.value_or(core::InterpolationType::Bezier);
    }
    partner_path = core::linked_transform_property(composition, entity_id, name,
                                                   core::kScaleLinkWhenUnsplit, true);
  }
  composition.apply_keyframe_address_internal(address, k);
  // A linked partner shares the edited keyframes; its readers learn of it.
  if (partner_path && !core::grouped_transform_parent_property(composition, entity_id, name)) {
    composition.increment_property_version_for_address(
        composition.require_property_address(entity_id, *partner_path));
  }
  return {};
}

CommandResult UpdateKeyframeEasingCommand::execute(core::Composition& composition) {
  return edit(composition, false);
}

CommandResult UpdateKeyframeEasingCommand::undo(core::Composition& composition) {
  return edit(composition, true);
}

bool UpdateKeyframeEasingCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<UpdateKeyframeEasingCommand>(later);
  return other != nullptr && other->entity_id == entity_id &&
         other->property_path == property_path && core::keyframe_times_match(other->time, time);
}

void UpdateKeyframeEasingCommand::merge_with(CommandPtr later) {
  auto* other = dynamic_cast<UpdateKeyframeEasingCommand*>(later.get());
  if (other == nullptr) return;
  if (other->ease_in) ease_in = other->ease_in;
  if (other->ease_out) ease_out = other->ease_out;
  if (other->interpolation) {
    interpolation = other->interpolation;
    keep_interpolation = false;
  } else if (other->keep_interpolation && !interpolation) {
    keep_interpolation = true;
  }
}

// ---- colour-value toggle -------------------------------------------------------------------

CommandResult ToggleColorValueKeyframeCommand::execute(core::Composition& composition) {
  time = resolve::snap_to_frame(time, composition.config.frame_rate);
  if (!after) {
    composition.access_color_value_property_by_name(
        entity_id, property_path, [&](core::Property<core::ColorValue>& property) {
          before = property;
          bool present = false;
          for (const auto& k : property.keyframes()) {
            if (core::keyframe_times_match(k.time, time)) present = true;
          }
          if (present) {
            // The last keyframe's colour stays as the base colour.
            property.remove_keyframe(time);
          } else {
            property.add_keyframe_internal(value, core::InterpolationType::Linear, time,
                                           core::kDefaultEaseIn, core::kDefaultEaseOut);
          }
          after = property;
        });
  } else {
    composition.access_color_value_property_by_name(
        entity_id, property_path,
        [&](core::Property<core::ColorValue>& property) { property = *after; });
  }
  composition.increment_property_version_for_change(entity_id, property_path);
  return {};
}

CommandResult ToggleColorValueKeyframeCommand::undo(core::Composition& composition) {
  if (!before) return {};
  composition.access_color_value_property_by_name(
      entity_id, property_path,
      [&](core::Property<core::ColorValue>& property) { property = *before; });
  composition.increment_property_version_for_change(entity_id, property_path);
  return {};
}

}  // namespace quorble::command
