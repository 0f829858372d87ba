#include "command/actions/asset.h"

#include <string>

#include "core/components/content/audio.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"

namespace quorble::command {

namespace {

// The media offset field of a content, if its kind has one.
core::Property<float>* offset_field(core::Content& content) {
  if (auto* video = content.get_if<core::VideoContent>()) return &video->start_offset;
  if (auto* audio = content.get_if<core::AudioContent>()) return &audio->start_offset;
  if (auto* precomp = content.get_if<core::PrecompositionContent>()) return &precomp->time_offset;
  return nullptr;
}

std::optional<std::string> asset_of(const core::Content& content) {
  if (const auto* image = content.get_if<core::ImageContent>()) return image->asset_id.base();
  if (const auto* video = content.get_if<core::VideoContent>()) return video->asset_id.base();
  if (const auto* audio = content.get_if<core::AudioContent>()) return audio->asset_id.base();
  return std::nullopt;
}

void write_offset(core::Composition& composition, core::EntityId layer, float offset) {
  core::ComponentStack* stack = composition.entity_manager.store.stack(layer);
  if (stack == nullptr) return;
  for (core::LayerComponent& component : *stack) {
    core::Content* content = component.content();
    if (content == nullptr) continue;
    if (core::Property<float>* field = offset_field(*content)) {
      field->set_base(offset);
      // Written in place, so the caches keyed by the content version must
      // learn of it here.
      composition.increment_local_version(layer, core::LocalVersionKind::Content);
    }
    return;
  }
}

}  // namespace

CommandResult SetMediaContentAssetCommand::execute(core::Composition& composition) {
  if (!previous_asset_id) {
    if (const auto content = composition.get_content_raw(entity_id)) {
      previous_asset_id = asset_of(*content);
    }
  }
  composition.set_property_unified_by_name(entity_id, "Content.asset_id",
                                           core::string_value(std::to_string(asset_id)));
  return {};
}

CommandResult SetMediaContentAssetCommand::undo(core::Composition& composition) {
  if (previous_asset_id) {
    composition.set_property_unified_by_name(entity_id, "Content.asset_id",
                                             core::string_value(*previous_asset_id));
  }
  return {};
}

CommandResult SetMediaStartOffsetCommand::execute(core::Composition& composition) {
  if (!previous_offset) {
    if (auto content = composition.get_content_raw(entity_id)) {
      if (const core::Property<float>* field = offset_field(*content)) {
        previous_offset = field->base();
      }
    }
  }
  if (already_applied) {
    already_applied = false;
    return {};
  }
  write_offset(composition, entity_id, offset);
  return {};
}

CommandResult SetMediaStartOffsetCommand::undo(core::Composition& composition) {
  if (previous_offset) write_offset(composition, entity_id, *previous_offset);
  return {};
}

bool SetMediaStartOffsetCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<SetMediaStartOffsetCommand>(later);
  return other != nullptr && other->entity_id == entity_id;
}

void SetMediaStartOffsetCommand::merge_with(CommandPtr later) {
  if (const auto* other = command_as<SetMediaStartOffsetCommand>(*later)) offset = other->offset;
}

CommandResult SetPathContentCommand::execute(core::Composition& composition) {
  CommandResult replaced = ReplaceContentCommand::execute(composition);
  composition.increment_local_version(entity_id, core::LocalVersionKind::Content);
  return replaced;
}

}  // namespace quorble::command
