#include "ui/viewport/viewport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"
#include "ui/system/gesture.h"
#include "ui/system/navigation.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/context.h"
#include "ui/path_editor/editing.h"
#include "ui/viewport/drawing.h"
#include "ui/viewport/entity_drag.h"
#include "ui/viewport/interaction.h"
#include "ui/viewport/selection.h"

namespace quorble::ui::viewport {

std::optional<std::array<float, 4>> place_canvas(const std::array<float, 4>& area, std::uint32_t width,
                                                 std::uint32_t height, float zoom, std::array<float, 2> pan) {
  const float aw = area[2] - area[0];
  const float ah = area[3] - area[1];
  if (width == 0 || height == 0 || !(aw > 0.0f) || !(ah > 0.0f)) return std::nullopt;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float fit = (w / h > aw / ah) ? aw / w : ah / h;
  const float scale = fit * zoom;
  const float cx = (area[0] + area[2]) * 0.5f + pan[0];
  const float cy = (area[1] + area[3]) * 0.5f + pan[1];
  const float hw = w * scale * 0.5f;
  const float hh = h * scale * 0.5f;
  return std::array<float, 4>{cx - hw, cy - hh, cx + hw, cy + hh};
}

standin::ViewportResponse draw_viewport(toolkit::Context& ui, system::UiRegion& region,
                                        core::Composition& composition, editor_state::EditorState& state,
                                        command::CommandHistory& history, ImTextureID texture,
                                        std::uint32_t width, std::uint32_t height, render::Renderer* renderer) {
  namespace nav = system::navigation;
  using editor_state::ViewportTool;
  ImGuiContext* g = ui.imgui();
  auto& vp = state.viewport;
  const ViewportTool tool = state.frame.navigation.viewport_tool;

  // A layer drag does not outlive the Selection tool.
  if (tool != ViewportTool::Select && state.selection.dragging) {
    cancel_entity_drag(composition, state);
    state.gesture.cancel(editor_state::GestureOwner::ViewportTransform, editor_state::GestureCancelReason::Explicit);
  }

  // STAND-IN: the tool bar and status bar above the canvas come with their
  // own issue; the canvas takes the whole panel until then.
  const system::RegionRect& r = region.max_rect;
  const editor_state::ViewportRect area = {r.min_x, r.min_y, r.max_x, r.max_y};
  vp.panel_rect = area;
  vp.pixels_per_point = g != nullptr ? std::max(g->IO.DisplayFramebufferScale.x, 0.01f) : 1.0f;
  state.frame.navigation.viewport_rect = area;
  state.frame.navigation.viewport_pixels_per_point = vp.pixels_per_point;

  const bool navigating =
      g != nullptr && region.enabled && nav::handle_view_navigation(g, region, composition, state,
                                                                   editor_state::Tab::Viewport, r);

  vp.canvas_rect = texture != 0 ? place_canvas(area, width, height, vp.zoom, vp.pan) : std::nullopt;

  // The canvas's interactive region.
  bool hovered = false;
  bool clicked = false;
  if (g != nullptr) {
    // Registered without taking layout room, so the panel never scrolls.
    const ImRect bb(ImVec2(r.min_x, r.min_y),
                    ImVec2(r.min_x + std::max(r.max_x - r.min_x, 1.0f), r.min_y + std::max(r.max_y - r.min_y, 1.0f)));
    const ImGuiID id = ImGui::GetID("##viewport_canvas");
    if (ImGui::ItemAdd(bb, id)) {
      bool button_hovered = false;
      bool button_held = false;
      ImGui::ButtonBehavior(bb, id, &button_hovered, &button_held, ImGuiButtonFlags_MouseButtonLeft);
    }
    hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const ImGuiIO& io = g->IO;
    const ImVec2 press = io.MouseClickedPos[ImGuiMouseButton_Left];
    clicked = ImGui::IsItemDeactivated() && io.MouseReleased[ImGuiMouseButton_Left] &&
              std::hypot(io.MousePos.x - press.x, io.MousePos.y - press.y) < kDragStartDistance;
  }
  const bool owns_pointer =
      g != nullptr && ImGui::IsMousePosValid(&g->IO.MousePos)
          ? system::region_owns_point(g, region, g->IO.MousePos.x, g->IO.MousePos.y)
          : true;

  if (g != nullptr) {
    const std::string_view hint = i18n::tr(state.ui_language, "viewport.open_composition_hint");
    draw_viewport_content(*ImGui::GetWindowDrawList(), canvas_colors(theme::theme(ui)), hint, composition, state,
                          static_cast<std::uint64_t>(texture), renderer, area, width, height);
    if (vp.marquee_start && vp.marquee_current) {
      const theme::AppTheme th = theme::theme(ui);
      const auto& a = vp.marquee_start->screen;
      const auto& b = vp.marquee_current->screen;
      const ImVec2 mn(std::min(a[0], b[0]), std::min(a[1], b[1]));
      const ImVec2 mx(std::max(a[0], b[0]), std::max(a[1], b[1]));
      const auto u32 = [](theme::Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); };
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
      dl->AddRectFilled(mn, mx, u32(th.core.selection_fill));
      dl->AddRect(mn, mx, u32(th.core.input_stroke_focused), 0.0f, 0, 1.0f);
      dl->PopClipRect();
    }
  }

  if (navigating || g == nullptr) {
    vp.hovered = false;
    return {false};
  }
  if (!(owns_pointer && region.enabled)) {
    vp.hovered = false;
    return {hovered && owns_pointer};
  }
  handle_viewport_interactions(g, hovered, clicked, area, state, width, height);
  // Escape puts a running layer drag back where it began.
  if (state.selection.dragging && system::key_pressed(g, system::escape_scan_code())) {
    system::gesture::cancel_active_gesture(ui, composition, state, history, editor_state::GestureCancelReason::Escape);
  }
  if (!state.path_editing.editing) {
    switch (tool) {
      case ViewportTool::Select:
        // A double click on a shape or path layer opens its path for
        // editing. STAND-IN: double clicks into text editing come with the
        // text tool.
        if (const auto dc = std::exchange(vp.pending_double_click, std::nullopt)) {
          if (const auto hit = hit_layer_at(composition, renderer, width, height, dc->composition)) {
            const auto content = composition.get_content_raw(*hit);
            if (content && (content->kind() == core::ContentKind::Shape || content->kind() == core::ContentKind::Path)) {
              path_editor::open_path_edit(state, *hit, editor_state::path_target::Content{0},
                                          editor_state::PathTool::Select);
              vp.pending_click.reset();
              break;
            }
          }
        }
        handle_viewport_click(composition, state, width, height, renderer);
        handle_entity_dragging(composition, state, history, width, height, renderer);
        break;
      case ViewportTool::Hand:
      case ViewportTool::Text:
      case ViewportTool::Shape:
      case ViewportTool::Pen:
        // STAND-IN: the text, shape and pen tools plug in here with their
        // issues; their records stay for the frame's end handling.
        break;
    }
  } else if (state.focused_panel == editor_state::Tab::Viewport &&
             system::key_pressed(g, system::escape_scan_code())) {
    state.path_editing = editor_state::PathEditingState{};
    state.frame.navigation.viewport_tool = ViewportTool::Select;
  }
  return {hovered};
}

}  // namespace quorble::ui::viewport
