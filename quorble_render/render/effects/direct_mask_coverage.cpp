#include "render/effects/direct_mask_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/base/numeric.h"

namespace quorble::render {

namespace {

using core::PathOperation;
using core::PathSegment;
using core::PathSegmentKind;

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// Largest deviation of a flattened curve from the curve, in pixels.
constexpr double kFlattenTolerance = 0.1;
constexpr std::size_t kMaxFlattenSteps = 1024;
// Curves are halved while they reach into the raster and are much larger
// than it, so a control point far outside (1e13 px) never asks for millions
// of flattening steps; the depth bounds the halving.
constexpr int kMaxSplitDepth = 60;

// Signed-area accumulation rasteriser: every line adds the area it sweeps
// to the cells of the rows it crosses, a running sum along a row then gives
// the signed coverage, and |sum| clamped to 1 is the non-zero fill with
// anti-aliased edges. Lines are clipped to the raster first: the parts
// above and below contribute nothing, the parts left of it act as a
// vertical line on its left edge and the parts right of it reach no pixel
// that is read, which keeps every coordinate the inner loop sees within
// [0, width] x [0, height] however far out the path lies. The rows are
// swept top to bottom with the lines that cross each, so one row of cells
// is all the memory the fill needs.
class CoverageRaster {
 public:
  CoverageRaster(std::uint32_t width, std::uint32_t height)
      : width_(width), height_(height), cells_(std::size_t{width} + 2, 0), row_(width, 0) {}

  void begin_item() { edges_.clear(); }

  void add_line(Point a, Point b) {
    if (a.y == b.y) return;
    const double h = height_;
    if (std::max(a.y, b.y) <= 0.0 || std::min(a.y, b.y) >= h) return;
    // Clip to the raster's rows.
    const double dy = b.y - a.y;
    const double t_top = (0.0 - a.y) / dy;
    const double t_bottom = (h - a.y) / dy;
    const double t0 = std::max(0.0, std::min(t_top, t_bottom));
    const double t1 = std::min(1.0, std::max(t_top, t_bottom));
    if (!(t0 < t1)) return;
    const Point p = lerp(a, b, t0, 0.0, h);
    const Point q = lerp(a, b, t1, 0.0, h);
    // Split where the line crosses the left or right edge, then clamp. At
    // most two crossings, in order along the line.
    const double w = width_;
    double cuts[2];
    std::size_t n = 0;
    const double dx = q.x - p.x;
    if (dx != 0.0) {
      for (const double edge : {0.0, w}) {
        const double t = (edge - p.x) / dx;
        if (t > 0.0 && t < 1.0) cuts[n++] = t;
      }
    }
    if (n == 2 && cuts[1] < cuts[0]) std::swap(cuts[0], cuts[1]);
    Point prev = clamp_x(p);
    for (std::size_t i = 0; i < n; ++i) {
      const Point next = clamp_x(lerp(p, q, cuts[i], 0.0, h));
      add_edge(prev, next);
      prev = next;
    }
    add_edge(prev, clamp_x(q));
  }

  // Sweeps the rows the item's lines cross. For each, `use(y, begin, end,
  // coverage)` receives the coverage (0 ... 255) of the columns [begin,
  // end); every other pixel of the item is 0. Rows the item does not reach
  // are not visited.
  template <class Use>
  void sweep(Use&& use) {
    if (edges_.empty()) return;
    std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::size_t next = 0;
    active_.clear();
    const std::size_t first_row = static_cast<std::size_t>(edges_.front().y0);
    for (std::size_t y = first_row; y < height_; ++y) {
      const double top = double(y), bottom = double(y + 1);
      while (next < edges_.size() && edges_[next].y0 < bottom) active_.push_back(next++);
      std::size_t cell_begin = std::numeric_limits<std::size_t>::max(), cell_end = 0;
      for (std::size_t i = 0; i < active_.size();) {
        const Edge& e = edges_[active_[i]];
        if (e.y1 <= top) {
          active_[i] = active_.back();
          active_.pop_back();
          continue;
        }
        accumulate(e, top, bottom, cell_begin, cell_end);
        ++i;
      }
      if (active_.empty() && next == edges_.size()) break;
      if (cell_begin >= cell_end) {
        use(y, std::size_t{0}, std::size_t{0}, row_.data());
        continue;
      }
      const std::size_t visible_end = std::min<std::size_t>(cell_end, width_);
      std::int64_t running = 0;
      const std::int64_t* cells = cells_.data();
      std::uint8_t* out = row_.data();
      for (std::size_t x = cell_begin; x < visible_end; ++x) {
        running += cells[x];
        const std::int64_t magnitude = std::min<std::int64_t>(running < 0 ? -running : running, kFull);
        out[x] = static_cast<std::uint8_t>((magnitude * 255 + kFull / 2) >> kFractionBits);
      }
      std::fill(cells_.begin() + std::ptrdiff_t(cell_begin), cells_.begin() + std::ptrdiff_t(cell_end), 0);
      use(y, std::min<std::size_t>(cell_begin, visible_end), visible_end, row_.data());
    }
  }

