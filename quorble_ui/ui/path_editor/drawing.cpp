#include "ui/path_editor/drawing.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "ui/theme/tokens.h"

namespace quorble::ui::path_editor {

namespace {

using core::PathSegmentKind;
using editor_state::PathPointRef;

constexpr float kGuideSpacing = 6.0f;
constexpr float kGuideDotRadius = 1.35f;

ImU32 overlay_u32(theme::Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }
ImVec2 overlay_vec(std::array<float, 2> p) { return {p[0], p[1]}; }

bool overlay_visible(const ImDrawList& dl, std::array<float, 2> p) {
  const ImVec2 lo = dl.GetClipRectMin(), hi = dl.GetClipRectMax();
  return p[0] >= lo.x - 8.0f && p[0] <= hi.x + 8.0f && p[1] >= lo.y - 8.0f && p[1] <= hi.y + 8.0f;
}

void overlay_anchor(ImDrawList& dl, std::array<float, 2> p, bool selected, const PathOverlayColors& c) {
  if (!overlay_visible(dl, p)) return;
  dl.AddCircleFilled(overlay_vec(p), 5.0f, overlay_u32(selected ? c.selected_point : c.point), 12);
  dl.AddCircle(overlay_vec(p), 6.0f, IM_COL32(0, 0, 0, 255), 12, 1.0f);
}

void overlay_handle(ImDrawList& dl, std::array<float, 2> anchor, std::array<float, 2> h, bool active,
                    const PathOverlayColors& c) {
  dl.AddLine(overlay_vec(anchor), overlay_vec(h), IM_COL32(160, 160, 160, 255), 1.0f);
  dl.AddCircleFilled(overlay_vec(h), 4.0f, overlay_u32(active ? c.handle_active : c.handle), 16);
  dl.AddCircle(overlay_vec(h), 5.0f, IM_COL32(0, 0, 0, 255), 16, 1.0f);
}

bool overlay_has(const std::vector<PathPointRef>& v, std::size_t segment, std::uint8_t kind) {
  return std::find(v.begin(), v.end(), PathPointRef{segment, kind}) != v.end();
}

}  // namespace

PathOverlayColors path_overlay_colors(const theme::AppTheme& t) {
  PathOverlayColors c;
  c.segment = t.path_editor.segment_default;
  c.point = t.path_editor.point_default;
  c.selected_point = t.core.signal_active;
  c.handle = t.core.canvas_handle;
  c.handle_active = t.core.canvas_handle_active;
  c.selection_fill = t.core.selection_fill;
  c.selection_stroke = t.core.input_stroke_focused;
  return c;
}

std::vector<std::array<float, 2>> dotted_line_points(const std::vector<std::array<float, 2>>& points, float spacing) {
  std::vector<std::array<float, 2>> out;
  if (points.empty() || !(spacing > 0.0f)) return out;
  out.push_back(points[0]);
  // Distance still to go before the next dot.
  float pending = spacing;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto a = points[i - 1], b = points[i];
    const float len = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (!std::isfinite(len)) continue;
    float at = pending;
    while (at <= len) {
      const float t = at / len;
      out.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
      at += spacing;
    }
    pending = at - len;
  }
  return out;
}

theme::Color32 guide_color(theme::Color32 s) {
  const auto k = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(static_cast<float>(v) * 0.8f)));
  };
  return {k(s.r), k(s.g), k(s.b), k(s.a)};
}

