#include "ui/path_editor/point_ops.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quorble::ui::path_editor {

namespace {

using core::PathSegment;
using core::PathSegmentKind;

constexpr float kPointOpsSameSq = 0.001f;
constexpr float kPointOpsHandleEps = 1e-8f;

Vec2 point_ops_lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
float point_ops_len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool point_ops_is(const Path& p, std::size_t i, PathSegmentKind k) {
  return i < p.segments.size() && p.segments[i].kind == k;
}
bool point_ops_closed(const Path& p) {
  return !p.segments.empty() && p.segments.back().kind == PathSegmentKind::Close;
}

// The MoveTo point of the subpath holding segment i.
std::optional<Vec2> point_ops_subpath_start(const Path& p, std::size_t i) {
  for (std::size_t j = std::min(i + 1, p.segments.size()); j-- > 0;) {
    if (p.segments[j].kind == PathSegmentKind::MoveTo) return p.segments[j].points[0];
  }
  return std::nullopt;
}

// A segment followed by Close whose anchor only returns to its subpath's
// start.
bool point_ops_returns_to_start(const Path& p, std::size_t i) {
  if (!point_ops_is(p, i + 1, PathSegmentKind::Close)) return false;
  const auto a = segment_anchor(p.segments[i]);
  const auto s = point_ops_subpath_start(p, i);
  return a && s && path_distance_sq(*a, *s) < kPointOpsSameSq;
}

}  // namespace

float path_distance_sq(Vec2 a, Vec2 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
float path_distance(Vec2 a, Vec2 b) { return std::sqrt(path_distance_sq(a, b)); }

std::optional<Vec2> segment_anchor(const PathSegment& segment) { return segment.end_point(); }

std::optional<Vec2> get_last_point_before(const Path& path, std::size_t i) {
  if (i == 0) return std::nullopt;
  for (std::size_t j = std::min(i, path.segments.size()); j-- > 0;) {
    if (const auto a = segment_anchor(path.segments[j])) return a;
  }
  return std::nullopt;
}

Vec2 cubic_point(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
  const float u = 1.0f - t;
  return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}
Vec2 quad_point(Vec2 p0, Vec2 p1, Vec2 p2, float t) {
  const float u = 1.0f - t;
  return p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t);
}

bool add_vertex_at(Path& path, std::size_t i, float t) {
  if (i >= path.segments.size()) return false;
  const PathSegment seg = path.segments[i];
  if (seg.kind != PathSegmentKind::LineTo && seg.kind != PathSegmentKind::CubicTo) return false;
  t = std::clamp(std::isnan(t) ? 0.5f : t, 0.05f, 0.95f);
  const Vec2 p0 = get_last_point_before(path, i).value_or(Vec2{});
  const auto at = path.segments.begin() + static_cast<std::ptrdiff_t>(i) + 1;
  if (seg.kind == PathSegmentKind::LineTo) {
    const Vec2 p1 = seg.points[0];
    path.segments[i] = PathSegment::line_to(point_ops_lerp(p0, p1, t));
    path.segments.insert(at, PathSegment::line_to(p1));
    return true;
  }
  const Vec2 p1 = seg.points[0], p2 = seg.points[1], p3 = seg.points[2];
  const Vec2 p01 = point_ops_lerp(p0, p1, t), p12 = point_ops_lerp(p1, p2, t), p23 = point_ops_lerp(p2, p3, t);
  const Vec2 p012 = point_ops_lerp(p01, p12, t), p123 = point_ops_lerp(p12, p23, t);
  const Vec2 mid = point_ops_lerp(p012, p123, t);
  path.segments[i] = PathSegment::cubic_to(p01, p012, mid);
  path.segments.insert(at, PathSegment::cubic_to(p123, p23, p3));
  return true;
}

bool delete_anchor(Path& path, std::size_t i) {
  auto& s = path.segments;
  if (i >= s.size() || s[i].kind == PathSegmentKind::Close) return false;
  const bool closed = point_ops_closed(path);
  if (i > 0) {
    const std::optional<Vec2> prev = get_last_point_before(path, i);
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < s.size() && s[i].kind == PathSegmentKind::CubicTo && prev) s[i].points[0] = *prev;
  } else {
    if (s.size() == 1 || s[1].kind == PathSegmentKind::Close) {
      s.clear();
      return true;
    }
    const std::optional<Vec2> old_start = segment_anchor(s[0]);
    const std::optional<Vec2> new_start = segment_anchor(s[1]);
    s.erase(s.begin());
    if (new_start) s[0] = PathSegment::move_to(*new_start);
    if (closed && old_start && new_start && s.size() >= 2 && s.back().kind == PathSegmentKind::Close) {
      PathSegment& last = s[s.size() - 2];
      const std::size_t n = last.point_count();
      if (n > 0 && path_distance_sq(last.points[n - 1], *old_start) < kPointOpsSameSq) last.points[n - 1] = *new_start;
    }
  }
  std::size_t anchors = 0;
  for (std::size_t j = 0; j < s.size(); ++j) {
    if (s[j].kind == PathSegmentKind::Close || point_ops_returns_to_start(path, j)) continue;
    ++anchors;
  }
  if (anchors <= 2 && point_ops_closed(path)) {
    const bool drop_return = s.size() >= 2 && point_ops_returns_to_start(path, s.size() - 2);
    s.pop_back();
    if (drop_return) s.pop_back();
  }
  return true;
}

