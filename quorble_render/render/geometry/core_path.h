#pragma once

// Conversion of the model's path segments into the tessellators' path.

#include <span>

#include "core/types/path.h"
#include "render/geometry/tess_path.h"

namespace quorble::render::geometry {

// Appends the segments: a move-to ends the open sub-path (left open) and
// begins a new one; a segment arriving with no open sub-path begins one at
// its first point; a close with none open does nothing.
void append_segments(TessPath& out, std::span<const core::PathSegment> segments);

TessPath to_tess_path(const core::Path& path);

}  // namespace quorble::render::geometry
