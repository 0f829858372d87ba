#pragma once

// The layer transform: anchor point, position, scale, rotation and opacity of
// a layer, held as one effect kind. The same structure is the "transform"
// entry of an effect stack and the layer's own "LayerTransform" component, so
// everything that animates, evaluates, draws or edits a layer's placement
// works on it.
//
// Its by-name operations follow the other kinds (component_ops.h) with three
// differences: the prefixes are "TransformEffect.", "LayerTransform." and
// "Transform." (older scripts and expressions use all three); a bare vector
// name means channel x, or z for rotation, the in-plane angle; and each
// vector answers to "<vector>.is_split", its storage form as a flag.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/base/function_ref.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/components/effect/effect_kind.h"
#include "core/property/property.h"
#include "core/property/vec3_property.h"

namespace quorble::core {

class JsonWriter;

struct TransformEffect {
  static constexpr std::string_view kTypeName = "TransformEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  // 1.0 is fully opaque; not clamped (a value above 1 is kept as given).
  Property<float> opacity{1.0f};
  // Whether scale is edited with its axes locked; never enters the matrix.
  Property<bool> lock_scale{true};
  // Composition pixels.
  Vec3Property position{};
  // Degrees about X, Y and Z; Z is the in-plane rotation.
  Vec3Property rotation{};
  Vec3Property scale{Vec3{1.0f, 1.0f, 1.0f}};
  // The layer-local point that position places; only x and y enter the
  // matrix.
  Vec3Property anchor_point{};

  // Declaration order is the JSON order, the array form's order and the
  // order by-name lookups try.
  static constexpr auto fields() {
    using K = TransformEffect;
    // Rows: the rotation's x and y exist only on 3-D layers; lock_scale is
    // edited through the scale row's lock.
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Opacity:", 0.0f, 1.0f).bounded(0.0, 1.0)}),
        field("lock_scale", &K::lock_scale, {.default_value = 1.0f}),
        field("position", &K::position, {.row = prop_row::vec3("Position", 1.0f)}),
        field("rotation", &K::rotation, {.row = prop_row::vec3("Rotation", 1.0f, true)}),
        field("scale", &K::scale,
              {.row = prop_row::vec3("Scale", 0.01f).locked_by("lock_scale")}),
        field("anchor_point", &K::anchor_point, {.row = prop_row::vec3("Anchor Point", 1.0f)}));
  }

  // Field by field in declaration order; floats compare by value.
  friend bool operator==(const TransformEffect&, const TransformEffect&) = default;
};

// The by-name operations (base values, typed views, keyframes, metadata,
// evaluation, hashing). Evaluation names are prefix + "." + field, or the
// bare field name without a prefix. Numbers that are not finite are refused.
QUORBLE_DECLARE_COMPONENT_OPS(TransformEffect);

// The whole vector a name reaches: the bare vector name or one prefix and
// it, never a name with a channel suffix. True when `fn` ran (once).
bool view_property_vec3(const TransformEffect& t, std::string_view name,
                        FunctionRef<void(const Vec3Property&)> fn);
bool access_property_vec3(TransformEffect& t, std::string_view name,
                          FunctionRef<void(Vec3Property&)> fn);

// ---- legacy two-dimensional transform ------------------------------------------

// Builds a transform from the values of the older record: per vector a split
// flag and its (x, y, z); a split vector gets its three axis tracks with
// those bases.
struct LegacyTransformValues {
  bool split_position = false;
  bool split_rotation = false;
  bool split_scale = false;
  bool lock_scale = true;
  bool split_anchor_point = false;
  Vec3 position{};
  Vec3 rotation{};
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Vec3 anchor_point{};
  float opacity = 1.0f;
};
TransformEffect migrate_from_legacy(const LegacyTransformValues& values);

// The layer store's 2-D record (position, a rotation in radians, scale,
// opacity) as a transform: rotation becomes the z angle in degrees.
TransformEffect transform_from_legacy_record(float position_x, float position_y,
                                             float rotation_radians, float scale_x,
                                             float scale_y, float opacity);

// ---- JSON form -------------------------------------------------------------------

// An object with the eight keys in declaration order; "display_name" only
// when not empty.
JsonResult<Json> write_transform_effect_json(const TransformEffect& t);
void write_transform_effect_json(JsonWriter& writer, const TransformEffect& t);
// The text of write_transform_effect_json's tree through the writer (keys
// in byte order), made without the tree.
JsonResult<void> write_transform_effect_tree_text(JsonWriter& writer, const TransformEffect& t);

// An object by key (unknown keys skipped, absent ones at their defaults) or
// an array of at most eight fields in order; anything else is "invalid type:
// ..., expected struct TransformEffect".
JsonResult<TransformEffect> read_transform_effect_json(const Json& value);

// The transform is also one of the effect kinds; declared beside the record
// so that Effect::get_if<TransformEffect>() means the same in every file.
template <>
inline constexpr EffectKind kEffectKindOf<TransformEffect> = EffectKind::Transform;

}  // namespace quorble::core