void close_open_path(Path& path, std::size_t i) {
  auto& s = path.segments;
  if (s.empty() || point_ops_closed(path) || i >= s.size() || s[i].kind == PathSegmentKind::Close) return;
  const Vec2 e = *segment_anchor(s[i]);
  const PathSegment& last = s.back();
  Vec2 f = e;
  switch (last.kind) {
    case PathSegmentKind::CubicTo: f = last.points[2] * 2.0f - last.points[1]; break;
    case PathSegmentKind::MoveTo:
    case PathSegmentKind::LineTo: f = last.points[0]; break;
    default: break;
  }
  Vec2 g = e;
  if (point_ops_is(path, i + 1, PathSegmentKind::CubicTo)) g = e * 2.0f - s[i + 1].points[0];
  s.push_back(PathSegment::cubic_to(f, g, e));
  s.push_back(PathSegment::close());
}

void translate_anchor(Path& path, std::size_t i, Vec2 d) {
  auto& s = path.segments;
  if (i >= s.size()) return;
  switch (s[i].kind) {
    case PathSegmentKind::MoveTo:
    case PathSegmentKind::LineTo: s[i].points[0] = s[i].points[0] + d; break;
    case PathSegmentKind::QuadTo:
      s[i].points[0] = s[i].points[0] + d;
      s[i].points[1] = s[i].points[1] + d;
      break;
    case PathSegmentKind::CubicTo:
      s[i].points[1] = s[i].points[1] + d;
      s[i].points[2] = s[i].points[2] + d;
      break;
    case PathSegmentKind::Close: return;
  }
  if (point_ops_is(path, i + 1, PathSegmentKind::CubicTo)) s[i + 1].points[0] = s[i + 1].points[0] + d;
  if (s[i].kind != PathSegmentKind::MoveTo) return;
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j].kind == PathSegmentKind::MoveTo) break;
    if (s[j].kind == PathSegmentKind::Close) {
      if (j > 0 && s[j - 1].kind == PathSegmentKind::CubicTo && j - 1 != i) {
        s[j - 1].points[1] = s[j - 1].points[1] + d;
        s[j - 1].points[2] = s[j - 1].points[2] + d;
      }
      break;
    }
  }
}

bool toggle_anchor_handles(Path& path, std::size_t i) {
  auto& s = path.segments;
  if (i >= s.size() || s[i].kind == PathSegmentKind::Close) return false;
  const Vec2 f = *segment_anchor(s[i]);
  const bool in_cubic = s[i].kind == PathSegmentKind::CubicTo;
  const bool out_cubic = point_ops_is(path, i + 1, PathSegmentKind::CubicTo);
  const bool has = (in_cubic && path_distance_sq(s[i].points[1], f) > kPointOpsHandleEps) ||
                   (out_cubic && path_distance_sq(s[i + 1].points[0], f) > kPointOpsHandleEps);
  if (has) {
    if (in_cubic) s[i].points[1] = f;
    if (out_cubic) s[i + 1].points[0] = f;
    return true;
  }
  std::optional<Vec2> p;
  if (i > 0 && s[i - 1].kind != PathSegmentKind::Close) p = get_last_point_before(path, i);
  std::optional<Vec2> n;
  if (i + 1 < s.size() && s[i + 1].kind != PathSegmentKind::Close && s[i + 1].kind != PathSegmentKind::MoveTo) {
    n = segment_anchor(s[i + 1]);
  }
  Vec2 u;
  if (p && n) {
    u = *n - *p;
  } else if (n) {
    u = *n - f;
  } else if (p) {
    u = f - *p;
  } else {
    return false;
  }
  const float len = point_ops_len(u);
  if (!(len * len > kPointOpsHandleEps)) return false;
  u = u * (1.0f / len);
  if (p && s[i].kind != PathSegmentKind::MoveTo) {
    const Vec2 h_in = f - u * (path_distance(f, *p) / 3.0f);
    PathSegment& seg = s[i];
    if (seg.kind == PathSegmentKind::LineTo) {
      seg = PathSegment::cubic_to(*p, h_in, f);
    } else if (seg.kind == PathSegmentKind::QuadTo) {
      seg = PathSegment::cubic_to(*p + (seg.points[0] - *p) * (2.0f / 3.0f), h_in, f);
    } else if (seg.kind == PathSegmentKind::CubicTo) {
      seg.points[1] = h_in;
    }
  }
  if (n) {
    const Vec2 h_out = f + u * (path_distance(f, *n) / 3.0f);
    PathSegment& seg = s[i + 1];
    if (seg.kind == PathSegmentKind::LineTo) {
      seg = PathSegment::cubic_to(h_out, *n, *n);
    } else if (seg.kind == PathSegmentKind::QuadTo) {
      seg = PathSegment::cubic_to(h_out, *n + (seg.points[0] - *n) * (2.0f / 3.0f), *n);
    } else if (seg.kind == PathSegmentKind::CubicTo) {
      seg.points[0] = h_out;
    }
  }
  return true;
}