 private:
  // Cell areas in fixed point: integer sums along a row carry no chain of
  // float latencies, and 2^-24 per cell stays far below one coverage step
  // however many cells a row adds up.
  static constexpr int kFractionBits = 24;
  static constexpr std::int64_t kFull = std::int64_t{1} << kFractionBits;
  // 64-bit cells: any number of edges may pile up in one cell (a stack of
  // identical shapes) without overflow.
  static std::int64_t fixed(double area) {
    return static_cast<std::int64_t>(std::floor(area * double(kFull) + 0.5));
  }

  // A line inside the raster, top to bottom; dir is +1 for a line that runs
  // down in raster rows, -1 for one that runs up.
  struct Edge {
    double x0, y0, x1, y1, dxdy, dir;
  };

  static Point lerp(Point a, Point b, double t, double y_lo, double y_hi) {
    return {a.x + (b.x - a.x) * t, std::clamp(a.y + (b.y - a.y) * t, y_lo, y_hi)};
  }
  Point clamp_x(Point p) const { return {std::clamp(p.x, 0.0, double(width_)), p.y}; }

  void add_edge(Point p0, Point p1) {
    if (p0.y == p1.y) return;
    double dir = 1.0;
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      dir = -1.0;
    }
    edges_.push_back({p0.x, p0.y, p1.x, p1.y, (p1.x - p0.x) / (p1.y - p0.y), dir});
  }

  // The part of one edge inside the row [top, bottom), into the cells.
  void accumulate(const Edge& e, double top, double bottom, std::size_t& cell_begin,
                  std::size_t& cell_end) {
    const double y_a = std::max(top, e.y0);
    const double y_b = std::min(bottom, e.y1);
    const double dy = y_b - y_a;
    if (!(dy > 0.0)) return;
    const double w = width_;
    const double x = std::clamp(e.x0 + e.dxdy * (y_a - e.y0), 0.0, w);
    const double x_next = std::clamp(e.x0 + e.dxdy * (y_b - e.y0), 0.0, w);
    const double d = dy * e.dir;
    const double x0 = std::min(x, x_next);
    const double x1 = std::max(x, x_next);
    const double x0_floor = std::floor(x0);
    const std::size_t x0i = static_cast<std::size_t>(x0_floor);
    const double x1_ceil = std::ceil(x1);
    const std::size_t x1i = static_cast<std::size_t>(x1_ceil);
    std::int64_t* row = cells_.data();
    cell_begin = std::min(cell_begin, x0i);
    if (x1i <= x0i + 1) {
      const double xmf = 0.5 * (x + x_next) - x0_floor;
      row[x0i] += fixed(d - d * xmf);
      row[x0i + 1] += fixed(d * xmf);
      cell_end = std::max(cell_end, x0i + 2);
      return;
    }
    const double s = 1.0 / (x1 - x0);
    const double x0f = x0 - x0_floor;
    const double a0 = 0.5 * s * (1.0 - x0f) * (1.0 - x0f);
    const double x1f = x1 - x1_ceil + 1.0;
    const double am = 0.5 * s * x1f * x1f;
    // Each cell's share rounded once; the shares of one row of one line add
    // up to d within a few units of 2^-24.
    row[x0i] += fixed(d * a0);
    if (x1i == x0i + 2) {
      row[x0i + 1] += fixed(d * (1.0 - a0 - am));
    } else {
      const double a1 = s * (1.5 - x0f);
      row[x0i + 1] += fixed(d * (a1 - a0));
      const std::int64_t step = fixed(d * s);
      for (std::size_t xi = x0i + 2; xi + 1 < x1i; ++xi) row[xi] += step;
      const double a2 = a1 + double(x1i - x0i - 3) * s;
      row[x1i - 1] += fixed(d * (1.0 - a2 - am));
    }
    row[x1i] += fixed(d * am);
    cell_end = std::max(cell_end, x1i + 1);
  }

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<Edge> edges_;
  std::vector<std::size_t> active_;
  // One row of signed area cells (two spare cells past the width: an edge
  // on the right border writes there) and the row's coverage.
  std::vector<std::int64_t> cells_;
  std::vector<std::uint8_t> row_;
};

// Layer units to raster pixels: the bounds' minimum x at column 0 and its
// maximum y at row 0.
struct PixelMapping {
  double min_x;
  double max_y;
  double scale_x;
  double scale_y;

