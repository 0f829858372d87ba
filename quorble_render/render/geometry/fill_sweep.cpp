#include "render/geometry/fill_sweep.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "render/geometry/fill_tessellator.h"

namespace quorble::render::geometry {

namespace {

constexpr std::uint8_t kTop = 0;
constexpr std::uint8_t kLeft = 1;
constexpr std::uint8_t kRight = 2;

// Twice the signed area of (o, a, b); positive when b lies left of o→a in
// a y-up frame. Float inputs keep the products well inside double range.
double cross(Point2 o, Point2 a, Point2 b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Sweep order: by y, then by x.
bool before(Point2 a, Point2 b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

// A float's bits as an unsigned integer in the float's order (-0 taken as
// +0, which compares equal to it).
std::uint32_t ordered_bits(float f) {
    const std::uint32_t b = std::bit_cast<std::uint32_t>(f + 0.0f);
    return (b & 0x80000000u) != 0 ? ~b : b | 0x80000000u;
}

// A triangle whose corner sine at the newest chain vertex is below this is a
// sliver left by rounding: it covers nothing and is dropped, whatever its
// orientation. A clearly inverted one means the sweep went wrong.
constexpr double kSliverSine = 1e-6;

}  // namespace

std::uint32_t SweepTriangulator::output_index(std::uint32_t event, Point2 p) {
    std::uint32_t& idx = output_index_[event];
    if (idx == UINT32_MAX) {
        idx = static_cast<std::uint32_t>(out_->vertices.size());
        out_->vertices.push_back(p);
    }
    return idx;
}

// Emits the triangle cut off by joining `p` to the chain vertices b (older)
// and a (newer). Its orientation is known from a's side; every triangle is
// written counter-clockwise in a y-up frame.
void SweepTriangulator::emit(const ChainVertex& b, const ChainVertex& a, Point2 p,
                             std::uint32_t event) {
    const double c = cross(b.p, a.p, p);
    if (c == 0.0) {
        return;
    }
    const bool expect_negative = a.side == kLeft;
    if ((c < 0.0) != expect_negative) {
        const double ab = std::hypot(double(a.p.x) - b.p.x, double(a.p.y) - b.p.y);
        const double pb = std::hypot(double(p.x) - b.p.x, double(p.y) - b.p.y);
        if (std::fabs(c) > kSliverSine * ab * pb) {
            failed_ = true;
        }
        return;
    }
    const std::uint32_t ib = output_index(b.event, b.p);
    const std::uint32_t ia = output_index(a.event, a.p);
    const std::uint32_t ip = output_index(event, p);
    if (c > 0.0) {
        out_->indices.insert(out_->indices.end(), {ib, ia, ip});
    } else {
        out_->indices.insert(out_->indices.end(), {ib, ip, ia});
    }
}

std::int32_t SweepTriangulator::new_chain(Point2 p, std::uint32_t event, std::uint8_t side) {
    std::int32_t c;
    if (!free_chains_.empty()) {
        c = free_chains_.back();
        free_chains_.pop_back();
    } else {
        c = static_cast<std::int32_t>(chains_.size());
        chains_.emplace_back();
    }
    chains_[static_cast<std::size_t>(c)].stack.assign(1, ChainVertex{p, event, side});
    return c;
}

// The monotone stack walk: a vertex on the side opposite the chain sees
// every chain vertex and fans to all of them; one on the same side cuts
// off chain vertices while the chain stays convex toward it.
void SweepTriangulator::chain_add(std::int32_t c, Point2 p, std::uint32_t event,
                                  std::uint8_t side) {
    auto& stack = chains_[static_cast<std::size_t>(c)].stack;
    if (stack.size() == 1 || stack.back().side != side) {
        for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
            emit(stack[i], stack[i + 1], p, event);
        }
        const ChainVertex last = stack.back();
        stack.clear();
        stack.push_back(last);
    } else {
        while (stack.size() >= 2) {
            const ChainVertex& a = stack[stack.size() - 1];
            const ChainVertex& b = stack[stack.size() - 2];
            const double turn = cross(b.p, p, a.p);
            if (side == kLeft ? turn <= 0.0 : turn >= 0.0) {
                break;
            }
            emit(b, a, p, event);
            stack.pop_back();
        }
    }
    stack.push_back(ChainVertex{p, event, side});
}

void SweepTriangulator::chain_end(std::int32_t c, Point2 p, std::uint32_t event) {
    auto& stack = chains_[static_cast<std::size_t>(c)].stack;
    for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
        emit(stack[i], stack[i + 1], p, event);
    }
    stack.clear();
    free_chains_.push_back(c);
}

std::int32_t SweepTriangulator::new_region(std::int32_t chain) {
    std::int32_t r;
    if (!free_regions_.empty()) {
        r = free_regions_.back();
        free_regions_.pop_back();
    } else {
        r = static_cast<std::int32_t>(regions_.size());
        regions_.emplace_back();
    }
    regions_[static_cast<std::size_t>(r)] = Region{chain, -1};
    return r;
}

// The region's left edge ends at the vertex and another boundary edge
// continues below it.
void SweepTriangulator::region_add_left(std::int32_t r, Point2 p, std::uint32_t event) {
    Region& reg = regions_[static_cast<std::size_t>(r)];
    if (reg.pending >= 0) {
        chain_end(reg.chain, p, event);
        reg.chain = reg.pending;
        reg.pending = -1;
    }
    chain_add(reg.chain, p, event, kLeft);
}

void SweepTriangulator::region_add_right(std::int32_t r, Point2 p, std::uint32_t event) {
    Region& reg = regions_[static_cast<std::size_t>(r)];
    if (reg.pending >= 0) {
        chain_end(reg.pending, p, event);
        reg.pending = -1;
    }
    chain_add(reg.chain, p, event, kRight);
}

void SweepTriangulator::region_end(std::int32_t r, Point2 p, std::uint32_t event) {
    Region& reg = regions_[static_cast<std::size_t>(r)];
    chain_end(reg.chain, p, event);
    if (reg.pending >= 0) {
        chain_end(reg.pending, p, event);
    }
    reg = Region{};
    free_regions_.push_back(r);
}

// A split vertex inside region `r`: the region goes on left of it and a new
// region (returned) right of it. The diagonal runs up to the region's newest
// vertex (or to the merge vertex it still waits on), which sees the split
// vertex because no vertex of the region lies between them in y.
std::int32_t SweepTriangulator::region_split(std::int32_t r, Point2 p, std::uint32_t event) {
    Region& reg = regions_[static_cast<std::size_t>(r)];
    if (reg.pending >= 0) {
        const std::int32_t right = reg.pending;
        reg.pending = -1;
        chain_add(reg.chain, p, event, kRight);
        chain_add(right, p, event, kLeft);
        return new_region(right);
    }
    const ChainVertex prev = chains_[static_cast<std::size_t>(reg.chain)].stack.back();
    const std::int32_t fresh = new_chain(prev.p, prev.event, kTop);
    const std::int32_t old = reg.chain;
    // The reflex chain stays with the piece on its side of the diagonal.
    if (prev.side == kLeft) {
        chain_add(fresh, p, event, kRight);
        chain_add(old, p, event, kLeft);
        regions_[static_cast<std::size_t>(r)].chain = fresh;
        return new_region(old);
    }
    chain_add(old, p, event, kRight);
    chain_add(fresh, p, event, kLeft);
    return new_region(fresh);
}

// Events by key, equal keys by point: a stable radix sort, a byte at a time
// from the lowest, over events pushed in point order. A byte that every key
// shares (most of the exponent bytes of nearby coordinates) costs one
// counting pass and no move.
void SweepTriangulator::sort_events() {
    if (events_.size() < 64) {
        std::sort(events_.begin(), events_.end(), [](const Event& l, const Event& r) {
            return l.key < r.key || (l.key == r.key && l.point < r.point);
        });
        return;
    }
    sorted_.resize(events_.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::uint32_t count[257] = {};
        for (const Event& e : events_) {
            ++count[((e.key >> shift) & 0xff) + 1];
        }
        if (count[((events_[0].key >> shift) & 0xff) + 1] == events_.size()) {
            continue;
        }
        for (int b = 0; b < 256; ++b) {
            count[b + 1] += count[b];
        }
        for (const Event& e : events_) {
            sorted_[count[(e.key >> shift) & 0xff]++] = e;
        }
        events_.swap(sorted_);
    }
}

// Whether two edges cross at a point inside both. Edges that only touch, at
// an end point or along a collinear stretch, do not: the sweep handles
// those at the vertex where they meet.
bool SweepTriangulator::crosses(const Edge& l, const Edge& r) const {
    const auto sign = [](double v) { return (v > 0.0) - (v < 0.0); };
    return sign(cross(l.upper, l.lower, r.upper)) * sign(cross(l.upper, l.lower, r.lower)) < 0 &&
           sign(cross(r.upper, r.lower, l.upper)) * sign(cross(r.upper, r.lower, l.lower)) < 0;
}

SweepOutcome SweepTriangulator::triangulate(const FlatPath& flat, FillRule rule, FillMesh& out) {
    out.clear();
    out_ = &out;
    failed_ = false;
    const auto inside = [rule](int w) { return rule == FillRule::EvenOdd ? (w & 1) != 0 : w != 0; };

    events_.clear();
    next_.assign(flat.points.size(), 0);
    prev_.assign(flat.points.size(), 0);
    for (const FlatSubpath& sp : flat.subpaths) {
        if (sp.end - sp.begin < 3) {
            continue;
        }
        for (std::uint32_t i = sp.begin; i < sp.end; ++i) {
            next_[i] = i + 1 < sp.end ? i + 1 : sp.begin;
            prev_[i] = i > sp.begin ? i - 1 : sp.end - 1;
            const Point2 p = flat.points[i];
            events_.push_back(
                Event{std::uint64_t{ordered_bits(p.y)} << 32 | ordered_bits(p.x), i});
        }
    }
    sort_events();
    group_begin_.clear();
    for (std::uint32_t k = 0; k < events_.size(); ++k) {
        if (k == 0 || events_[k].key != events_[k - 1].key) {
            group_begin_.push_back(k);
        }
    }
    group_begin_.push_back(static_cast<std::uint32_t>(events_.size()));
    output_index_.assign(group_begin_.size(), UINT32_MAX);
    active_.clear();
    regions_.clear();
    free_regions_.clear();
    for (std::size_t c = 0; c < chains_.size(); ++c) {
        chains_[c].stack.clear();
    }
    free_chains_.clear();
    for (std::size_t c = chains_.size(); c-- > 0;) {
        free_chains_.push_back(static_cast<std::int32_t>(c));
    }

    const auto stop = [&](SweepOutcome why) {
        out.clear();
        out_ = nullptr;
        return why;
    };
    const auto fail = [&] { return stop(SweepOutcome::Crossing); };
    std::uint64_t work = 0;

    for (std::uint32_t g = 0; g + 1 < group_begin_.size(); ++g) {
        const Point2 v = flat.points[events_[group_begin_[g]].point];

        starting_.clear();
        auto add_starting = [&](Point2 lower, int dir) {
            starting_.push_back(
                Starting{lower, dir, double(lower.x) - v.x, double(lower.y) - v.y});
        };
        for (std::uint32_t k = group_begin_[g]; k < group_begin_[g + 1]; ++k) {
            const std::uint32_t p = events_[k].point;
            const Point2 n = flat.points[next_[p]];
            const Point2 q = flat.points[prev_[p]];
            if (before(v, n)) {
                add_starting(n, +1);
            }
            if (before(v, q)) {
                add_starting(q, -1);
            }
        }

        // Edges left of the vertex form a prefix of the sweep line; the edges
        // ending at it, or passing through it, follow.
        const auto lo_it = std::partition_point(active_.begin(), active_.end(), [&](const Edge& e) {
            return !(e.lower == v) && cross(e.upper, e.lower, v) < 0.0;
        });
        const std::size_t lo = static_cast<std::size_t>(lo_it - active_.begin());
        std::size_t hi = lo;
        while (hi < active_.size() &&
               (active_[hi].lower == v || cross(active_[hi].upper, active_[hi].lower, v) == 0.0)) {
            if (!(active_[hi].lower == v)) {
                // The vertex lies on this edge: it goes on below as a new edge.
                add_starting(active_[hi].lower, active_[hi].dir);
            }
            ++hi;
        }
        if ((hi < active_.size() && cross(active_[hi].upper, active_[hi].lower, v) < 0.0) ||
            (lo > 0 && cross(active_[lo - 1].upper, active_[lo - 1].lower, v) >= 0.0)) {
            return fail();
        }

        // Every direction lies in the half-turn from +x (excluded: below
        // the vertex in sweep order) counter-clockwise to -x, so the sign of
        // the cross product orders them by angle; larger is further left.
        std::sort(starting_.begin(), starting_.end(), [](const Starting& l, const Starting& r) {
            const double turn = r.dx * l.dy - r.dy * l.dx;
            return turn > 0.0 || (turn == 0.0 && l.dir < r.dir);
        });

        const int w_left = lo > 0 ? active_[lo - 1].winding : 0;
        const bool in_left = inside(w_left);
        ending_.clear();
        for (std::size_t i = lo; i < hi; ++i) {
            if (active_[i].boundary) {
                ending_.push_back(static_cast<std::uint32_t>(i));
            }
        }
        scratch_.clear();
        int w = w_left;
        std::size_t new_boundaries = 0;
        for (const Starting& s : starting_) {
            const bool was_inside = inside(w);
            w += s.dir;
            const bool boundary = was_inside != inside(w);
            new_boundaries += boundary ? 1 : 0;
            scratch_.push_back(Edge{v, s.lower, g, s.dir, w, boundary, -1});
        }
        const std::size_t a = ending_.size();
        const std::size_t b = new_boundaries;
        const bool in_right = in_left != (a % 2 == 1);
        if ((a % 2) != (b % 2)) {
            return fail();
        }

        std::int32_t left_region = -1;
        if (in_left && (a > 0 || b > 0)) {
            for (std::size_t i = lo; i-- > 0;) {
                ++work;
                if (active_[i].boundary) {
                    left_region = active_[i].region;
                    break;
                }
            }
            if (left_region < 0) {
                return fail();
            }
        }
        const std::int32_t right_above =
            a > 0 && in_right ? active_[ending_.back()].region : -1;
        if (a > 0 && in_right && right_above < 0) {
            return fail();
        }
        // Regions whose both edges end here are finished.
        for (std::size_t j = 0; j < a; ++j) {
            const std::int32_t r = active_[ending_[j]].region;
            if (r >= 0 && !(j + 1 == a && in_right)) {
                region_end(r, v, g);
            }
        }
        std::int32_t right_below = -1;
        if (in_left) {
            if (a == 0) {
                if (b > 0) {
                    right_below = region_split(left_region, v, g);
                }
            } else {
                region_add_right(left_region, v, g);
                if (in_right) {
                    region_add_left(right_above, v, g);
                    if (b == 0) {
                        // Merge vertex: one region below, in two pieces until
                        // the next vertex of the region.
                        Region& left = regions_[static_cast<std::size_t>(left_region)];
                        left.pending = regions_[static_cast<std::size_t>(right_above)].chain;
                        regions_[static_cast<std::size_t>(right_above)] = Region{};
                        free_regions_.push_back(right_above);
                    } else {
                        right_below = right_above;
                    }
                }
            }
        } else if (in_right) {
            region_add_left(right_above, v, g);
            right_below = right_above;
        }

        // New boundary edges with the fill on their right start regions,
        // except the last, which carries the region continuing on the right.
        std::size_t seen = 0;
        for (Edge& e : scratch_) {
            if (!e.boundary) {
                continue;
            }
            ++seen;
            if (!inside(e.winding)) {
                continue;
            }
            e.region = seen == b && in_right ? right_below : new_region(new_chain(v, g, kTop));
        }
        if (failed_) {
            return fail();
        }
        work += active_.size() - lo;
        if (work > kMaxSweepLineWork) {
            return stop(SweepOutcome::TooComplex);
        }
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(lo),
                      active_.begin() + static_cast<std::ptrdiff_t>(hi));
        active_.insert(active_.begin() + static_cast<std::ptrdiff_t>(lo), scratch_.begin(),
                       scratch_.end());
        // Edges that became neighbours: the new ones at either end of their
        // run, or the two that closed up over a vertex where edges only end.
        const std::size_t end = lo + scratch_.size();
        if ((lo > 0 && lo < active_.size() && crosses(active_[lo - 1], active_[lo])) ||
            (end > lo && end < active_.size() && crosses(active_[end - 1], active_[end]))) {
            return fail();
        }
    }
    if (!active_.empty() || failed_) {
        return fail();
    }
    out_ = nullptr;
    return SweepOutcome::Done;
}

}  // namespace quorble::render::geometry
