#pragma once

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"
#include "core/types/text_style.h"

// JSON form of text style runs: the base and keyframe values of a text
// layer's `style_runs` property, and the compact text the text layer hashes
// to detect changed text properties (so those bytes are fixed).
//
// Runs: [{"start", "end", "style"}, ...]; a style holds all fourteen keys
// (null when unset), its "fill" and "stroke" paints all nine keys each.
// Readers also take every record as a positional array.

namespace quorble::core {

class JsonWriter;

// No text layer holds this many characters; a stored index above it is
// refused rather than trusted.
inline constexpr std::uint64_t kMaxTextStyleIndex = 4294967295u;

// Document tree (keys in the tree's sorted order, f32 widened to f64,
// non-finite numbers as null).
Json text_style_runs_to_json(const TextStyleRuns& runs);
Json text_style_override_to_json(const TextStyleOverride& style);
Json text_paint_override_to_json(const TextPaintOverride& paint);

// Direct text: keys in field order (a run's start, end, style), shortest
// round-trip f32 text.
void write_text_style_runs_json(JsonWriter& out, const TextStyleRuns& runs);
void write_text_style_override_json(JsonWriter& out, const TextStyleOverride& style);
void write_text_paint_override_json(JsonWriter& out, const TextPaintOverride& paint);

// Lists are kept as read (unsorted, overlapping or empty runs included);
// the first error ends the read and no partial list survives.
JsonResult<TextStyleRuns> text_style_runs_from_json(const Json& v);
JsonResult<TextStyleRun> text_style_run_from_json(const Json& v);
JsonResult<TextStyleOverride> text_style_override_from_json(const Json& v);
JsonResult<TextPaintOverride> text_paint_override_from_json(const Json& v);

}  // namespace quorble::core