  Point operator()(core::Vec2 p) const {
    return {(double(p.x) - min_x) * scale_x, (max_y - double(p.y)) * scale_y};
  }
};

constexpr float kMinExtent = 1.1920929e-7f;

float extent(float lo, float hi) { return std::fmax(std::fabs(hi - lo), kMinExtent); }

PixelMapping mapping_for(const MaskBounds& b, std::uint32_t w, std::uint32_t h) {
  return {b.min_x, b.max_y, double(w) / double(extent(b.min_x, b.max_x)),
          double(h) / double(extent(b.min_y, b.max_y))};
}

// Feeds one path item, filled as if every subpath were closed, into the
// raster. False when the path draws nothing: fewer than two commands or a
// point that is not finite.
class ItemFiller {
 public:
  ItemFiller(CoverageRaster& raster, double width, double height)
      : raster_(raster), cull_lo_{-1.0, -1.0}, cull_hi_{width + 1.0, height + 1.0},
        split_extent_(2.0 * (width + height) + 8.0) {}

  bool fill(const core::Path& path, const PixelMapping& map) {
    if (!core::is_finite(path)) return false;
    lines_.clear();
    commands_ = 0;
    has_move_ = false;
    last_ = PathSegmentKind::Close;
    bool last_was_command = false;
    for (const PathSegment& s : path.segments) {
      switch (s.kind) {
        case PathSegmentKind::MoveTo: {
          const Point p = map(s.points[0]);
          if (last_was_command && last_ == PathSegmentKind::MoveTo) {
            start_ = current_ = p;
            break;
          }
          close_subpath();
          start_ = current_ = p;
          has_move_ = true;
          ++commands_;
          break;
        }
        case PathSegmentKind::LineTo: {
          ensure_move();
          const Point p = map(s.points[0]);
          lines_.push_back({current_, p});
          current_ = p;
          ++commands_;
          break;
        }
        case PathSegmentKind::QuadTo: {
          ensure_move();
          const Point c = map(s.points[0]);
          const Point p = map(s.points[1]);
          // The same curve as a cubic.
          const Point c1{current_.x + 2.0 / 3.0 * (c.x - current_.x),
                         current_.y + 2.0 / 3.0 * (c.y - current_.y)};
          const Point c2{p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y)};
          add_cubic(current_, c1, c2, p, 0);
          current_ = p;
          ++commands_;
          break;
        }
        case PathSegmentKind::CubicTo: {
          ensure_move();
          const Point c1 = map(s.points[0]);
          const Point c2 = map(s.points[1]);
          const Point p = map(s.points[2]);
          add_cubic(current_, c1, c2, p, 0);
          current_ = p;
          ++commands_;
          break;
        }
        case PathSegmentKind::Close: {
          if (!has_move_ || (last_was_command && last_ == PathSegmentKind::Close)) break;
          close_subpath();
          ++commands_;
          break;
        }
      }
      if (s.kind != PathSegmentKind::Close || has_move_) {
        last_ = s.kind;
        last_was_command = true;
      }
    }
    close_subpath();
    if (commands_ < 2) return false;
    for (const auto& [a, b] : lines_) raster_.add_line(a, b);
    return true;
  }

