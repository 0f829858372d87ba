#include "core/types/path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "core/base/text.h"

namespace quorble::core {

namespace {

// The single-precision value nearest to 4(sqrt(2) - 1)/3 (bits 0x3F0D6289):
// places the control points of a quarter-circle cubic.
constexpr float kCircle = 0.5522848f;
constexpr float kPathEpsilon = std::numeric_limits<float>::epsilon();

std::string numbered_name(std::uint64_t n) { return "Path " + std::to_string(n); }

template <class Set>
std::string first_free_name(const Set& taken) {
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = numbered_name(n);
    if (!taken.contains(candidate)) return candidate;
  }
}

void hash_path(const Path& path, Hasher& h, bool wide_kind) noexcept {
  h.write_len(path.segments.size());
  for (const PathSegment& s : path.segments) {
    const auto kind = static_cast<std::uint8_t>(s.kind);
    if (wide_kind)
      h.write_u64(kind);
    else
      h.write_u8(kind);
    for (const Vec2& p : s.used_points()) {
      h.write_f32(p.x);
      h.write_f32(p.y);
    }
  }
}

void hash_stack(const PathStack& stack, Hasher& h, bool wide_kind) noexcept {
  h.write_len(stack.items.size());
  for (const PathItem& item : stack.items) {
    h.write_bool(item.enabled);
    h.write_u64(static_cast<std::uint8_t>(item.operation));
    hash_path(item.path, h, wide_kind);
  }
}

}  // namespace

bool operator==(const PathSegment& a, const PathSegment& b) noexcept {
  if (a.kind != b.kind) return false;
  for (std::size_t i = 0; i < a.point_count(); ++i)
    if (!(a.points[i] == b.points[i])) return false;
  return true;
}

Path Path::rectangle(float width, float height) {
  const float hw = std::fabs(width) / 2.0f;
  const float hh = std::fabs(height) / 2.0f;
  Path p;
  p.segments = {
      PathSegment::move_to({-hw, -hh}), PathSegment::line_to({hw, -hh}),
      PathSegment::line_to({hw, hh}),   PathSegment::line_to({-hw, hh}),
      PathSegment::close(),
  };
  return p;
}

Path Path::ellipse(float width, float height) {
  const float rx = std::fabs(width) / 2.0f;
  const float ry = std::fabs(height) / 2.0f;
  const float k = kCircle;
  Path p;
  p.segments = {
      PathSegment::move_to({rx, 0.0f}),
      PathSegment::cubic_to({rx, k * ry}, {k * rx, ry}, {0.0f, ry}),
      PathSegment::cubic_to({-k * rx, ry}, {-rx, k * ry}, {-rx, 0.0f}),
      PathSegment::cubic_to({-rx, -k * ry}, {-k * rx, -ry}, {0.0f, -ry}),
      PathSegment::cubic_to({k * rx, -ry}, {rx, -k * ry}, {rx, 0.0f}),
      PathSegment::close(),
  };
  return p;
}

Path Path::rounded_rectangle(float width, float height, float corner_radius) {
  const float hw = std::fabs(width) / 2.0f;
  const float hh = std::fabs(height) / 2.0f;
  float r = std::fmax(corner_radius, 0.0f);  // NaN counts as 0
  r = std::fmin(r, hw);
  r = std::fmin(r, hh);
  if (r <= kPathEpsilon) return rectangle(width, height);
  const float c = kCircle * r;
  Path p;
  p.segments = {
      PathSegment::move_to({-hw + r, -hh}),
      PathSegment::line_to({hw - r, -hh}),
      PathSegment::cubic_to({hw - r + c, -hh}, {hw, -hh + r - c}, {hw, -hh + r}),
      PathSegment::line_to({hw, hh - r}),
      PathSegment::cubic_to({hw, hh - r + c}, {hw - r + c, hh}, {hw - r, hh}),
      PathSegment::line_to({-hw + r, hh}),
      PathSegment::cubic_to({-hw + r - c, hh}, {-hw, hh - r + c}, {-hw, hh - r}),
      PathSegment::line_to({-hw, -hh + r}),
      PathSegment::cubic_to({-hw, -hh + r - c}, {-hw + r - c, -hh}, {-hw + r, -hh}),
      PathSegment::close(),
  };
  return p;
}