std::optional<PointHit> find_nearest_point(const Path& path, Vec2 q,
                                           std::optional<std::array<std::size_t, 2>> selected) {
  const auto& s = path.segments;
  std::optional<PointHit> best;
  const auto offer = [&](std::size_t seg, std::uint8_t kind, Vec2 at, float radius) {
    const float d = path_distance(at, q);
    if (!(d < radius)) return;
    if (!best || d < best->distance) best = PointHit{seg, kind, at, d};
  };
  const bool closed = point_ops_closed(path);
  const bool has_sel = selected && (*selected)[1] == 0;
  const std::size_t sel = has_sel ? (*selected)[0] : 0;
  // The segment drawn last before the final Close (its anchor repeats the
  // start).
  const std::size_t no_closing = static_cast<std::size_t>(-1);
  const std::size_t closing = closed && s.size() >= 2 ? s.size() - 2 : no_closing;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const PathSegment& seg = s[i];
    if (seg.kind == PathSegmentKind::Close) continue;
    if (!(closing != no_closing && closing == i)) offer(i, 0, *segment_anchor(seg), kAnchorHitRadius);
    if (seg.kind == PathSegmentKind::QuadTo) offer(i, 1, seg.points[0], kHandleHitRadius);
    if (seg.kind == PathSegmentKind::CubicTo && has_sel) {
      if (sel + 1 == i) offer(i, 1, seg.points[0], kHandleHitRadius);
      if (sel == i || (sel == 0 && closing != no_closing && closing == i)) {
        offer(i, 2, seg.points[1], kHandleHitRadius);
      }
    }
  }
  return best;
}

std::array<float, 2> closest_point_on_cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 q) {
  const auto dist = [&](float t) { return path_distance(cubic_point(p0, p1, p2, p3, t), q); };
  float best_t = 0.0f;
  float best_d = dist(0.0f);
  for (int i = 1; i <= 20; ++i) {
    const float t = static_cast<float>(i) / 20.0f;
    const float d = dist(t);
    if (d < best_d) {
      best_d = d;
      best_t = t;
    }
  }
  float lo = std::max(best_t - 0.05f, 0.0f), hi = std::min(best_t + 0.05f, 1.0f);
  for (int r = 0; r < 16; ++r) {
    const float third = (hi - lo) / 3.0f;
    const float m1 = lo + third, m2 = hi - third;
    if (dist(m1) < dist(m2)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  const float t = (lo + hi) * 0.5f;
  return {t, dist(t)};
}

std::optional<CurveHit> find_nearest_curve_point(const Path& path, Vec2 q) {
  Vec2 c{};
  std::optional<CurveHit> best;
  float best_d = kCurveHitRadius;
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    const PathSegment& seg = path.segments[i];
    switch (seg.kind) {
      case PathSegmentKind::MoveTo: c = seg.points[0]; break;
      case PathSegmentKind::LineTo: {
        const Vec2 p = seg.points[0];
        const Vec2 d = p - c;
        const float l2 = d.x * d.x + d.y * d.y;
        float t = 0.0f;
        if (!(l2 < kPointOpsSameSq)) t = std::clamp(((q.x - c.x) * d.x + (q.y - c.y) * d.y) / l2, 0.0f, 1.0f);
        const float dist = path_distance(c + d * t, q);
        if (dist < best_d) {
          best_d = dist;
          best = CurveHit{i, t};
        }
        c = p;
        break;
      }
      case PathSegmentKind::CubicTo: {
        const auto [t, dist] = closest_point_on_cubic(c, seg.points[0], seg.points[1], seg.points[2], q);
        if (dist < best_d) {
          best_d = dist;
          best = CurveHit{i, t};
        }
        c = seg.points[2];
        break;
      }
      case PathSegmentKind::QuadTo: c = seg.points[1]; break;
      case PathSegmentKind::Close: break;
    }
  }
  return best;
}

}  // namespace quorble::ui::path_editor