 private:
  struct Line {
    Point a;
    Point b;
  };

  // A drawing command without a move starts at the last move point, or at
  // pixel (0, 0) before any move.
  void ensure_move() {
    if (has_move_) {
      if (last_ == PathSegmentKind::Close) current_ = start_;
      return;
    }
    start_ = current_ = Point{0.0, 0.0};
    has_move_ = true;
    ++commands_;
  }

  void close_subpath() {
    if (!has_move_) return;
    if (current_.x != start_.x || current_.y != start_.y) lines_.push_back({current_, start_});
    current_ = start_;
  }

  void add_cubic(Point p0, Point p1, Point p2, Point p3, int depth) {
    const double lo_x = std::min({p0.x, p1.x, p2.x, p3.x});
    const double hi_x = std::max({p0.x, p1.x, p2.x, p3.x});
    const double lo_y = std::min({p0.y, p1.y, p2.y, p3.y});
    const double hi_y = std::max({p0.y, p1.y, p2.y, p3.y});
    // Wholly beside the raster: what reaches the pixels is the net rise,
    // which the chord has as well.
    if (hi_x < cull_lo_.x || lo_x > cull_hi_.x || hi_y < cull_lo_.y || lo_y > cull_hi_.y) {
      lines_.push_back({p0, p3});
      return;
    }
    if (std::max(hi_x - lo_x, hi_y - lo_y) > split_extent_ && depth < kMaxSplitDepth) {
      const Point a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
      const Point ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
      add_cubic(p0, a, ab, m, depth + 1);
      add_cubic(m, bc, c, p3, depth + 1);
      return;
    }
    const double ddx = std::max(std::fabs(p0.x - 2.0 * p1.x + p2.x), std::fabs(p1.x - 2.0 * p2.x + p3.x));
    const double ddy = std::max(std::fabs(p0.y - 2.0 * p1.y + p2.y), std::fabs(p1.y - 2.0 * p2.y + p3.y));
    const double dd = std::hypot(ddx, ddy);
    const double steps = std::ceil(std::sqrt(0.75 * dd / kFlattenTolerance));
    const std::size_t n =
        std::clamp<std::size_t>(core::saturating_cast<std::size_t>(steps), 1, kMaxFlattenSteps);
    Point prev = p0;
    for (std::size_t i = 1; i < n; ++i) {
      const double t = double(i) / double(n);
      const double u = 1.0 - t;
      const double w0 = u * u * u, w1 = 3.0 * u * u * t, w2 = 3.0 * u * t * t, w3 = t * t * t;
      const Point p{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                    w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
      lines_.push_back({prev, p});
      prev = p;
    }
    lines_.push_back({prev, p3});
  }

  static Point mid(Point a, Point b) { return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}; }

  CoverageRaster& raster_;
  Point cull_lo_;
  Point cull_hi_;
  double split_extent_;
  std::vector<Line> lines_;
  Point start_{};
  Point current_{};
  bool has_move_ = false;
  PathSegmentKind last_ = PathSegmentKind::Close;
  int commands_ = 0;
};

bool draws(const core::PathItem& item) { return item.enabled && !item.path.segments.empty(); }

// x / 255 rounded down for 0 <= x <= 255 * 255, in 16-bit lanes.
inline std::uint16_t div255(std::uint16_t x) {
  return static_cast<std::uint16_t>((x + 1u + (x >> 8)) >> 8);
}

