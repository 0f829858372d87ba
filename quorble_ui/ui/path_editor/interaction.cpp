#include "ui/path_editor/interaction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorble::ui::path_editor {

namespace {

using core::PathSegment;
using core::PathSegmentKind;
using editor_state::PathEditingState;
using editor_state::PathPointRef;
using editor_state::PathStackPointRef;
using editor_state::PathTool;

constexpr float kPenResumeRadius = 25.0f;
constexpr float kPenBendRadius = 20.0f;
constexpr float kBodyHitRadius = 18.0f;
constexpr float kSameSq = 0.001f;

std::array<float, 4> path_apply(const core::Mat4& m, std::array<float, 4> v) {
  std::array<float, 4> out{};
  for (int r = 0; r < 4; ++r) {
    out[static_cast<std::size_t>(r)] = m.at(r, 0) * v[0] + m.at(r, 1) * v[1] + m.at(r, 2) * v[2] + m.at(r, 3) * v[3];
  }
  return out;
}

bool path_closed(const core::Path& p) {
  return !p.segments.empty() && p.segments.back().kind == PathSegmentKind::Close;
}

// The direction of v rounded to a multiple of 45 degrees, its length kept.
Vec2 path_snap45(Vec2 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  const float step = std::numbers::pi_v<float> / 4.0f;
  const float a = std::round(std::atan2(v.y, v.x) / step) * step;
  return {len * std::cos(a), len * std::sin(a)};
}

std::optional<Vec2> path_subpath_start(const core::Path& p, std::size_t i) {
  for (std::size_t j = std::min(i + 1, p.segments.size()); j-- > 0;) {
    if (p.segments[j].kind == PathSegmentKind::MoveTo) return p.segments[j].points[0];
  }
  return std::nullopt;
}

bool path_returns_to_start(const core::Path& p, std::size_t i) {
  if (i + 1 >= p.segments.size() || p.segments[i + 1].kind != PathSegmentKind::Close) return false;
  const auto a = segment_anchor(p.segments[i]);
  const auto s = path_subpath_start(p, i);
  return a && s && path_distance_sq(*a, *s) < kSameSq;
}

float path_line_distance(Vec2 c, Vec2 p, Vec2 q) {
  const Vec2 d = p - c;
  const float l2 = d.x * d.x + d.y * d.y;
  float t = 0.0f;
  if (!(l2 < kSameSq)) t = std::clamp(((q.x - c.x) * d.x + (q.y - c.y) * d.y) / l2, 0.0f, 1.0f);
  return path_distance(c + d * t, q);
}

// Even-odd containment of q in the polygon.
bool path_polygon_contains(const std::vector<Vec2>& poly, Vec2 q) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i], b = poly[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

void path_pen_curve_step(PathEditingState& st, core::Path& path, Vec2 s, bool shift, bool& changed) {
  if (path.segments.empty() || path.segments.back().kind != PathSegmentKind::LineTo) {
    if (path.segments.size() == 1 && path.segments[0].kind == PathSegmentKind::MoveTo &&
        path_distance(path.segments[0].points[0], s) < kPenResumeRadius) {
      st.pen_drag = editor_state::PenDrag{path.segments[0].points[0], s};
    }
    return;
  }
  const std::size_t last = path.segments.size() - 1;
  const Vec2 u = path.segments[last].points[0];
  const std::optional<Vec2> prev = get_last_point_before(path, last);
  if (st.line_pending_curve) {
    const Vec2 c1 = st.pending_out_handle.value_or(prev.value_or(u));
    path.segments[last] = PathSegment::cubic_to(c1, u, u);
    st.line_pending_curve = false;
    st.pen_drag = editor_state::PenDrag{u, s};
    st.pen_shift = shift;
    changed = true;
  } else if (path_distance(s, u) < kPenBendRadius) {
    const Vec2 p = prev.value_or(u);
    Vec2 d = (s - u) * 0.33f;
    const float dl = 0.33f * path_distance(s, u);
    if (dl <= 0.001f) d = {dl, 0.0f};
    path.segments[last] = PathSegment::cubic_to(p + d, u - d, u);
    st.pen_drag = editor_state::PenDrag{p, s};
    st.pen_shift = shift;
    changed = true;
  }
}

bool path_pen(PathEditingState& st, core::Path& path, PathPointerInput& in) {
  bool changed = false;
  auto& s = path.segments;
  // 1. Double click near the last subpath's start closes it.
  if (const auto dc = std::exchange(in.double_click, std::nullopt)) {
    std::optional<std::size_t> start;
    for (std::size_t j = s.size(); j-- > 0;) {
      if (s[j].kind == PathSegmentKind::MoveTo) {
        start = j;
        break;
      }
    }
    if (start && path_distance(s[*start].points[0], *dc) < kPenResumeRadius) {
      in.click.reset();
      close_open_path(path, *start);
      st.tool = PathTool::Select;
      st.selected_point.reset();
      st.continuing_path = st.prepend_to_start = st.line_pending_curve = false;
      st.point_drag.reset();
      changed = true;
    }
  }
  // 2. Click.
  if (const auto click = std::exchange(in.click, std::nullopt); click && in.on_canvas) {
    const Vec2 q = *click;
    if (in.ctrl_or_command) {
      if (const auto hit = find_nearest_curve_point(path, q); hit && add_vertex_at(path, hit->segment, hit->t)) {
        st.selected_point = PathPointRef{hit->segment + 1, 0};
        changed = true;
      }
    } else {
      std::optional<std::array<std::size_t, 2>> sel;
      if (st.selected_point) sel = std::array<std::size_t, 2>{st.selected_point->segment, st.selected_point->kind};
      const auto hit = find_nearest_point(path, q, sel);
      if (hit && hit->kind != 0) {
        st.point_drag.reset();
      } else if (hit && in.alt) {
        if (toggle_anchor_handles(path, hit->segment)) {
          st.selected_point = PathPointRef{hit->segment, 0};
          st.continuing_path = hit->segment + 1 == s.size();
          changed = true;
        }
      } else if (hit) {
        const bool last = hit->segment + 1 == s.size();
        const bool first = hit->segment == 0 && s[0].kind == PathSegmentKind::MoveTo;
        st.selected_point = PathPointRef{hit->segment, 0};
        st.continuing_path = last || first;
        st.prepend_to_start = first && !last;
        st.point_drag.reset();
      } else if (s.empty() || path_closed(path)) {
        s.push_back(PathSegment::move_to(q));
        st.continuing_path = true;
        st.prepend_to_start = false;
        changed = true;
      } else if (st.continuing_path && !st.prepend_to_start) {
        s.push_back(PathSegment::line_to(q));
        st.line_pending_curve = true;
        st.selected_point.reset();
        changed = true;
      } else if (st.continuing_path) {
        const Vec2 old_first = *segment_anchor(s[0]);
        s[0] = PathSegment::move_to(q);
        s.insert(s.begin() + 1, PathSegment::line_to(old_first));
        st.selected_point = PathPointRef{0, 0};
        changed = true;
      } else {
        st.selected_point.reset();
      }
    }
  }
  // 3. Drag start.
  if (in.drag_start && !st.point_drag && in.on_canvas) {
    const Vec2 p = *std::exchange(in.drag_start, std::nullopt);
    std::optional<std::array<std::size_t, 2>> sel;
    if (st.selected_point) sel = std::array<std::size_t, 2>{st.selected_point->segment, st.selected_point->kind};
    if (const auto hit = find_nearest_point(path, p, sel)) {
      if (hit->kind == 0) {
        st.selected_point = PathPointRef{hit->segment, 0};
        st.continuing_path = st.prepend_to_start = false;
      }
      st.point_drag = editor_state::PathPointDrag{hit->segment, hit->kind, p, hit->position};
    } else if (s.empty() || path_closed(path)) {
      s.push_back(PathSegment::move_to(p));
      st.continuing_path = true;
      st.prepend_to_start = false;
      st.pen_drag = editor_state::PenDrag{p, p};
      changed = true;
    } else if (st.continuing_path && !st.prepend_to_start) {
      s.push_back(PathSegment::line_to(p));
      st.line_pending_curve = true;
      st.selected_point.reset();
      path_pen_curve_step(st, path, p, in.shift, changed);
    } else if (st.continuing_path) {
      const Vec2 a = *segment_anchor(s[0]);
      s[0] = PathSegment::move_to(p);
      s.insert(s.begin() + 1, PathSegment::cubic_to(p, a, a));
      st.pen_drag = editor_state::PenDrag{p, p};
      st.selected_point = PathPointRef{0, 0};
      changed = true;
    } else {
      path_pen_curve_step(st, path, p, in.shift, changed);
    }
  } else if (in.drag_start && !in.on_canvas) {
    in.drag_start.reset();
  }
  // 4. Drag.
  if (in.drag) changed |= handle_path_dragging(st, path, *in.drag, in.alt, in.shift);
  // 5. Release.
  if (in.drag_released) {
    in.drag_released = false;
    if (st.pen_drag) {
      st.pen_drag.reset();
      st.pen_shift = false;
      st.line_pending_curve = false;
      changed = true;
    }
    if (st.point_drag) {
      st.point_drag.reset();
      changed = true;
    }
  }
  // 6. A plain click leaves the segment it added straight: a later drag
  // must not bend it.
  if (in.response_clicked && st.line_pending_curve && !st.pen_drag && !st.point_drag) {
    if (!s.empty() && s.back().kind == PathSegmentKind::LineTo) st.pending_out_handle.reset();
    st.line_pending_curve = false;
    changed = true;
  }
  // 7. Delete the selected anchor.
  if (in.delete_pressed && st.selected_point && st.selected_point->kind == 0) {
    in.delete_pressed = false;
    if (delete_anchor(path, st.selected_point->segment)) {
      st.selected_point.reset();
      changed = true;
    }
  }
  return changed;
}

bool path_shape(PathEditingState& st, core::Path& path, PathPointerInput& in) {
  bool changed = false;
  if (const auto s = std::exchange(in.drag_start, std::nullopt); s && in.on_canvas) {
    st.shape_origin = *s;
    st.shape_base_length = path.segments.size();
  }
  if (in.drag && st.shape_origin && st.shape_base_length) {
    const Vec2 o = *st.shape_origin, p = *in.drag;
    Vec2 d = p - o;
    if (in.shift) {
      const float m = std::max(std::fabs(d.x), std::fabs(d.y));
      d = {std::signbit(d.x) && d.x != 0.0f ? -m : m, std::signbit(d.y) && d.y != 0.0f ? -m : m};
    }
    if (std::fabs(d.x) > 0.01f && std::fabs(d.y) > 0.01f) {
      path.segments.resize(std::min(*st.shape_base_length, path.segments.size()));
      const float w = std::fabs(d.x), h = std::fabs(d.y);
      core::Path shape;
      switch (st.tool) {
        case PathTool::Rectangle: shape = core::Path::rectangle(w, h); break;
        case PathTool::Circle: shape = core::Path::ellipse(w, h); break;
        case PathTool::Star: shape = core::Path::radial_polygon(5, true, w, h, 0.5f); break;
        default: shape = core::Path::radial_polygon(5, false, w, h, 0.01f); break;
      }
      const Vec2 centre = o + d * 0.5f;
      for (PathSegment seg : shape.segments) {
        for (std::size_t k = 0; k < seg.point_count(); ++k) seg.points[k] = seg.points[k] + centre;
        path.segments.push_back(seg);
      }
      changed = true;
    }
  }
  if (in.drag_released) {
    in.drag_released = false;
    if (st.shape_origin) {
      st.shape_origin.reset();
      st.shape_base_length.reset();
      st.tool = PathTool::Select;
      st.continuing_path = st.prepend_to_start = false;
      st.selected_point.reset();
    }
  }
  return changed;
}

}  // namespace