void draw_guide_line(ImDrawList& dl, const std::vector<std::array<float, 2>>& points, const PathOverlayColors& c) {
  const ImU32 col = overlay_u32(guide_color(c.segment));
  const auto dots = dotted_line_points(points, kGuideSpacing);
  if (dots.empty()) return;
  // Dots this small read as discs at any density; squares in one batch keep
  // a long path's overlay cheap.
  const ImVec2 lo = dl.GetClipRectMin(), hi = dl.GetClipRectMax();
  std::size_t visible = 0;
  for (const auto& p : dots) {
    if (p[0] >= lo.x - 2.0f && p[0] <= hi.x + 2.0f && p[1] >= lo.y - 2.0f && p[1] <= hi.y + 2.0f) ++visible;
  }
  if (visible == 0) return;
  dl.PrimReserve(static_cast<int>(visible * 6), static_cast<int>(visible * 4));
  for (const auto& p : dots) {
    if (!(p[0] >= lo.x - 2.0f && p[0] <= hi.x + 2.0f && p[1] >= lo.y - 2.0f && p[1] <= hi.y + 2.0f)) continue;
    dl.PrimRect(ImVec2(p[0] - kGuideDotRadius, p[1] - kGuideDotRadius),
                ImVec2(p[0] + kGuideDotRadius, p[1] + kGuideDotRadius), col);
  }
}

void draw_path_overlay(ImDrawList& dl, const core::Path& path, const PathSpace& space,
                       const std::vector<PathPointRef>& selected, const std::optional<editor_state::PenDrag>& pen,
                       bool pen_shift, const std::optional<PathPointRef>& drag, const PathOverlayColors& colors) {
  const auto& s = path.segments;
  const auto scr = [&](Vec2 p) { return space.local_to_screen(p); };
  const bool closed = !s.empty() && s.back().kind == PathSegmentKind::Close;
  const std::size_t no_closing = static_cast<std::size_t>(-1);
  const std::size_t closing = closed && s.size() >= 2 ? s.size() - 2 : no_closing;
  const auto dragged = [&](std::size_t seg, std::uint8_t kind) { return drag && drag->segment == seg && drag->kind == kind; };
  Vec2 c{};
  std::optional<std::size_t> prev_anchor_seg;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& seg = s[i];
    switch (seg.kind) {
      case PathSegmentKind::MoveTo:
        overlay_anchor(dl, scr(seg.points[0]), overlay_has(selected, i, 0), colors);
        break;
      case PathSegmentKind::LineTo:
        draw_guide_line(dl, {scr(c), scr(seg.points[0])}, colors);
        if (!(closing != no_closing && closing == i)) overlay_anchor(dl, scr(seg.points[0]), overlay_has(selected, i, 0), colors);
        break;
      case PathSegmentKind::QuadTo: {
        std::vector<std::array<float, 2>> pts;
        for (int k = 0; k <= 20; ++k) pts.push_back(scr(quad_point(c, seg.points[0], seg.points[1], k / 20.0f)));
        draw_guide_line(dl, pts, colors);
        dl.AddLine(overlay_vec(scr(c)), overlay_vec(scr(seg.points[0])), IM_COL32(160, 160, 160, 255), 1.0f);
        overlay_handle(dl, scr(seg.points[1]), scr(seg.points[0]), dragged(i, 1), colors);
        if (!(closing != no_closing && closing == i)) overlay_anchor(dl, scr(seg.points[1]), overlay_has(selected, i, 0), colors);
        break;
      }
      case PathSegmentKind::CubicTo: {
        std::vector<std::array<float, 2>> pts;
        for (int k = 0; k <= 30; ++k) {
          pts.push_back(scr(cubic_point(c, seg.points[0], seg.points[1], seg.points[2], k / 30.0f)));
        }
        draw_guide_line(dl, pts, colors);
        const bool prev_selected = prev_anchor_seg && overlay_has(selected, *prev_anchor_seg, 0);
        const bool prev_dragged = prev_anchor_seg && dragged(*prev_anchor_seg, 0);
        if (prev_selected || prev_dragged || dragged(i, 1)) {
          overlay_handle(dl, scr(c), scr(seg.points[0]), dragged(i, 1), colors);
        }
        const bool first_selected = overlay_has(selected, 0, 0);
        if (overlay_has(selected, i, 0) || dragged(i, 0) || dragged(i, 2) ||
            (closing != no_closing && closing == i && first_selected)) {
          overlay_handle(dl, scr(seg.points[2]), scr(seg.points[1]), dragged(i, 2), colors);
        }
        if (!(closing != no_closing && closing == i)) overlay_anchor(dl, scr(seg.points[2]), overlay_has(selected, i, 0), colors);
        break;
      }
      case PathSegmentKind::Close:
        if (i > 0 && s[i - 1].kind != PathSegmentKind::CubicTo && s[0].kind == PathSegmentKind::MoveTo) {
          draw_guide_line(dl, {scr(c), scr(s[0].points[0])}, colors);
        }
        break;
    }
    if (const auto a = segment_anchor(seg)) {
      c = *a;
      prev_anchor_seg = i;
    }
  }
  if (pen) {
    const Vec2 a = pen->press, b = pen->current;
    if (!pen_shift) {
      const Vec2 m = a * 2.0f - b;
      dl.AddLine(overlay_vec(scr(a)), overlay_vec(scr(b)), IM_COL32(160, 160, 160, 255), 1.0f);
      dl.AddLine(overlay_vec(scr(a)), overlay_vec(scr(m)), IM_COL32(160, 160, 160, 255), 1.0f);
      for (const Vec2 h : {b, m}) {
        dl.AddCircleFilled(overlay_vec(scr(h)), 4.0f, overlay_u32(colors.handle), 16);
        dl.AddCircle(overlay_vec(scr(h)), 5.0f, IM_COL32(0, 0, 0, 255), 16, 1.0f);
      }
    } else {
      const Vec2 c1 = a + (b - a) * (1.0f / 3.0f), c2 = a + (b - a) * (2.0f / 3.0f);
      std::array<float, 2> last = scr(a);
      for (int k = 1; k <= 30; ++k) {
        const auto p = scr(cubic_point(a, c1, c2, b, k / 30.0f));
        dl.AddLine(overlay_vec(last), overlay_vec(p), overlay_u32(colors.handle_active), 2.0f);
        last = p;
      }
      dl.AddCircleFilled(overlay_vec(scr(a + (b - a) * 0.33f)), 4.0f, overlay_u32(colors.handle), 16);
      dl.AddCircleFilled(overlay_vec(scr(a + (b - a) * 0.67f)), 4.0f, overlay_u32(colors.handle), 16);
    }
  }
}