// The running mask and one item's coverage over a row, integer arithmetic
// whose divisions by 255 round down. Separate loops over unaliased rows so
// that each becomes vector code.
void combine_row(PathOperation op, std::uint8_t* __restrict acc, const std::uint8_t* __restrict a,
                 std::size_t n) {
  switch (op) {
    case PathOperation::Add:
      for (std::size_t x = 0; x < n; ++x) {
        acc[x] = static_cast<std::uint8_t>(
            255u - div255(static_cast<std::uint16_t>((255u - acc[x]) * (255u - a[x]))));
      }
      break;
    case PathOperation::Subtract:
      for (std::size_t x = 0; x < n; ++x) {
        acc[x] = static_cast<std::uint8_t>(div255(static_cast<std::uint16_t>(acc[x] * (255u - a[x]))));
      }
      break;
    case PathOperation::Intersect:
      for (std::size_t x = 0; x < n; ++x) {
        acc[x] = static_cast<std::uint8_t>(div255(static_cast<std::uint16_t>(acc[x] * a[x])));
      }
      break;
  }
}

// Window sums over positions x - r ... x + r, each clamped into 0 ... n - 1,
// for x in [begin, end): the first sum counts the clamped positions instead
// of visiting them, then the window slides one position per step. `read(i)`
// gives the value at position i, `write(x, sum)` takes the sum.
template <class Sum, class Read, class Write>
void box_sums(std::size_t n, std::uint64_t r, std::size_t begin, std::size_t end, Read&& read,
              Write&& write) {
  if (begin >= end) return;
  const std::size_t last = n - 1;
  const double lo = double(begin) - double(r);
  const double hi = double(begin) + double(r);
  Sum sum{};
  // Positions below 0 and above n - 1 repeat the border values.
  const std::uint64_t below = lo < 0.0 ? std::uint64_t(-lo) : 0;
  const std::uint64_t above = hi > double(last) ? std::uint64_t(hi - double(last)) : 0;
  const std::size_t inner_lo = lo < 0.0 ? 0 : std::size_t(lo);
  const std::size_t inner_hi = hi > double(last) ? last : std::size_t(hi);
  sum += Sum(below) * read(0);
  sum += Sum(above) * read(last);
  for (std::size_t i = inner_lo; i <= inner_hi; ++i) sum += read(i);
  for (std::size_t x = begin; x < end; ++x) {
    write(x, sum);
    const std::uint64_t add = std::uint64_t(x) + r + 1;
    const std::size_t add_at = add > last ? last : std::size_t(add);
    const std::size_t sub_at = std::uint64_t(x) < r ? 0 : std::size_t(std::uint64_t(x) - r);
    sum += read(add_at);
    sum -= read(sub_at);
  }
}

// Up to this radius window totals stay exact in 64-bit integers:
// 255 x (2^21 + 1)^2 < 2^51.
constexpr std::uint32_t kExactRadius = 1u << 20;

// The part of the raster the feather can change: [x0, x1) x [y0, y1), and
// the rows [top, bottom) that hold coverage.
struct Region {
  std::size_t x0, x1, y0, y1, top, bottom;
};

// round(n / d), halves up, for an odd d < 2^42 and 0 <= n <= 255 d: that is
// floor((n + (d - 1) / 2 + 0.5) / d), a value at least 0.5 / d away from
// every integer, so a product with the reciprocal in double precision
// truncates to the exact result without a division per pixel.
class RoundedQuotient {
 public:
  explicit RoundedQuotient(std::uint64_t d) : half_(double(d) / 2.0), inv_(1.0 / double(d)) {}
  template <class N>
  std::uint8_t operator()(N n) const {
    const double q = (double(n) + half_) * inv_;
    return static_cast<std::uint8_t>(std::min(q, 255.0));
  }

 private:
  double half_;
  double inv_;
};

