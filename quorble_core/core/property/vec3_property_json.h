#pragma once

// The JSON form of the split 3-D vector property (the layer transform's
// position, rotation, scale and anchor point):
//   {"combined": <Property<Vec3> form>, "is_split": bool,
//    "split_x"/"split_y"/"split_z": <Property<f32> form or null>,
//    "spatial_tangents": [{"time": t, "incoming": [x, y, z], "outgoing": [x, y, z]}, ...]}
// The axis tracks are written when the property is split (null when absent)
// or when a track carries keyframes or an expression; "spatial_tangents"
// only when there are tangents.
//
// Reading also takes older and foreign shapes: an array [x, y, z] and an
// object {"x": .., "y": .., "z": ..} give a plain base value, and any other
// non-object value gives the default; none of these fail. Tangents that no
// combined keyframe claims (time within 1e-6 s) are dropped.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"
#include "core/property/vec3_property.h"

namespace quorble::core {

class JsonWriter;

// The property's JSON object.
JsonResult<Json> write_vec3_property(const Vec3Property& property);

// Inserts the property under `key` of `object`; nothing is inserted on error.
JsonResult<void> write_vec3_property_field(Json& object, std::string_view key,
                                           const Vec3Property& property);

// Pretty text: the key, then the object, members in the order above.
void write_vec3_property(JsonWriter& writer, const Vec3Property& property);
void write_vec3_property_field(JsonWriter& writer, std::string_view key, const Vec3Property& property);

// The text of the property's value tree written through the writer, made
// without the tree (members in byte order, f32 widened to f64).
JsonResult<void> write_vec3_property_tree_text(JsonWriter& writer, const Vec3Property& property);

JsonResult<Vec3Property> read_vec3_property(const Json& value);

}  // namespace quorble::core
