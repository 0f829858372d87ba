#include "ui/viewport/drawing.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "core/evaluation/transforms.h"
#include "editor_state/editor_state.h"
#include "render/renderer.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::viewport {

namespace {

ImU32 drawing_u32(theme::Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

std::array<float, 4> drawing_apply(const core::Mat4& m, std::array<float, 4> v) {
  std::array<float, 4> out{};
  for (int r = 0; r < 4; ++r) {
    out[static_cast<std::size_t>(r)] = m.at(r, 0) * v[0] + m.at(r, 1) * v[1] + m.at(r, 2) * v[2] + m.at(r, 3) * v[3];
  }
  return out;
}

void drawing_box(ImDrawList& dl, const Quad& q, theme::Color32 color) {
  const ImU32 c = drawing_u32(color);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& a = q[i];
    const auto& b = q[(i + 1) % 4];
    dl.AddLine(ImVec2(a[0], a[1]), ImVec2(b[0], b[1]), c, 1.0f);
  }
  for (const auto& p : q) {
    dl.AddCircleFilled(ImVec2(p[0], p[1]), 2.5f, c, 12);
    dl.AddCircle(ImVec2(p[0], p[1]), 3.5f, c, 12, 1.0f);
  }
}

}  // namespace

theme::Color32 label_color(core::LayerLabelColor label) {
  static constexpr std::array<theme::Color32, 8> kLabels = {{{224, 91, 91, 255},
                                                              {242, 166, 90, 255},
                                                              {222, 196, 78, 255},
                                                              {83, 177, 111, 255},
                                                              {76, 177, 198, 255},
                                                              {78, 132, 224, 255},
                                                              {151, 104, 205, 255},
                                                              {119, 128, 140, 255}}};
  const auto i = static_cast<std::size_t>(label);
  return i < kLabels.size() ? kLabels[i] : kLabels[7];
}

core::LayerLabelColor viewport_layer_label(const core::Composition& composition, core::EntityId layer) {
  using L = core::LayerLabelColor;
  const core::LayerMetadata* m = composition.get_layer(layer);
  if (m != nullptr && m->label_color) return *m->label_color;
  if (m != nullptr && m->is_camera_layer) return L::Orange;
  const core::Content* content = composition.entity_manager.get_content(layer);
  if (content == nullptr) return L::Gray;
  switch (content->kind()) {
    case core::ContentKind::Shape:
    case core::ContentKind::Path: return L::Blue;
    case core::ContentKind::Text: return L::Red;
    case core::ContentKind::Image:
    case core::ContentKind::Video:
    case core::ContentKind::Audio: return L::Green;
    case core::ContentKind::Precomposition: return L::Yellow;
    default: return L::Gray;
  }
}

theme::Color32 box_color(core::LayerLabelColor label, bool primary) {
  theme::Color32 c = label_color(label);
  if (primary) return c;
  const auto dim = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::floor(static_cast<float>(v) * 0.72f + 0.5f)));
  };
  return {dim(c.r), dim(c.g), dim(c.b), 184};
}

std::array<float, 2> composition_to_screen(const editor_state::ViewportRect& image, std::uint32_t width,
                                           std::array<float, 2> p) {
  const float s = (image[2] - image[0]) / static_cast<float>(std::max<std::uint32_t>(width, 1));
  const float cx = (image[0] + image[2]) * 0.5f;
  const float cy = (image[1] + image[3]) * 0.5f;
  return {cx + p[0] * s, cy - p[1] * s};
}

Quad nominal_box_corners(const core::Composition& composition, core::EntityId layer,
                         const editor_state::ViewportRect& image, std::uint32_t width, std::uint32_t height) {
  const double t = composition.current_time;
  const core::CompositionContext ctx = core::CompositionContext(composition, t).with_frame_size(width, height);
  const core::Box b = core::layer_local_aabb_at(ctx, layer, t);
  float x0 = std::min(b[0], b[2]), x1 = std::max(b[0], b[2]);
  float y0 = std::min(b[1], b[3]), y1 = std::max(b[1], b[3]);
  if (x1 - x0 < 0.001f) {
    x0 -= 4.0f;
    x1 += 4.0f;
  }
  if (y1 - y0 < 0.001f) {
    y0 -= 4.0f;
    y1 += 4.0f;
  }
  const core::Mat4 global = core::evaluate_global_transform_at(ctx, layer, t);
  const core::LayerMetadata* m = composition.get_layer(layer);
  const bool projected = m != nullptr && m->is_3d_layer;
  const core::Mat4 matrix =
      projected ? composition.layer_projection_matrix_at(layer, width, height, t) * global : global;
  const std::array<std::array<float, 2>, 4> local = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  const float s = (image[2] - image[0]) / static_cast<float>(std::max<std::uint32_t>(width, 1));
  const float cx = (image[0] + image[2]) * 0.5f;
  const float cy = (image[1] + image[3]) * 0.5f;
  Quad q{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = drawing_apply(matrix, {local[i][0], local[i][1], 0.0f, 1.0f});
    if (projected) {
      const float w = std::fabs(v[3]) <= 0.000001f ? 1.0f : v[3];
      const float x = v[0] / w, y = v[1] / w;
      q[i] = {cx + x * (static_cast<float>(width) * 0.5f) * s, cy - y * (static_cast<float>(height) * 0.5f) * s};
    } else {
      q[i] = {cx + v[0] * s, cy - v[1] * s};
    }
  }
  float mx0 = q[0][0], mx1 = q[0][0], my0 = q[0][1], my1 = q[0][1];
  for (const auto& p : q) {
    mx0 = std::min(mx0, p[0]);
    mx1 = std::max(mx1, p[0]);
    my0 = std::min(my0, p[1]);
    my1 = std::max(my1, p[1]);
  }
  const float bw = mx1 - mx0, bh = my1 - my0;
  if (bw < kSmallBoxThreshold || bh < kSmallBoxThreshold) {
    const float hx = std::max(bw, kSmallBoxSize) * 0.5f;
    const float hy = std::max(bh, kSmallBoxSize) * 0.5f;
    const float ccx = (mx0 + mx1) * 0.5f, ccy = (my0 + my1) * 0.5f;
    q = Quad{{{ccx - hx, ccy - hy}, {ccx + hx, ccy - hy}, {ccx + hx, ccy + hy}, {ccx - hx, ccy + hy}}};
  }
  return q;
}