// Radii too large for exact integer sums: the two passes in floating
// point, each window sum still found by counting clamped positions.
void feather_wide(std::vector<std::uint8_t>& coverage, std::size_t w, std::size_t h,
                  FeatherRadii radii, const Region& region) {
  const auto [x0, x1, y0, y1, top, bottom] = region;
  const std::size_t span = x1 - x0;
  // Rows: integer window sums, kept as averages as floats; rows without
  // coverage stay zero.
  std::vector<float> rows(span * h, 0.0f);
  const double row_div = 2.0 * double(radii.x) + 1.0;
  for (std::size_t y = top; y < bottom; ++y) {
    const std::uint8_t* src = coverage.data() + y * w;
    float* dst = rows.data() + y * span - x0;
    if (radii.x == 0) {
      for (std::size_t x = x0; x < x1; ++x) dst[x] = src[x];
      continue;
    }
    box_sums<std::uint64_t>(
        w, radii.x, x0, x1, [&](std::size_t i) { return std::uint64_t(src[i]); },
        [&](std::size_t x, std::uint64_t sum) { dst[x] = float(double(sum) / row_div); });
  }

  // Columns, all of the span at once so each step reads whole rows.
  auto store = [&](std::size_t y, std::size_t i, double v) {
    coverage[y * w + x0 + i] = static_cast<std::uint8_t>(std::clamp(core::round_half_away(v), 0.0, 255.0));
  };
  if (radii.y == 0) {
    for (std::size_t y = y0; y < y1; ++y)
      for (std::size_t i = 0; i < span; ++i) store(y, i, rows[y * span + i]);
    return;
  }
  const double col_div = 2.0 * double(radii.y) + 1.0;
  std::vector<double> sums(span, 0.0);
  // The first window of every column, then slide all columns together.
  for (std::size_t i = 0; i < span; ++i) {
    box_sums<double>(
        h, radii.y, y0, y0 + 1, [&](std::size_t r) { return double(rows[r * span + i]); },
        [&](std::size_t, double s) { sums[i] = s; });
  }
  const std::size_t last = h - 1;
  for (std::size_t y = y0; y < y1; ++y) {
    for (std::size_t i = 0; i < span; ++i) store(y, i, sums[i] / col_div);
    const std::uint64_t add = std::uint64_t(y) + radii.y + 1;
    const float* add_row = rows.data() + (add > last ? last : std::size_t(add)) * span;
    const float* sub_row =
        rows.data() + (std::uint64_t(y) < radii.y ? 0 : std::size_t(y - radii.y)) * span;
    for (std::size_t i = 0; i < span; ++i) sums[i] += double(add_row[i]) - double(sub_row[i]);
  }
}

// The column pass of the exact feather: the first window of every column,
// then all columns slide down together, a whole row of sums per step.
template <class Sum>
void slide_columns(const std::vector<std::uint32_t>& rows, std::size_t span, std::size_t h,
                   std::uint32_t ry, std::size_t y0, std::size_t y1, const RoundedQuotient& average,
                   std::uint8_t* out, std::size_t w) {
  std::vector<Sum> sums(span, 0);
  for (std::size_t i = 0; i < span; ++i) {
    box_sums<Sum>(
        h, ry, y0, y0 + 1, [&](std::size_t r) { return Sum(rows[r * span + i]); },
        [&](std::size_t, Sum s) { sums[i] = s; });
  }
  const std::size_t last = h - 1;
  Sum* __restrict column = sums.data();
  for (std::size_t y = y0; y < y1; ++y) {
    std::uint8_t* __restrict dst = out + y * w;
    for (std::size_t i = 0; i < span; ++i) dst[i] = average(column[i]);
    const std::uint64_t add = std::uint64_t(y) + ry + 1;
    const std::uint32_t* add_row = rows.data() + (add > last ? last : std::size_t(add)) * span;
    const std::uint32_t* sub_row = rows.data() + (std::uint64_t(y) < ry ? 0 : std::size_t(y - ry)) * span;
    for (std::size_t i = 0; i < span; ++i) column[i] += Sum(add_row[i]) - Sum(sub_row[i]);
  }
}

