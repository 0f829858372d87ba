#pragma once

// Layer-level operations on single components of the stored layers: the
// content, the layer transform, effects and motion blur, with the metadata
// fields that mirror them (blend mode, mask layer and mode, motion blur).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/composition/store.h"

namespace quorble::core {

class Content;
class Effect;
struct TransformEffect;
struct MotionBlurComponent;

// The two-dimensional snapshot of a layer's transform. The rotation is in
// radians while the "rotation" property and its keyframes are in degrees:
// the field names its unit so a caller cannot pass the wrong one unnoticed.
struct Transform {
  float position_x = 0.0f;
  float position_y = 0.0f;
  float rotation_radians = 0.0f;  // about z
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float opacity = 1.0f;
  std::optional<EntityId> parent;
  bool operator==(const Transform&) const = default;
};

// The metadata a layer without a record of its own starts from: name
// "Layer", 5 s long, 8 motion blur samples, everything else at the record's
// defaults. A created layer's record carries the layer's own name instead.
LayerMetadata new_layer_metadata();

class EntityManager {
 public:
  Store store;

  // The first content entry of the layer's stack.
  const Content* get_content(EntityId layer) const;

  // A new entity named `name` (fresh persistent id) with the new-layer
  // metadata under the same name and a stack of default shape content, layer
  // transform and blend effect, put on top of `layer_order`. The null id
  // when the name is not valid UTF-8, no persistent id could be made or the
  // slot table is full; nothing changes then.
  EntityId create_entity(std::string name, std::vector<EntityId>& layer_order);

  // Replaces the first entry of the effect's kind (a direct mask: the first
  // direct mask entry) or inserts it before the first motion blur entry.
  // Mask and blend effects are mirrored into the metadata. False when the
  // layer has no stack.
  bool upsert_effect(EntityId layer, Effect effect);
  void set_motion_blur(EntityId layer, MotionBlurComponent motion_blur);
  bool remove_motion_blur(EntityId layer);
  void sync_layer_props(EntityId layer, const Effect& effect, bool removing);
  // Writes the values that differ by more than 1e-6 and names them
  // ("position_x", "position_y", "rotation_z", "scale_x", "scale_y",
  // "opacity"). A snapshot with a value that is not finite changes nothing.
  std::pair<bool, std::vector<std::string>> update_transform(EntityId layer,
                                                             const Transform& transform);
  // The first live entity, in slot order, named exactly `name`.
  std::optional<EntityId> find_entity_by_name(std::string_view name) const;
  const TransformEffect* get_transform_effect(EntityId layer) const;
  void set_transform_effect(EntityId layer, TransformEffect transform);
  // Removes every entry of the effect's kind (direct mask: every direct mask
  // entry) and clears what the metadata mirrored of it.
  bool remove_effect_variant(EntityId layer, const Effect& kind);
};

}  // namespace quorble::core
