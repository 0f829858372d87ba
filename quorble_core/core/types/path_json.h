#pragma once

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"
#include "core/types/path.h"

// JSON form of paths and path stacks, as stored in project documents,
// presets, clipboard data and effect data. Segments are externally tagged:
// {"MoveTo": [x, y]}, {"QuadTo": [[cx, cy], [x, y]]}, "Close". Readers also
// take every record as a positional array, "mode" as an older spelling of
// an item's "operation", and integers for coordinates.

namespace quorble::core {

class JsonWriter;

// Document tree (keys in the tree's sorted order, f32 widened to f64,
// non-finite coordinates as null).
Json path_to_json(const Path& path);
Json path_stack_to_json(const PathStack& stack);

// Direct text: keys in declaration order (an item's name, path, operation,
// enabled), shortest round-trip f32 text.
void write_path_json(JsonWriter& out, const Path& path);
void write_path_stack_json(JsonWriter& out, const PathStack& stack);

// A point: an array of exactly two numbers (integers accepted).
JsonResult<Vec2> vec2_from_json(const Json& v);

// The first error ends the read; no partial value survives.
JsonResult<PathSegment> path_segment_from_json(const Json& v);
JsonResult<Path> path_from_json(const Json& v);
JsonResult<PathItem> path_item_from_json(const Json& v);
JsonResult<PathStack> path_stack_from_json(const Json& v);

}  // namespace quorble::core
