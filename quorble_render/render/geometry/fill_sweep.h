#pragma once

// Our own fill triangulator for paths whose edges do not cross: one sweep
// over the vertices in (y, x) order keeps the edges cut by the sweep line,
// splits the filled area into y-monotone pieces as it goes (at split and
// merge vertices) and triangulates every piece with the monotone stack
// walk while the sweep passes. Several contours, holes, contours touching
// at a vertex, vertices lying on another edge and collinear overlapping
// edges are handled; both fill rules decide per region between edges.
//
// Crossing edges are not resolved here, only found: the sweep checks every
// pair of edges that become neighbours on the sweep line, which finds the
// first crossing before the sweep reaches it (edges that cross must be
// neighbours just above their crossing). The caller sends such paths to a
// tessellator that splits edges at their crossings.

#include <cstdint>
#include <vector>

#include "render/geometry/flatten.h"

namespace quorble::render::geometry {

enum class FillRule : std::uint8_t;
struct FillMesh;

// The sweep line is a sorted array: cheap for the few dozen edges a shape or
// a line of text keeps on it, but each vertex moves the edges right of it.
// A path that keeps thousands of edges on the line for thousands of
// vertices (a comb, a long waveform) is refused past this many edge moves
// (a few hundred milliseconds) rather than left to run unbounded.
inline constexpr std::uint64_t kMaxSweepLineWork = std::uint64_t{1} << 26;

enum class SweepOutcome : std::uint8_t {
    Done,
    // Two edges cross, or rounding of nearly touching edges made the sweep
    // inconsistent: a crossing-resolving tessellator has to take the path.
    Crossing,
    // Past kMaxSweepLineWork.
    TooComplex,
};

class SweepTriangulator {
public:
    // Triangulates `flat` (every sub-path of 3 or more points, closed) into
    // `out` (cleared first). Coordinates must be finite. Unless the outcome
    // is Done, `out` is left empty.
    SweepOutcome triangulate(const FlatPath& flat, FillRule rule, FillMesh& out);

    // One y-monotone piece being triangulated: the vertices not yet cut off,
    // a reflex chain on one side above the newest vertex.
    struct ChainVertex {
        Point2 p;
        std::uint32_t event;
        std::uint8_t side;  // 0 top, 1 left chain, 2 right chain
    };
    struct Chain {
        std::vector<ChainVertex> stack;
    };
    // A filled region between two boundary edges of the sweep line. After
    // a merge vertex it is two pieces (`chain` left of the merge vertex,
    // `pending` right of it) until the next vertex of the region joins them.
    struct Region {
        std::int32_t chain = -1;
        std::int32_t pending = -1;
    };

private:
    std::int32_t new_chain(Point2 p, std::uint32_t event, std::uint8_t side);
    void chain_add(std::int32_t c, Point2 p, std::uint32_t event, std::uint8_t side);
    void chain_end(std::int32_t c, Point2 p, std::uint32_t event);
    void emit(const ChainVertex& b, const ChainVertex& a, Point2 p, std::uint32_t event);
    std::uint32_t output_index(std::uint32_t event, Point2 p);
    std::int32_t new_region(std::int32_t chain);
    void region_add_left(std::int32_t r, Point2 p, std::uint32_t event);
    void region_add_right(std::int32_t r, Point2 p, std::uint32_t event);
    void region_end(std::int32_t r, Point2 p, std::uint32_t event);
    std::int32_t region_split(std::int32_t r, Point2 p, std::uint32_t event);

    struct Event {
        std::uint64_t key;  // (y, x) as one integer in sweep order
        std::uint32_t point;
    };
    struct Edge {
        Point2 upper, lower;
        std::uint32_t upper_event;
        int dir;      // +1 when the contour runs from upper to lower
        int winding;  // winding number of the region right of the edge
        bool boundary;
        std::int32_t region;  // for a boundary edge with the fill on its right
    };
    struct Starting {
        Point2 lower;
        int dir;
        double dx, dy;  // direction of the edge below the vertex
    };

    bool crosses(const Edge& l, const Edge& r) const;
    void sort_events();

    FillMesh* out_ = nullptr;
    bool failed_ = false;
    std::vector<Event> events_;
    std::vector<Event> sorted_;
    std::vector<std::uint32_t> group_begin_;
    std::vector<std::uint32_t> next_, prev_;
    std::vector<std::uint32_t> ending_;
    std::vector<std::uint32_t> output_index_;
    std::vector<Edge> active_;
    std::vector<Edge> scratch_;
    std::vector<Starting> starting_;
    std::vector<Region> regions_;
    std::vector<std::int32_t> free_regions_;
    std::vector<Chain> chains_;
    std::vector<std::int32_t> free_chains_;
};

}  // namespace quorble::render::geometry
