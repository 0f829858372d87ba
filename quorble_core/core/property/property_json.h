#pragma once

// The JSON form of an animated property, Property<T>, written into a value
// tree (project files, snapshots, revisions) or as pretty text (effect
// presets), and read back from a value tree.
//
// Form: a property with no keyframe and no expression is its bare base value
// (0.5, "Normal", {"r": ...}); otherwise an object with "base", "expression"
// (only when set; an empty text counts as set) and "keyframes" (only when not
// empty), each keyframe an object with "time", "value", "ease_in",
// "ease_out" and "interpolation" ("Linear", "Bezier" or "Step").
//
// The functions are defined once (property_json_impl.h) and instantiated per
// value type in the .cpp of its type family; callers only include this
// header. Instantiated for (pretty text marked *): f32*, u32*, bool*, text*,
// Vec2*, Vec3* (property_json_plain.cpp); BlendMode*, StrokeLineCap*,
// StrokeLineJoin*, MaskMode, GradientType, TextAlign, TextLayoutMode,
// TextVerticalAlign, TextGradientScope (property_json_enums.cpp); Color,
// ColorValue* (property_json_color.cpp); Path, PathStack, ShapeType
// (property_json_path.cpp); TextStyleRuns (property_json_text_style.cpp).
// value_json.h says how another type joins.

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

#include "core/base/json_read.h"
#include "core/property/keyframe.h"
#include "core/property/property.h"

namespace quorble::core {

class JsonWriter;

// ---- Writing into a value tree -------------------------------------------------

// The property as one JSON value, or the first error of the value type's
// writer.
template <class T>
JsonResult<Json> write_property(const Property<T>& property);

// Inserts the property under `key` of `object` (replacing a member of that
// name). On an error nothing is inserted.
template <class T>
JsonResult<void> write_property_field(Json& object, std::string_view key, const Property<T>& property);

// As write_property_field; an absent property is written as null.
template <class T>
JsonResult<void> write_optional_property_field(Json& object, std::string_view key,
                                               const std::optional<Property<T>>& property);

// ---- Writing the value tree's text ------------------------------------------------

// Appends exactly the text that writing write_property's tree through the
// writer gives (members in ascending byte order, f32 widened to f64,
// non-finite numbers as null) without building the tree: the project
// document and its content revision store component stacks in that form.
template <class T>
JsonResult<void> write_property_tree_text(JsonWriter& writer, const Property<T>& property);

// ---- Writing pretty text ----------------------------------------------------------

// Appends the property at the writer's position; keyframe members in the
// order time, value, ease_in, ease_out, interpolation.
template <class T>
void write_property(JsonWriter& writer, const Property<T>& property);

// Key, then the property, as a member of the object being written.
template <class T>
void write_property_field(JsonWriter& writer, std::string_view key, const Property<T>& property);

template <class T>
void write_optional_property_field(JsonWriter& writer, std::string_view key,
                                   const std::optional<Property<T>>& property);

// ---- Reading ----------------------------------------------------------------------

// Reads a property leniently, trying in order: the object form (an object
// holding "base", "expression" or "keyframes"), the value type's own JSON
// reader on the whole value, and the value type's conversion of the value
// turned into a Lua value. When all fail: "failed to deserialize Property
// from JSON: " and a debug rendering of the value (Null, Bool(true),
// Number(2.5), String("x"), Array [...], Object {"k": ...}).
//
// Keyframes come back sorted by time (a stored list out of order is sorted
// stably, since evaluation bisects); the segment cache is -1.
template <class T>
JsonResult<Property<T>> read_property(const Json& value);

// Reads the list held under "keyframes": an array of keyframes, each an
// object by key (ease_in (1, 1), ease_out (0, 0) and Linear when absent) or
// an array by position (time, value[, ease_in[, ease_out[, interpolation]]]).
// The list is returned in array order. The first bad keyframe ends the read
// with its error. A keyframe whose time is null (a NaN written by an older
// file) is left out with a logged warning.
template <class T>
JsonResult<std::vector<PropertyKeyframe<T>>> read_keyframe_list(const Json& value);

}  // namespace quorble::core