// The usual radii: both passes as exact integer window sums, and one
// rounding of the total over the (2rx + 1)(2ry + 1) samples at the end.
void feather_exact(std::vector<std::uint8_t>& coverage, std::size_t w, std::size_t h,
                   FeatherRadii radii, const Region& region) {
  const auto [x0, x1, y0, y1, top, bottom] = region;
  const std::size_t span = x1 - x0;
  // The row sums' buffer stays with the thread up to a 4K mask's size: a
  // fresh one of 8 MB for a 1080p mask costs more in page faults and
  // zeroing than the sums themselves. Rows with coverage are written whole
  // below; the others are read as zero.
  constexpr std::size_t kKeptCells = std::size_t{4096} * 2160;
  thread_local std::vector<std::uint32_t> kept;
  std::vector<std::uint32_t> once;
  std::vector<std::uint32_t>& rows = span * h <= kKeptCells ? kept : once;
  if (rows.size() < span * h) {
    rows.clear();
    rows.resize(span * h);
  }
  std::fill(rows.begin(), rows.begin() + std::ptrdiff_t(top * span), 0u);
  std::fill(rows.begin() + std::ptrdiff_t(bottom * span), rows.begin() + std::ptrdiff_t(h * span), 0u);
  // Row sums from the row's prefix sums: inside the raster a window is one
  // difference, which runs as vector code; near the border the clamped
  // positions are counted.
  std::vector<std::uint32_t> prefix(w + 1, 0);
  const std::uint32_t r = radii.x;
  for (std::size_t y = top; y < bottom; ++y) {
    const std::uint8_t* src = coverage.data() + y * w;
    std::uint32_t* dst = rows.data() + y * span - x0;
    if (r == 0) {
      for (std::size_t x = x0; x < x1; ++x) dst[x] = src[x];
      continue;
    }
    std::uint32_t* __restrict pre = prefix.data();
    for (std::size_t i = 0; i < w; ++i) pre[i + 1] = pre[i] + src[i];
    const std::size_t last = w - 1;
    auto clamped = [&](std::size_t x) {
      const std::uint64_t lo_count = x < r ? r - x : 0;
      const std::uint64_t hi = std::uint64_t(x) + r;
      const std::uint64_t hi_count = hi > last ? hi - last : 0;
      const std::size_t a = x < r ? 0 : x - r;
      const std::size_t b = hi > last ? last : std::size_t(hi);
      return std::uint32_t(lo_count * src[0] + hi_count * src[last] + (pre[b + 1] - pre[a]));
    };
    // Columns whose window lies inside the row: [r, w - 1 - r].
    const std::size_t inner_begin = std::max<std::size_t>(x0, r);
    const std::size_t inner_end = w > 2 * std::size_t(r) ? std::min<std::size_t>(x1, w - r) : 0;
    std::size_t x = x0;
    for (; x < std::min(x1, inner_begin); ++x) dst[x] = clamped(x);
    if (inner_begin < inner_end) {
      std::uint32_t* __restrict out = dst;
      for (x = inner_begin; x < inner_end; ++x) out[x] = pre[x + r + 1] - pre[x - r];
    }
    for (x = std::max(x, inner_end); x < x1; ++x) dst[x] = clamped(x);
  }
  const RoundedQuotient average((2 * std::uint64_t(radii.x) + 1) * (2 * std::uint64_t(radii.y) + 1));
  std::uint8_t* out = coverage.data() + x0;
  if (radii.y == 0) {
    for (std::size_t y = y0; y < y1; ++y)
      for (std::size_t i = 0; i < span; ++i) out[y * w + i] = average(rows[y * span + i]);
    return;
  }
  const std::uint64_t samples = (2 * std::uint64_t(radii.x) + 1) * (2 * std::uint64_t(radii.y) + 1);
  if (samples * 255 <= std::numeric_limits<std::uint32_t>::max()) {
    slide_columns<std::uint32_t>(rows, span, h, radii.y, y0, y1, average, out, w);
  } else {
    slide_columns<std::uint64_t>(rows, span, h, radii.y, y0, y1, average, out, w);
  }
}

}  // namespace

bool mask_has_drawing_items(const core::PathStack& stack) noexcept {
  return std::any_of(stack.items.begin(), stack.items.end(), draws);
}

FeatherRadii mask_feather_radii(const MaskBounds& b, std::uint32_t width, std::uint32_t height,
                                float soft_edge) noexcept {
  const float e = std::fmax(soft_edge, 0.0f);
  if (!(e > 0.0f)) return {};
  const float w = float(std::max<std::uint32_t>(width, 1));
  const float h = float(std::max<std::uint32_t>(height, 1));
  const double rx = core::round_half_away(double(e) * w / double(extent(b.min_x, b.max_x)));
  const double ry = core::round_half_away(double(e) * h / double(extent(b.min_y, b.max_y)));
  return {core::saturating_cast<std::uint32_t>(rx), core::saturating_cast<std::uint32_t>(ry)};
}