std::vector<core::EntityId> boxed_layers(const core::Composition& composition,
                                         const editor_state::EditorState& state) {
  std::vector<core::EntityId> out;
  const auto& sel = state.selection;
  if (sel.layers.empty() && !sel.primary) return out;
  const bool any_solo = composition.is_any_layer_soloed();
  for (const core::EntityId layer : composition.scene_graph.layer_order) {
    const bool selected =
        sel.primary == layer || std::find(sel.layers.begin(), sel.layers.end(), layer) != sel.layers.end();
    if (!selected) continue;
    if (!composition.is_layer_active_at_with_solo(layer, any_solo, composition.current_time)) continue;
    out.push_back(layer);
  }
  return out;
}

CanvasColors canvas_colors(const theme::AppTheme& theme) {
  return {theme.viewport.checkerboard, theme.core.border_strong, theme.core.text_muted, theme.core.signal_active};
}

void draw_viewport_content(ImDrawList& dl, const CanvasColors& colors, std::string_view hint,
                           const core::Composition& composition, const editor_state::EditorState& state,
                           std::uint64_t texture, const render::Renderer* renderer,
                           const editor_state::ViewportRect& area, std::uint32_t width, std::uint32_t height) {
  dl.PushClipRect(ImVec2(area[0], area[1]), ImVec2(area[2], area[3]), true);
  if (texture == 0) {
    ImFont* font = ImGui::GetFont();
    const float size = 16.0f;
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, hint.data(), hint.data() + hint.size());
    const ImVec2 at((area[0] + area[2] - ts.x) * 0.5f, (area[1] + area[3] - ts.y) * 0.5f);
    dl.AddText(font, size, at, drawing_u32(colors.text_muted), hint.data(), hint.data() + hint.size());
    dl.PopClipRect();
    return;
  }
  const auto& vp = state.viewport;
  if (!vp.canvas_rect) {
    dl.PopClipRect();
    return;
  }
  const editor_state::ViewportRect& r = *vp.canvas_rect;
  const ImVec2 rmin(r[0], r[1]), rmax(r[2], r[3]);
  dl.AddRectFilled(rmin, rmax, drawing_u32(colors.checkerboard));
  dl.AddImage(static_cast<ImTextureID>(texture), rmin, rmax, ImVec2(0, 0), ImVec2(1, 1));
  dl.AddRect(rmin, rmax, drawing_u32(colors.border_strong), 2.0f, 0, 1.0f);

  if (vp.bounding_boxes_visible) {
    const auto primary = state.selection.primary;
    for (const core::EntityId layer : boxed_layers(composition, state)) {
      const theme::Color32 color = box_color(viewport_layer_label(composition, layer), primary == layer);
      if (uses_nominal_bounds(composition, layer)) {
        drawing_box(dl, nominal_box_corners(composition, layer, r, width, height), color);
        continue;
      }
      if (renderer == nullptr) continue;
      // STAND-IN for the GPU overlay pass: the measured quad once the
      // renderer has resolved it, drawn with the same look.
      const auto bounds = renderer->latest_layer_visual_bounds(composition, layer);
      if (!bounds) continue;
      const auto quad = bounds->composition_quad(composition, layer, width, height);
      if (!quad) continue;
      Quad screen{};
      for (std::size_t i = 0; i < 4; ++i) screen[i] = composition_to_screen(r, width, (*quad)[i]);
      drawing_box(dl, screen, color);
    }
  }

  theme::Color32 guide = colors.signal_active;
  const auto scale82 = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::floor(static_cast<float>(v) * 0.82f + 0.5f)));
  };
  guide = {scale82(guide.r), scale82(guide.g), scale82(guide.b), scale82(guide.a)};
  const auto guide_line = [&](std::array<float, 2> from, std::array<float, 2> to) {
    const auto a = composition_to_screen(r, width, from);
    const auto b = composition_to_screen(r, width, to);
    dl.AddLine(ImVec2(a[0], a[1]), ImVec2(b[0], b[1]), drawing_u32(guide), 1.0f);
  };
  for (const editor_state::SnapGuide& g : vp.snap_guides) {
    const auto& v = g.values;
    switch (g.kind) {
      case editor_state::SnapGuideKind::Vertical: guide_line({v[0], v[1]}, {v[0], v[2]}); break;
      case editor_state::SnapGuideKind::Horizontal: guide_line({v[1], v[0]}, {v[2], v[0]}); break;
      case editor_state::SnapGuideKind::SpacingX:
        guide_line({v[1], v[0]}, {v[2], v[0]});
        guide_line({v[3], v[0]}, {v[4], v[0]});
        break;
      case editor_state::SnapGuideKind::SpacingY:
        guide_line({v[0], v[1]}, {v[0], v[2]});
        guide_line({v[0], v[3]}, {v[0], v[4]});
        break;
    }
  }
  dl.PopClipRect();
}

}  // namespace quorble::ui::viewport