bool PathSpace::usable() const {
  return image[2] - image[0] > 1.1920929e-7f && image[3] - image[1] > 1.1920929e-7f;
}

Vec2 PathSpace::screen_to_local(std::array<float, 2> q) const {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float cx = (w / 2.0f) * (2.0f * (q[0] - image[0]) / (image[2] - image[0]) - 1.0f);
  const float cy = -(h / 2.0f) * (2.0f * (q[1] - image[1]) / (image[3] - image[1]) - 1.0f);
  const auto l = path_apply(inverse, {cx, cy, 0.0f, 1.0f});
  return {l[0], l[1]};
}

std::array<float, 2> PathSpace::local_to_screen(Vec2 p) const {
  const auto c = path_apply(global, {p.x, p.y, 0.0f, 1.0f});
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float nx = w > 0.0f ? c[0] / (w / 2.0f) : 0.0f;
  const float ny = h > 0.0f ? c[1] / (h / 2.0f) : 0.0f;
  return {image[0] + (nx + 1.0f) * 0.5f * (image[2] - image[0]), image[1] + (1.0f - ny) * 0.5f * (image[3] - image[1])};
}

bool handle_path_dragging(PathEditingState& st, core::Path& path, Vec2 p, bool alt, bool shift) {
  auto& s = path.segments;
  if (st.point_drag) {
    const auto& d = *st.point_drag;
    if (d.segment >= s.size()) return false;
    const Vec2 g = p - d.pointer_at_press + d.point_at_press;
    PathSegment& seg = s[d.segment];
    if (d.kind == 0) {
      Vec2 target = g;
      const auto prev = get_last_point_before(path, d.segment);
      if (d.segment > 0 && shift && prev) target = *prev + path_snap45(p - *prev);
      if (const auto a = segment_anchor(seg)) translate_anchor(path, d.segment, target - *a);
    } else if (d.kind == 1) {
      if (seg.kind == PathSegmentKind::QuadTo || seg.kind == PathSegmentKind::CubicTo) seg.points[0] = g;
      if (seg.kind == PathSegmentKind::CubicTo && alt && d.segment > 0 &&
          s[d.segment - 1].kind == PathSegmentKind::CubicTo) {
        const Vec2 a = s[d.segment - 1].points[2];
        s[d.segment - 1].points[1] = a * 2.0f - g;
      }
    } else if (seg.kind == PathSegmentKind::CubicTo) {
      seg.points[1] = g;
      if (alt && d.segment + 1 < s.size() && s[d.segment + 1].kind == PathSegmentKind::CubicTo) {
        s[d.segment + 1].points[0] = seg.points[2] * 2.0f - g;
      }
    }
    return true;
  }
  if (st.pen_drag) {
    Vec2 cur = p;
    if (shift) cur = st.pen_drag->press + path_snap45(p - st.pen_drag->press);
    st.pen_shift = shift;
    st.pen_drag->current = cur;
    if (!st.prepend_to_start) {
      if (!s.empty() && s.back().kind == PathSegmentKind::CubicTo) {
        const Vec2 e = s.back().points[2];
        s.back().points[1] = e * 2.0f - cur;
        st.pending_out_handle = cur;
        return true;
      }
      if (s.size() == 1 && s[0].kind == PathSegmentKind::MoveTo) st.pending_out_handle = cur;
      return false;
    }
    if (s.size() > 1 && s[1].kind == PathSegmentKind::CubicTo) {
      s[1].points[0] = cur;
      return true;
    }
  }
  return false;
}