void draw_path_marquee(ImDrawList& dl, const PathSpace& space, Vec2 a, Vec2 b, const PathOverlayColors& colors) {
  const auto sa = space.local_to_screen(a), sb = space.local_to_screen(b);
  const ImVec2 mn(std::min(sa[0], sb[0]), std::min(sa[1], sb[1]));
  const ImVec2 mx(std::max(sa[0], sb[0]), std::max(sa[1], sb[1]));
  dl.AddRectFilled(mn, mx, overlay_u32(colors.selection_fill));
  dl.AddRect(mn, mx, overlay_u32(colors.selection_stroke), 0.0f, 0, 1.0f);
}

void draw_path_editing_overlay(ImDrawList& dl, const PathOverlayData& data, const PathOverlayColors& colors) {
  for (const auto& [item, path] : data.items) {
    std::vector<PathPointRef> selected;
    for (const auto& r : data.selected_points) {
      if (r.item == item) selected.push_back({r.segment, r.kind});
    }
    if (data.motion_path) continue;  // STAND-IN: the motion path draws its own controls with its issue.
    const bool active = item == data.active_item;
    draw_path_overlay(dl, path, data.space, selected, active ? data.pen_drag : std::nullopt, data.pen_shift,
                      active ? data.point_drag : std::nullopt, colors);
  }
  if (data.marquee) draw_path_marquee(dl, data.space, data.marquee->first, data.marquee->second, colors);
}

}  // namespace quorble::ui::path_editor
