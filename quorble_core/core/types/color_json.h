#pragma once

// The JSON form of Color, GradientStop and ColorValue, embedded unchanged by
// every reader and writer of colours: property base and keyframe values, text
// style records, type-erased keyframes, motion presets, and the compact text
// that text properties are hashed over (so the bytes are fixed).
//
// Color:        {"r", "g", "b", "a"}, or an array of exactly four numbers.
// GradientStop: {"id", "position", "color"}, every key optional, or
//               [id, position, color].
// ColorValue:   an object of the fourteen fields below (every key optional),
//               the same fields as an array, or a bare Color object (an
//               object with "r": the older storage of a solid colour, read
//               with legacy_solid_storage set).
// Writers always produce the current object form: all 20 stop slots,
// "gradient_points_explicit" and "legacy_solid_storage" only when true.

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"
#include "core/types/color.h"

namespace quorble::core {

class JsonWriter;

// ---- Reading (from a value tree) ------------------------------------------------

JsonResult<Color> read_color_json(const Json& v);
JsonResult<GradientStop> read_gradient_stop_json(const Json& v);
// An array of stops of any length.
JsonResult<std::vector<GradientStop>> read_gradient_stops_json(const Json& v);
JsonResult<ColorValue> read_color_value_json(const Json& v);

// ---- Writing -----------------------------------------------------------------------

// Value tree: keys sorted byte-wise, f32 held as the equal f64 (0.1 prints
// as 0.10000000149011612), non-finite numbers as null.
Json color_to_json(const Color& c);
Json color_value_to_json(const ColorValue& v);

// Compact or pretty text: keys in declaration order, f32 in shortest
// round-trip form (0.1 prints as 0.1).
void write_color_json(JsonWriter& w, const Color& c);
void write_color_value_json(JsonWriter& w, const ColorValue& v);
// The text of color_value_to_json's tree written through the writer (keys
// in byte order, f32 widened), without the tree.
void write_color_value_tree_text(JsonWriter& w, const ColorValue& v);

}  // namespace quorble::core
