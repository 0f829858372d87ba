#include "command/actions/property.h"

#include "command/resolve.h"
#include "core/components/content/content.h"
#include "core/components/content/text.h"
#include "core/composition/composition.h"
#include "core/property/keyframe.h"

namespace quorble::command {

namespace {

std::optional<core::Keyframe> property_keyframe_at(const core::Composition& composition,
                                          core::EntityId layer, const std::string& name,
                                          double t) {
  const auto keyframes = composition.get_keyframes(layer, name);
  if (!keyframes) return std::nullopt;
  for (const core::Keyframe& k : *keyframes) {
    if (core::keyframe_times_match(k.time, t)) return k;
  }
  return std::nullopt;
}

bool is_text_path(const std::string& name) { return name == "Content.text" || name == "text"; }

void store_text_runs(core::Composition& composition, core::EntityId layer,
                     const core::TextStyleRuns& runs) {
  std::optional<core::Content> content = composition.get_content_raw(layer);
  if (!content) return;
  core::TextContent* text = content->get_if<core::TextContent>();
  if (text == nullptr) return;
  text->style_runs.set_base(runs);
  composition.set_content(layer, std::move(*content));
}

}  // namespace

CommandResult SetPropertyCommand::execute(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  double t = resolve::snap_to_frame(composition.current_time, composition.config.frame_rate);
  if (captured_time) {
    t = *captured_time;
  } else {
    captured_time = t;
    had_keyframes = composition.has_keyframes(entity_id, name);
    if (*had_keyframes) previous_keyframe = property_keyframe_at(composition, entity_id, name, t);
    previous_value = composition.get_property_unified(entity_id, name);
    if (is_text_path(name) || is_text_path(property_path)) {
      if (const auto content = composition.get_content_raw(entity_id)) {
        if (const core::TextContent* text = content->get_if<core::TextContent>()) {
          core::TextStyleRuns runs = text->style_runs.base();
          if (const std::string* new_text = std::get_if<std::string>(&value)) {
            runs.remap_for_text_edit(text->text.base(), *new_text);
          }
          new_text_runs = std::move(runs);
          old_text_runs = text->style_runs.base();
        }
      }
    }
  }

  composition.apply_property_value_by_address(address, value, t);
  if (previous_keyframe && *previous_keyframe) {
    if (std::optional<core::Keyframe> now = property_keyframe_at(composition, entity_id, name, t)) {
      now->ease_in = (*previous_keyframe)->ease_in;
      now->ease_out = (*previous_keyframe)->ease_out;
      now->interpolation = (*previous_keyframe)->interpolation;
      composition.apply_keyframe_address_internal(address, *now);
    }
  }
  if (new_text_runs) store_text_runs(composition, entity_id, *new_text_runs);
  composition.increment_property_version_for_address(address);
  return {};
}

CommandResult SetPropertyCommand::undo(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  if (had_keyframes.value_or(false)) {
    if (previous_keyframe && *previous_keyframe) {
      composition.apply_keyframe_address_internal(address, **previous_keyframe);
    } else {
      composition.remove_keyframe_address(address, captured_time.value_or(0.0));
    }
  } else if (previous_value) {
    composition.set_property_unified_by_name(entity_id, name, *previous_value);
  }
  if (old_text_runs) store_text_runs(composition, entity_id, *old_text_runs);
  composition.increment_property_version_for_address(address);
  return {};
}

bool SetPropertyCommand::is_noop() const {
  if (had_keyframes.value_or(false)) {
    const float* v = std::get_if<float>(&value);
    return v != nullptr && previous_keyframe && *previous_keyframe &&
           (*previous_keyframe)->value == *v;
  }
  // Variant equality compares the alternative first, then the values with
  // their own equality (floats as floats, so NaN never equals).
  return previous_value && *previous_value == value;
}

bool SetPropertyCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<SetPropertyCommand>(later);
  if (other == nullptr || other->entity_id != entity_id ||
      other->value.index() != value.index()) {
    return false;
  }
  const bool same_property = (!cached_address || !other->cached_address)
                                 ? other->property_path == property_path
                                 : *other->cached_address == *cached_address;
  if (!same_property) return false;
  // On an animated property each edit writes a keyframe at its own time;
  // folding an edit at another time into this one would make undo forget
  // the keyframe it wrote.
  if (had_keyframes.value_or(false) || other->had_keyframes.value_or(false)) {
    return captured_time == other->captured_time;
  }
  return true;
}

void SetPropertyCommand::merge_with(CommandPtr later) {
  auto* other = dynamic_cast<SetPropertyCommand*>(later.get());
  if (other == nullptr) return;
  value = other->value;
  if (other->new_text_runs) new_text_runs = other->new_text_runs;
}

}  // namespace quorble::command