Path Path::radial_polygon(std::uint32_t point_count, bool star, float width, float height,
                          float inner_radius_ratio) {
  // Counted in 64 bits: 2n of a stored u32 count overflows 32 bits.
  const std::uint64_t n = std::clamp<std::uint64_t>(point_count, 3, kMaxRadialPoints);
  const std::uint64_t vertex_count = star ? 2 * n : n;
  const float hw = std::fabs(width) / 2.0f;
  const float hh = std::fabs(height) / 2.0f;
  const float v_count = static_cast<float>(vertex_count);

  std::vector<Vec2> v;
  v.reserve(vertex_count);
  if (star) {
    // NaN counts as 0, like a ratio below 0.
    const float rho = std::fmin(std::fmax(inner_radius_ratio, 0.0f), 1.0f);
    for (std::uint64_t i = 0; i < vertex_count; ++i) {
      const float theta = (static_cast<float>(i) * 6.2831855f) / v_count - 1.5707964f;
      const float factor = (i % 2 == 0) ? rho : 1.0f;
      v.push_back({hw * factor * std::cos(theta), hh * factor * std::sin(theta)});
    }
  } else {
    for (std::uint64_t i = 0; i < vertex_count; ++i) {
      const float theta = (static_cast<float>(i) * 6.2831855f) / v_count - 1.5707964f;
      v.push_back({hw * std::cos(theta), -(hh * std::sin(theta))});
    }
    float min_x = v[0].x, max_x = v[0].x, min_y = v[0].y, max_y = v[0].y;
    for (const Vec2& q : v) {
      min_x = std::fmin(min_x, q.x);
      max_x = std::fmax(max_x, q.x);
      min_y = std::fmin(min_y, q.y);
      max_y = std::fmax(max_y, q.y);
    }
    const float span_x = max_x - min_x;
    const float span_y = max_y - min_y;
    const float aw = std::fabs(width);
    const float ah = std::fabs(height);
    const bool fit_x = span_x > 1e-6f;
    const bool fit_y = span_y > 1e-6f;
    for (Vec2& q : v) {
      if (fit_x) {
        const float x = aw * ((q.x - min_x) / span_x - 0.5f);
        const float y = fit_y ? ah * ((q.y - min_y) / span_y - 0.5f) : 0.0f;
        q = {x, y};
      } else if (fit_y) {
        q = {0.0f, ah * ((q.y - min_y) / span_y - 0.5f)};
      } else {
        q = {0.0f, 0.0f};
      }
    }
  }

  Path p;
  p.segments.reserve(vertex_count + 1);
  p.segments.push_back(PathSegment::move_to(v[0]));
  for (std::uint64_t i = 1; i < vertex_count; ++i) p.segments.push_back(PathSegment::line_to(v[i]));
  p.segments.push_back(PathSegment::close());
  return p;
}

std::size_t Path::anchor_count() const noexcept {
  std::size_t m = 0;
  bool has_close = false;
  std::optional<Vec2> first_move;
  std::optional<Vec2> last_end;
  for (const PathSegment& s : segments) {
    if (s.kind == PathSegmentKind::Close) {
      has_close = true;
      continue;
    }
    ++m;
    if (s.kind == PathSegmentKind::MoveTo && !first_move) first_move = s.points[0];
    last_end = s.end_point();
  }
  if (has_close && m >= 2 && first_move && last_end && last_end->x == first_move->x &&
      last_end->y == first_move->y)
    return m - 1;
  return m;
}

PathStack PathStack::from_path(Path path) {
  PathStack s;
  s.items.push_back(PathItem{"Path 1", std::move(path), PathOperation::Add, true});
  return s;
}

Path PathStack::source_path() const {
  std::size_t total = 0;
  for (const PathItem& item : items)
    if (item.enabled) total += item.path.segments.size();
  Path out;
  out.segments.reserve(total);
  for (const PathItem& item : items)
    if (item.enabled)
      out.segments.insert(out.segments.end(), item.path.segments.begin(), item.path.segments.end());
  return out;
}

std::size_t PathStack::push_empty_item() {
  std::set<std::string, std::less<>> taken;
  for (const PathItem& item : items) taken.insert(item.name);
  const std::size_t index = items.size();
  items.push_back(PathItem{first_free_name(taken), Path{}, PathOperation::Add, true});
  return index;
}

bool PathStack::ensure_item_names() {
  std::set<std::string, std::less<>> taken;
  for (const PathItem& item : items)
    if (!trim_white_space(item.name).empty()) taken.insert(item.name);
  // Each blank item takes the first free "Path {n}" counting from 1. The set
  // only grows, so that number never decreases from one blank item to the
  // next and the search can resume where it stopped: compound path
  // evaluation names every piece of a many-subpath outline each frame.
  bool assigned = false;
  std::uint64_t n = 1;
  for (PathItem& item : items) {
    if (!trim_white_space(item.name).empty()) continue;
    std::string name = numbered_name(n);
    while (taken.contains(name)) name = numbered_name(++n);
    taken.insert(name);
    item.name = std::move(name);
    assigned = true;
  }
  return assigned;
}

bool PathStack::normalize_connected_paths() {
  bool split = false;
  std::vector<PathItem> out;
  out.reserve(items.size());
  for (PathItem& item : items) {
    const auto& segs = item.path.segments;
    std::size_t piece_start = 0;
    bool first_piece = true;
    auto emit = [&](std::size_t from, std::size_t to) {
      PathItem piece;
      piece.name = first_piece ? std::move(item.name) : std::string{};
      piece.path.segments.assign(segs.begin() + static_cast<std::ptrdiff_t>(from),
                                 segs.begin() + static_cast<std::ptrdiff_t>(to));
      piece.operation = item.operation;
      piece.enabled = item.enabled;
      out.push_back(std::move(piece));
      if (!first_piece) split = true;
      first_piece = false;
    };
    for (std::size_t i = 1; i < segs.size(); ++i) {
      if (segs[i].kind == PathSegmentKind::MoveTo) {
        emit(piece_start, i);
        piece_start = i;
      }
    }
    emit(piece_start, segs.size());  // also the single empty piece of an empty path
  }
  items = std::move(out);
  const bool named = ensure_item_names();
  return split || named;
}

void hash_into(const Path& path, Hasher& hasher) noexcept { hash_path(path, hasher, true); }
void hash_content(const Path& path, Hasher& hasher) noexcept { hash_path(path, hasher, false); }
void hash_into(const PathStack& stack, Hasher& hasher) noexcept { hash_stack(stack, hasher, true); }
void hash_content(const PathStack& stack, Hasher& hasher) noexcept {
  hash_stack(stack, hasher, false);
}

bool is_finite(const Path& path) noexcept {
  for (const PathSegment& s : path.segments)
    for (const Vec2& p : s.used_points())
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

}  // namespace quorble::core
