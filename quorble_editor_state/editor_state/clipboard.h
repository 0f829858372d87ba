#pragma once

// The editor's own clipboard, apart from the system clipboard: at most one
// copied thing at a time (layers, components, keyframe tracks, easings, an
// asset or text). Copies are deep, so the clipboard stays valid whatever
// happens to the copied layers afterwards; pasting reads it and leaves it
// unchanged.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command/clipboard_types.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"
#include "editor_state/presets.h"

namespace quorble::core {
class Composition;
class LayerComponent;
}  // namespace quorble::core

namespace quorble::editor_state {

// One copied keyframe easing: the ease-in and ease-out control points.
struct CopiedEasing {
  float ease_in_x = 0.0f;
  float ease_in_y = 0.0f;
  float ease_out_x = 0.0f;
  float ease_out_y = 0.0f;
  bool operator==(const CopiedEasing&) const = default;
};

namespace clipboard_content {
struct Layer {
  command::LayerClipboardData layer;
};
struct Layers {
  std::vector<command::LayerClipboardData> layers;
};
struct Components {
  std::vector<command::ComponentClipboardData> components;
};
struct Keyframes {
  std::vector<MotionPresetTrack> tracks;
};
struct PropertyKeyframe {
  std::string property;
  core::Keyframe keyframe;
};
struct Easings {
  std::vector<CopiedEasing> easings;
};
struct Text {
  std::string text;
};
struct TextList {
  std::vector<std::string> texts;
};
struct Asset {
  std::uint64_t asset_id = 0;
};
}  // namespace clipboard_content

using ClipboardContent =
    std::variant<clipboard_content::Layer, clipboard_content::Layers, clipboard_content::Components,
                 clipboard_content::Keyframes, clipboard_content::PropertyKeyframe, clipboard_content::Easings,
                 clipboard_content::Text, clipboard_content::TextList, clipboard_content::Asset>;

// One component to copy: the component, its position in the layer's stack
// and, when the caller knows it, its position in the layer's effect list.
struct ComponentCopyItem {
  const core::LayerComponent* component = nullptr;
  std::size_t stack_index = 0;
  std::optional<std::size_t> effect_index;
};

class Clipboard {
 public:
  // The earliest copied keyframe time (or the playhead when none is
  // finite); only while the content is keyframes.
  std::optional<double> keyframe_origin_time;
  // The earliest start of the copied layers.
  std::optional<double> layers_origin_time;
  // The layers the content was copied from, in copy order.
  std::vector<core::EntityId> source_entities;
  std::optional<ClipboardContent> content;

  // `Layer` for one entity, `Layers` for more, in the given order; an
  // empty list changes nothing.
  void copy_layers(const core::Composition& composition, const std::vector<core::EntityId>& entities);
  // False, nothing changed, for an empty list.
  bool copy_components(const core::Composition& composition, core::EntityId entity,
                       const std::vector<ComponentCopyItem>& items);
  // False when the layer has no stack or the index is past its end.
  bool copy_component_at(const core::Composition& composition, core::EntityId entity, std::size_t stack_index);
  // Every component of the effect kind (not direct masks); false when the
  // layer has no stack or no effect.
  bool copy_all_effect_components(const core::Composition& composition, core::EntityId entity);
  // Keyframe tracks, with their origin time.
  void copy_keyframes(std::vector<MotionPresetTrack> tracks, double origin_time,
                      std::vector<core::EntityId> sources);
  // Any other content (easings, an asset, text); the keyframe origin is
  // cleared, the layers' origin kept.
  void replace_content(ClipboardContent new_content, std::vector<core::EntityId> sources = {});
  // Empty again, as a new clipboard.
  void clear();

  // Deep copies of the copied layers (one for `Layer`); nothing for any
  // other content.
  std::optional<std::vector<command::LayerClipboardData>> layer_clipboard_entries() const;
  std::optional<ClipboardContent> get_cloned() const { return content; }

  static command::LayerClipboardData layer_data_from_entity(const core::Composition& composition,
                                                            core::EntityId entity);
};

// The expressions of the layer that belong to one component, by property
// address.
std::map<std::string, std::string> collect_component_expressions(const core::Composition& composition,
                                                                 core::EntityId entity,
                                                                 const core::LayerComponent& component,
                                                                 std::optional<std::size_t> effect_index);

// The position in the layer's effect list (effects and direct masks) of the
// component at `stack_index`; nothing when the layer has no stack, the
// index is past its end or the component there is neither.
std::optional<std::size_t> effect_list_index_for_stack_index(const core::Composition& composition,
                                                             core::EntityId entity, std::size_t stack_index);

}  // namespace quorble::editor_state
