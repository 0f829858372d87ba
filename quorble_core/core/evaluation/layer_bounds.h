#pragma once

// A layer's bounding box at a time, in its own coordinates (origin at the
// anchor point, before its transform) and in composition coordinates. The
// hit test, render preparation, expressions, the viewport and the particle
// and echo effects all ask for the same boxes, so both are memoised in the
// evaluator's AabbCache under (layer, time bits, frame size, world flag).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "core/types/vec.h"

namespace quorble::core {

class ProjectAssetManager;
class CompositionContext;
struct PathSegment;

struct PathBounds {
  Vec2 min;
  Vec2 max;
};

// The control-point box of the segments (MoveTo and LineTo their point,
// QuadTo and CubicTo their control points too, Close nothing); NaN
// coordinates are passed over. None when no point counted or a bound is
// not finite.
std::optional<PathBounds> compute_path_aabb(std::span<const PathSegment> segments) noexcept;

// The pixel size of an image asset, or of a video asset's video stream,
// named by its decimal asset id text ("+12" reads as 12). None for a text
// that is not such a number, an unknown id or any other asset kind.
std::optional<std::pair<std::uint32_t, std::uint32_t>> asset_dimensions(
    const ProjectAssetManager& assets, std::string_view asset_id);

// Local bounds (min x, min y, max x, max y) of the layer's first content at
// `time`, stroke included; all zeros without a stack or content. Uses the
// context's frame size for solids and adjustment layers. Consults no cache.
Box compute_layer_local_aabb_at(const CompositionContext& ctx, EntityId layer, double time);

// compute_layer_local_aabb_at through the AabbCache: a stored box for
// (layer, time, the context's frame size) is returned as it is, a computed
// one is stored first.
Box layer_local_aabb_at(const CompositionContext& ctx, EntityId layer, double time);

// World bounds: the four corners of the (cached) local box carried through
// the layer's global matrix (z = 0, no division by w), folded into a box
// with NaN coordinates passed over; all zeros when no corner lands on a
// number. Memoised under the world key of the AabbCache.
Box evaluate_layer_aabb_at(const CompositionContext& ctx, EntityId layer, double time);

}  // namespace quorble::core
