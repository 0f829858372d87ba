#pragma once

// Pure operations on one Bézier path that the path tools combine:
// splitting a segment, deleting and moving anchors, closing, turning an
// anchor between corner and smooth, and the nearest-point searches that
// decide what the pointer hits. Positions and distances are layer-local.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/types/path.h"
#include "core/types/vec.h"

namespace quorble::ui::path_editor {

using core::Path;
using core::Vec2;

// Hit radii in layer-local units.
inline constexpr float kAnchorHitRadius = 25.0f;
inline constexpr float kHandleHitRadius = 20.0f;
inline constexpr float kCurveHitRadius = 30.0f;

struct PointHit {
  std::size_t segment = 0;
  // 0 anchor, 1 first control point, 2 a cubic's second control point.
  std::uint8_t kind = 0;
  Vec2 position;
  float distance = 0.0f;
};

struct CurveHit {
  std::size_t segment = 0;
  float t = 0.0f;
};

float path_distance(Vec2 a, Vec2 b);
float path_distance_sq(Vec2 a, Vec2 b);

// The anchor of the segment (its end point); none for Close.
std::optional<Vec2> segment_anchor(const core::PathSegment& segment);

// The anchor of the nearest non-Close segment before min(i, size); none for
// i = 0 or when there is none.
std::optional<Vec2> get_last_point_before(const Path& path, std::size_t i);

// Splits a LineTo or CubicTo at t (clamped to 0.05 .. 0.95) into two
// segments of the same shape; false for any other segment.
bool add_vertex_at(Path& path, std::size_t i, float t);

// Removes the anchor of segment i; a path left with two anchors or fewer
// reopens.
bool delete_anchor(Path& path, std::size_t i);

// Closes an open path back to the anchor of segment i with a curve that
// keeps the end handles smooth.
void close_open_path(Path& path, std::size_t i);

// Moves the anchor of segment i and both its handles; moving a subpath's
// start also moves the end of its closing curve.
void translate_anchor(Path& path, std::size_t i, Vec2 delta);

// Corner anchors get handles along the line between their neighbours, one
// third of each neighbour's distance long; anchors with handles become
// corners.
bool toggle_anchor_handles(Path& path, std::size_t i);

// The nearest anchor (within 25), quadratic control point (within 20), or
// handle of the selected anchor (within 20); the earlier candidate wins
// ties.
std::optional<PointHit> find_nearest_point(const Path& path, Vec2 q,
                                           std::optional<std::array<std::size_t, 2>> selected);

// (t, distance) of the point of the cubic nearest q.
std::array<float, 2> closest_point_on_cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 q);

// The nearest point on a line or cubic segment within 30.
std::optional<CurveHit> find_nearest_curve_point(const Path& path, Vec2 q);

Vec2 cubic_point(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t);
Vec2 quad_point(Vec2 p0, Vec2 p1, Vec2 p2, float t);

}  // namespace quorble::ui::path_editor
