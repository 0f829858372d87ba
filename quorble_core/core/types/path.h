#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/hash.h"
#include "core/types/animatable.h"
#include "core/types/enums.h"
#include "core/types/hashable.h"
#include "core/types/hashable_content.h"
#include "core/types/vec.h"

// Bézier paths and named path stacks: the values of path properties (path
// and shape contents, compound masks).

namespace quorble::core {

// The kind numbers are fed to hashes that key render caches and are stored
// nowhere else; their order is fixed.
enum class PathSegmentKind : std::uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };

// One drawing command. Points are held in a fixed array; `point_count()` of
// them are meaningful, in the order: control point(s), then end point.
struct PathSegment {
  PathSegmentKind kind = PathSegmentKind::Close;
  std::array<Vec2, 3> points{};

  static constexpr PathSegment move_to(Vec2 p) noexcept { return {PathSegmentKind::MoveTo, {p, {}, {}}}; }
  static constexpr PathSegment line_to(Vec2 p) noexcept { return {PathSegmentKind::LineTo, {p, {}, {}}}; }
  static constexpr PathSegment quad_to(Vec2 c, Vec2 p) noexcept {
    return {PathSegmentKind::QuadTo, {c, p, {}}};
  }
  static constexpr PathSegment cubic_to(Vec2 c1, Vec2 c2, Vec2 p) noexcept {
    return {PathSegmentKind::CubicTo, {c1, c2, p}};
  }
  static constexpr PathSegment close() noexcept { return {PathSegmentKind::Close, {}}; }

  static constexpr std::size_t point_count(PathSegmentKind k) noexcept {
    switch (k) {
      case PathSegmentKind::MoveTo:
      case PathSegmentKind::LineTo: return 1;
      case PathSegmentKind::QuadTo: return 2;
      case PathSegmentKind::CubicTo: return 3;
      case PathSegmentKind::Close: return 0;
    }
    return 0;
  }
  constexpr std::size_t point_count() const noexcept { return point_count(kind); }
  std::span<const Vec2> used_points() const noexcept { return {points.data(), point_count()}; }
  // The end point; nothing for Close.
  constexpr std::optional<Vec2> end_point() const noexcept {
    const std::size_t n = point_count();
    if (n == 0) return std::nullopt;
    return points[n - 1];
  }

  // Same kind and IEEE-equal used points; storage behind them is ignored.
  friend bool operator==(const PathSegment& a, const PathSegment& b) noexcept;
};

// Shape contents build stars and polygons from a stored or scripted point
// count; beyond this many points a polygon is visually a circle, and the
// cap keeps a count such as 4294967295 from allocating billions of segments.
inline constexpr std::uint32_t kMaxRadialPoints = 4096;

struct Path {
  std::vector<PathSegment> segments;

  // Centred on (0, 0); a negative width or height acts as its magnitude.
  static Path rectangle(float width, float height);
  static Path ellipse(float width, float height);
  static Path rounded_rectangle(float width, float height, float corner_radius);
  // A regular polygon stretched to fill width x height, or (star) a star whose
  // outer tips lie on the ellipse of that size. At least 3 points and at most
  // kMaxRadialPoints.
  static Path radial_polygon(std::uint32_t point_count, bool star, float width, float height,
                             float inner_radius_ratio);

  // Anchor points; a closed outline whose last point returns to its start
  // counts that point once.
  std::size_t anchor_count() const noexcept;

  friend bool operator==(const Path&, const Path&) = default;
};

struct PathItem {
  std::string name;
  Path path;
  PathOperation operation = PathOperation::Add;
  bool enabled = true;

  friend bool operator==(const PathItem&, const PathItem&) = default;
};

struct PathStack {
  std::vector<PathItem> items;

  // One item "Path 1", Add, enabled.
  static PathStack from_path(Path path);

  // The segments of every enabled item, in stack order; operations are not
  // applied (this is the single outline used for geometry, bounds, hit tests).
  Path source_path() const;

  // Appends an empty item named "Path {n}" with the smallest unused n; returns
  // its index.
  std::size_t push_empty_item();

  // Names every item whose name is blank (Unicode White_Space only) with the
  // first free "Path {n}". True when a name was assigned.
  bool ensure_item_names();

  // Splits each item at every MoveTo after its first segment into one item per
  // connected piece, then names the new pieces. True when anything changed.
  bool normalize_connected_paths();

  friend bool operator==(const PathStack&, const PathStack&) = default;
};

// Field hash of effects (HashableFieldAny) and content hash of contents
// (HashableContentField). They differ only in the width of the kind number.
void hash_into(const Path& path, Hasher& hasher) noexcept;
void hash_content(const Path& path, Hasher& hasher) noexcept;
void hash_into(const PathStack& stack, Hasher& hasher) noexcept;
void hash_content(const PathStack& stack, Hasher& hasher) noexcept;
static_assert(HashableFieldAny<Path> && HashableContentField<Path>);
static_assert(HashableFieldAny<PathStack> && HashableContentField<PathStack>);

bool is_finite(const Path& path) noexcept;

namespace path_detail {
template <class T>
struct SwitchingAnimatable {
  // No segment-wise blending: a path switches at the eased midpoint. NaN
  // progress gives b.
  static T lerp(const T& a, const T& b, float t) { return t < 0.5f ? a : b; }
  static float get_channel(const T&, char) noexcept { return 0.0f; }
  static void set_channel(T&, char, float) noexcept {}
  static std::optional<float> to_f32_scalar(const T&) noexcept { return std::nullopt; }
  static std::optional<T> from_f32_scalar(float) { return std::nullopt; }
};
}  // namespace path_detail

// A Lua value has no reading as a path: the lenient reader's string form
// (the text wrapped in quotes as JSON) can never be a path object.
template <>
struct Animatable<Path> : path_detail::SwitchingAnimatable<Path> {
  static std::optional<Path> from_lua_value(lua_State*, int) { return std::nullopt; }
  static bool is_finite(const Path& p) noexcept { return quorble::core::is_finite(p); }
};

template <>
struct Animatable<PathStack> : path_detail::SwitchingAnimatable<PathStack> {
  static std::optional<PathStack> from_lua_value(lua_State*, int) { return std::nullopt; }
  static bool is_finite(const PathStack& s) noexcept {
    for (const PathItem& item : s.items)
      if (!quorble::core::is_finite(item.path)) return false;
    return true;
  }
};

static_assert(AnimatableValue<Path>);
static_assert(AnimatableValue<PathStack>);

}  // namespace quorble::core