void feather_mask_coverage(std::vector<std::uint8_t>& coverage, std::uint32_t width,
                           std::uint32_t height, FeatherRadii radii) {
  const std::size_t w = width, h = height;
  if (w == 0 || h == 0 || coverage.size() < w * h || (radii.x == 0 && radii.y == 0)) return;
  // Only the neighbourhood of covered pixels changes: every sample of a
  // window lies within the window's span clamped to the raster.
  std::size_t top = h, bottom = 0, left = w, right = 0;
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = coverage.data() + y * w;
    const std::uint8_t* first = std::find_if(row, row + w, [](std::uint8_t v) { return v != 0; });
    if (first == row + w) continue;
    const std::size_t last =
        w - 1 - std::size_t(std::find_if(std::make_reverse_iterator(row + w),
                                         std::make_reverse_iterator(row),
                                         [](std::uint8_t v) { return v != 0; }) -
                            std::make_reverse_iterator(row + w));
    top = std::min(top, y);
    bottom = y + 1;
    left = std::min(left, std::size_t(first - row));
    right = std::max(right, last + 1);
  }
  if (top >= bottom) return;
  auto grow = [](std::size_t lo, std::size_t hi, std::uint32_t r, std::size_t n) {
    const std::size_t a = lo > r ? lo - r : 0;
    const std::size_t b = std::uint64_t(n - hi) > r ? hi + r : n;
    return std::pair{a, b};
  };
  const auto [x0, x1] = grow(left, right, radii.x, w);
  const auto [y0, y1] = grow(top, bottom, radii.y, h);
  const Region region{x0, x1, y0, y1, top, bottom};
  if (radii.x <= kExactRadius && radii.y <= kExactRadius) {
    feather_exact(coverage, w, h, radii, region);
  } else {
    feather_wide(coverage, w, h, radii, region);
  }
}

std::vector<std::uint8_t> rasterize_mask_coverage(const core::PathStack& stack,
                                                  const MaskBounds& bounds, std::uint32_t width,
                                                  std::uint32_t height, float soft_edge) {
  if (!mask_has_drawing_items(stack)) return {};
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  const PixelMapping map = mapping_for(bounds, w, h);
  std::vector<std::uint8_t> acc(std::size_t{w} * h, 0);
  CoverageRaster raster(w, h);
  ItemFiller filler(raster, w, h);
  bool first = true;
  for (const core::PathItem& item : stack.items) {
    if (!draws(item)) continue;
    raster.begin_item();
    const bool filled = filler.fill(item.path, map);
    // The first item sets the mask whatever its operation; the accumulator
    // is still empty around it.
    const bool sets = first;
    first = false;
    const PathOperation op = item.operation;
    // Under Intersect nothing survives outside the item: rows it does not
    // reach are cleared, and so is the rest of each row it reaches.
    std::size_t cleared_to = 0;
    const bool clears = !sets && op == PathOperation::Intersect;
    if (filled) {
      raster.sweep([&](std::size_t y, std::size_t begin, std::size_t end, const std::uint8_t* a) {
        std::uint8_t* row = acc.data() + y * w;
        if (clears) {
          std::fill(acc.data() + cleared_to * w, row, 0);
          cleared_to = y + 1;
          std::fill(row, row + begin, 0);
          std::fill(row + end, row + w, 0);
        }
        if (sets) {
          std::copy(a + begin, a + end, row + begin);
          return;
        }
        combine_row(op, row + begin, a + begin, end - begin);
      });
    }
    if (clears) std::fill(acc.begin() + std::ptrdiff_t(cleared_to * w), acc.end(), 0);
  }
  feather_mask_coverage(acc, w, h, mask_feather_radii(bounds, w, h, soft_edge));
  return acc;
}

}  // namespace quorble::render