bool handle_path_interactions(PathEditingState& state, core::Path& path, PathPointerInput& input) {
  switch (state.tool) {
    case PathTool::Pen: return path_pen(state, path, input);
    case PathTool::Rectangle:
    case PathTool::Circle:
    case PathTool::Star:
    case PathTool::Polygon: return path_shape(state, path, input);
    case PathTool::Select: break;
  }
  return false;
}

StackHit hit_test_stack(const core::PathStack& stack, Vec2 q, const std::set<PathStackPointRef>& selected) {
  std::optional<stack_hit::Point> best_point;
  float best_d = INFINITY;
  for (std::size_t n = 0; n < stack.items.size(); ++n) {
    const auto& item = stack.items[n];
    if (!item.enabled) continue;
    const auto offer = [&](const std::optional<PointHit>& h) {
      if (h && h->distance < best_d) {
        best_d = h->distance;
        best_point = stack_hit::Point{n, h->segment, h->kind, h->position};
      }
    };
    offer(find_nearest_point(item.path, q, std::nullopt));
    for (const PathStackPointRef& r : selected) {
      if (r.item == n) offer(find_nearest_point(item.path, q, std::array<std::size_t, 2>{r.segment, r.kind}));
    }
  }
  if (best_point) return *best_point;

  std::optional<stack_hit::Body> body;
  float body_d = INFINITY;
  for (std::size_t n = 0; n < stack.items.size(); ++n) {
    const auto& item = stack.items[n];
    if (!item.enabled || item.path.segments.empty()) continue;
    Vec2 c{};
    float item_d = INFINITY;
    std::size_t item_seg = 0;
    for (std::size_t i = 0; i < item.path.segments.size(); ++i) {
      const PathSegment& seg = item.path.segments[i];
      float d = INFINITY;
      switch (seg.kind) {
        case PathSegmentKind::MoveTo: c = seg.points[0]; continue;
        case PathSegmentKind::Close: continue;
        case PathSegmentKind::LineTo: d = path_line_distance(c, seg.points[0], q); break;
        case PathSegmentKind::CubicTo:
          d = closest_point_on_cubic(c, seg.points[0], seg.points[1], seg.points[2], q)[1];
          break;
        case PathSegmentKind::QuadTo: {
          Vec2 a = c;
          for (int k = 1; k <= 20; ++k) {
            const Vec2 b = quad_point(c, seg.points[0], seg.points[1], static_cast<float>(k) / 20.0f);
            d = std::min(d, path_line_distance(a, b, q));
            a = b;
          }
          break;
        }
      }
      if (d < item_d) {
        item_d = d;
        item_seg = i;
      }
      c = *segment_anchor(seg);
    }
    if (item_d < kBodyHitRadius && item_d < body_d) {
      body_d = item_d;
      body = stack_hit::Body{n, item_seg};
    }
  }
  if (body) return *body;

  for (std::size_t n = 0; n < stack.items.size(); ++n) {
    const auto& item = stack.items[n];
    if (!item.enabled) continue;
    std::vector<Vec2> poly;
    std::size_t start = 0;
    Vec2 c{};
    for (std::size_t i = 0; i < item.path.segments.size(); ++i) {
      const PathSegment& seg = item.path.segments[i];
      switch (seg.kind) {
        case PathSegmentKind::MoveTo:
          poly.assign(1, seg.points[0]);
          start = i;
          break;
        case PathSegmentKind::LineTo: poly.push_back(seg.points[0]); break;
        case PathSegmentKind::QuadTo:
          for (int k = 1; k <= 12; ++k) {
            poly.push_back(quad_point(c, seg.points[0], seg.points[1], static_cast<float>(k) / 12.0f));
          }
          break;
        case PathSegmentKind::CubicTo:
          for (int k = 1; k <= 16; ++k) {
            poly.push_back(cubic_point(c, seg.points[0], seg.points[1], seg.points[2], static_cast<float>(k) / 16.0f));
          }
          break;
        case PathSegmentKind::Close:
          if (poly.size() > 2 && path_polygon_contains(poly, q)) return stack_hit::Body{n, start};
          poly.clear();
          break;
      }
      if (const auto a = segment_anchor(seg)) c = *a;
    }
  }
  return stack_hit::None{};
}

