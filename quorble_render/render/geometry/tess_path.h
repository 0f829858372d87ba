#pragma once

// The tessellators' own path: sub-paths of line, quadratic and cubic Bézier
// segments in 32-bit float coordinates. It is deliberately plain (commands
// and points, no per-point attributes) so that shape, path and text
// preparation can build it from any source, and so that it can be copied
// and cached cheaply.

#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace quorble::render::geometry {

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const Point2&, const Point2&) = default;
};

enum class PathVerb : std::uint8_t {
    MoveTo,   // one point: ends any open sub-path (left open) and begins a new one
    LineTo,   // one point
    QuadTo,   // control, end
    CubicTo,  // control 1, control 2, end
    Close,    // no point: adds the edge back to the sub-path's first point
};

// Number of points a verb consumes.
constexpr int verb_point_count(PathVerb verb) {
    switch (verb) {
        case PathVerb::MoveTo: return 1;
        case PathVerb::LineTo: return 1;
        case PathVerb::QuadTo: return 2;
        case PathVerb::CubicTo: return 3;
        case PathVerb::Close: return 0;
    }
    return 0;
}

class TessPath {
public:
    // Builder-style appends. A segment that arrives with no open sub-path
    // begins one at its first point (the end of a line, the first control
    // point of a curve); a close with no open sub-path does nothing.
    void move_to(Point2 p);
    void line_to(Point2 p);
    void quad_to(Point2 c, Point2 p);
    void cubic_to(Point2 c1, Point2 c2, Point2 p);
    void close();

    void clear();
    void reserve(std::size_t verbs, std::size_t points);

    bool empty() const { return verbs_.empty(); }
    const std::vector<PathVerb>& verbs() const { return verbs_; }
    const std::vector<Point2>& points() const { return points_; }

    // Whether any sub-path is closed.
    bool has_closed_subpath() const;

    friend bool operator==(const TessPath&, const TessPath&) = default;

private:
    void ensure_open(Point2 first);

    std::vector<PathVerb> verbs_;
    std::vector<Point2> points_;
    bool open_ = false;
};

enum class GeometryErrorKind : std::uint8_t {
    NonFiniteCoordinate,
    InvalidOption,
    TooComplex,
    TessellatorFailed,
};

struct GeometryError {
    GeometryErrorKind kind;
    std::string message;
};

template <typename T>
using GeometryResult = tl::expected<T, GeometryError>;

// Refuses a path holding NaN or infinite coordinates: the triangulator and
// the stroker would otherwise spread them into every vertex they touch.
GeometryResult<void> validate_path(const TessPath& path);

}  // namespace quorble::render::geometry
