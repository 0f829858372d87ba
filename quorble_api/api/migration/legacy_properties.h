#pragma once

// Rewrites older property layouts inside a layer's component JSON into the
// current ones before the components are read: a transform with separate
// X/Y/Z properties, and four effects whose fields changed shape. Works on
// JSON values only, recognises old layouts by their shape, never fails and
// leaves anything it does not recognise untouched.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quorble::api::migration {

using Json = nlohmann::json;

// Migrates one element of a layer's "components" list in place: the
// transform rule, then fractal noise, slant, glitch and bevel edge.
void migrate_layer_component(Json& component);
// Every element of a "components" value (a non-array is left alone).
void migrate_layer_components(Json& components);

// The JSON of a 3-D vector property from three scalar properties.
//
// Split (switch on, or whenever combining would lose something: a track
// with an expression, or tracks keyed at different times): the three tracks
// are kept whole, expressions included. Otherwise one combined track keyed
// at the union of the tracks' times, each track sampled there. A bare number
// counts as that track's base value.
Json make_vec3_prop(const Json* x, const Json* y, const Json* z, bool split);

// The keyframe in force at `time`: the object with the greatest numeric
// "time" not after it (the later one among equals); none when there is none.
const Json* keyframe_at_or_before(const Json& keyframes, double time);

// Folds legacy X and Y scalar members into the 2-D vector member.
void migrate_glitch_vec2_property(Json& object, std::string_view vec2_key, std::string_view x_key,
                                  std::string_view y_key);

// Keeps one coordinate (0 = X, 1 = Y) of a 2-D vector property.
void migrate_vec2_property_to_scalar(Json& value, std::size_t index);

}  // namespace quorble::api::migration