void begin_selection_drag(PathEditingState& state, const core::PathStack& stack, Vec2 start) {
  state.selection_drag_start = start;
  state.drag_snapshot.clear();
  for (const auto& item : stack.items) state.drag_snapshot.push_back(item.path);
}

void select_connected_subpath(const core::Path& path, std::size_t item, std::size_t segment,
                              std::set<PathStackPointRef>& selected) {
  const auto& s = path.segments;
  if (s.empty()) return;
  segment = std::min(segment, s.size() - 1);
  std::size_t start = 0;
  for (std::size_t j = segment + 1; j-- > 0;) {
    if (s[j].kind == PathSegmentKind::MoveTo) {
      start = j;
      break;
    }
  }
  for (std::size_t j = start; j < s.size(); ++j) {
    if (j > start && s[j].kind == PathSegmentKind::MoveTo) break;
    if (s[j].kind == PathSegmentKind::Close) break;
    if (path_returns_to_start(path, j)) continue;
    selected.insert({item, j, 0});
  }
}

bool handle_path_stack_select_interactions(PathEditingState& st, core::PathStack& stack, PathPointerInput& in,
                                           std::size_t& active) {
  bool changed = false;
  auto& sel = st.selected_points;
  const auto path_of = [&](std::size_t n) -> core::Path* {
    return n < stack.items.size() ? &stack.items[n].path : nullptr;
  };
  // 1. Click.
  if (const auto click = std::exchange(in.click, std::nullopt); click && in.on_canvas) {
    const StackHit hit = hit_test_stack(stack, *click, sel);
    if (in.ctrl_or_command) {
      if (const auto* b = std::get_if<stack_hit::Body>(&hit)) {
        core::Path& p = stack.items[b->item].path;
        if (const auto c = find_nearest_curve_point(p, *click); c && add_vertex_at(p, c->segment, c->t)) {
          sel = {{b->item, c->segment + 1, 0}};
          st.selected_point = PathPointRef{c->segment + 1, 0};
          active = b->item;
          changed = true;
        }
      }
    } else if (const auto* pt = std::get_if<stack_hit::Point>(&hit)) {
      if (pt->kind != 0) {
        st.point_drag.reset();
      } else {
        active = pt->item;
        const PathStackPointRef ref{pt->item, pt->segment, 0};
        if (in.alt) {
          sel = {ref};
          changed = toggle_anchor_handles(stack.items[pt->item].path, pt->segment);
        } else if (in.shift) {
          if (!sel.erase(ref)) sel.insert(ref);
        } else {
          sel = {ref};
        }
        st.selected_point = PathPointRef{pt->segment, 0};
      }
    } else if (const auto* b = std::get_if<stack_hit::Body>(&hit)) {
      active = b->item;
      if (!in.shift) sel.clear();
      select_connected_subpath(stack.items[b->item].path, b->item, b->segment, sel);
    } else if (!in.shift) {
      sel.clear();
      st.selected_point.reset();
    }
  }
  // 2. Drag start.
  if (const auto ds = std::exchange(in.drag_start, std::nullopt); ds && in.on_canvas) {
    const Vec2 s = *ds;
    const bool additive = in.press_extend_selection;
    const StackHit hit = hit_test_stack(stack, s, sel);
    if (std::holds_alternative<stack_hit::None>(hit)) {
      if (!additive) sel.clear();
      st.marquee_start = st.marquee_current = s;
      st.marquee_additive = additive;
    } else if (const auto* b = std::get_if<stack_hit::Body>(&hit)) {
      active = b->item;
      if (!additive) sel.clear();
      select_connected_subpath(stack.items[b->item].path, b->item, b->segment, sel);
      begin_selection_drag(st, stack, s);
    } else if (const auto* pt = std::get_if<stack_hit::Point>(&hit)) {
      active = pt->item;
      if (pt->kind != 0) {
        st.point_drag = editor_state::PathPointDrag{pt->segment, pt->kind, s, pt->position};
      } else {
        const PathStackPointRef ref{pt->item, pt->segment, 0};
        if (!sel.contains(ref)) {
          if (!additive) sel.clear();
          sel.insert(ref);
        }
        begin_selection_drag(st, stack, s);
      }
    }
  }
  // 3. Drag.
  if (in.drag) {
    const Vec2 p = *in.drag;
    if (st.point_drag) {
      if (core::Path* path = path_of(active)) changed |= handle_path_dragging(st, *path, p, in.alt, in.shift);
    } else if (st.selection_drag_start) {
      for (std::size_t n = 0; n < stack.items.size() && n < st.drag_snapshot.size(); ++n) {
        stack.items[n].path = st.drag_snapshot[n];
      }
      const Vec2 d = p - *st.selection_drag_start;
      for (const PathStackPointRef& r : sel) {
        if (r.kind == 0 && r.item < stack.items.size()) translate_anchor(stack.items[r.item].path, r.segment, d);
      }
      if (d.x != 0.0f || d.y != 0.0f) changed = true;
    } else if (st.marquee_start) {
      st.marquee_current = p;
    }
  }
  // 4. Release.
  if (in.drag_released) {
    in.drag_released = false;
    in.drag.reset();
    if (st.marquee_start) {
      const Vec2 a = *st.marquee_start, b = st.marquee_current.value_or(a);
      const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
      const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
      if (!st.marquee_additive) sel.clear();
      for (std::size_t n = 0; n < stack.items.size(); ++n) {
        const auto& item = stack.items[n];
        if (!item.enabled) continue;
        for (std::size_t i = 0; i < item.path.segments.size(); ++i) {
          const auto anchor = segment_anchor(item.path.segments[i]);
          if (!anchor || path_returns_to_start(item.path, i)) continue;
          if (anchor->x >= x0 && anchor->x <= x1 && anchor->y >= y0 && anchor->y <= y1) sel.insert({n, i, 0});
        }
      }
      st.marquee_additive = false;
      st.marquee_start.reset();
      st.marquee_current.reset();
    }
    st.selection_drag_start.reset();
    st.drag_snapshot.clear();
    st.point_drag.reset();
  }
  // 5. Delete the selected anchors, last first, so no deletion shifts one
  // still to come.
  if (in.delete_pressed) {
    in.delete_pressed = false;
    std::vector<PathStackPointRef> anchors;
    for (const PathStackPointRef& r : sel) {
      if (r.kind == 0) anchors.push_back(r);
    }
    bool any = false;
    for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
      if (core::Path* p = path_of(it->item)) any |= delete_anchor(*p, it->segment);
    }
    if (any) {
      sel.clear();
      st.selected_point.reset();
      changed = true;
    }
  }
  return changed;
}

}  // namespace quorble::ui::path_editor
