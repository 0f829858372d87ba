#include "ui/viewport/interaction.h"

#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor_state/editor_state.h"
#include "ui/system/region.h"

namespace quorble::ui::viewport {

namespace {

bool interaction_point_known(const std::optional<std::array<float, 2>>& p) {
  return p && std::isfinite((*p)[0]) && std::isfinite((*p)[1]);
}

bool interaction_rect_contains(const editor_state::ViewportRect& r, std::array<float, 2> p) {
  return p[0] >= r[0] && p[0] <= r[2] && p[1] >= r[1] && p[1] <= r[3];
}

editor_state::ViewportPoint interaction_point(const editor_state::ViewportRect& image, std::array<float, 2> p,
                                              std::uint32_t width, std::uint32_t height) {
  return {p, screen_to_composition(image, p, width, height)};
}

}  // namespace

std::array<float, 2> screen_to_composition(const editor_state::ViewportRect& image, std::array<float, 2> p,
                                           std::uint32_t width, std::uint32_t height) {
  const float rw = image[2] - image[0];
  const float rh = image[3] - image[1];
  const float u = rw != 0.0f ? (p[0] - image[0]) / rw : 0.5f;
  const float v = rh != 0.0f ? (p[1] - image[1]) / rh : 0.5f;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  return {w * 0.5f * (2.0f * u - 1.0f), -h * 0.5f * (2.0f * v - 1.0f)};
}

ViewportCursor update_pointer_records(editor_state::ViewportState& vp, const PointerFrameInput& in,
                                      editor_state::ViewportTool tool, bool text_edit_open,
                                      const editor_state::ViewportRect& area, std::uint32_t width,
                                      std::uint32_t height) {
  using editor_state::ViewportTool;
  vp.hovered = in.hovered;
  const editor_state::ViewportRect image = vp.canvas_rect.value_or(vp.panel_rect.value_or(area));

  if (vp.pending_color_pick) {
    if (in.secondary_clicked || in.escape_pressed) {
      vp.pending_color_pick.reset();
    } else if (in.clicked && interaction_point_known(in.pointer)) {
      const editor_state::ViewportRect target = vp.canvas_rect.value_or(area);
      if (interaction_rect_contains(target, *in.pointer)) {
        const float tw = target[2] - target[0];
        const float th = target[3] - target[1];
        const float u = tw > 0.0f ? ((*in.pointer)[0] - target[0]) / tw : 0.0f;
        const float v = th > 0.0f ? ((*in.pointer)[1] - target[1]) / th : 0.0f;
        vp.color_sample_request =
            editor_state::ColorSampleRequest{vp.pending_color_pick->property, vp.pending_color_pick->entity, u, v};
        vp.pending_color_pick.reset();
      }
    }
    return ViewportCursor::Crosshair;
  }

  ViewportCursor cursor = ViewportCursor::Default;
  switch (tool) {
    case ViewportTool::Hand: cursor = ViewportCursor::OpenHand; break;
    case ViewportTool::Text: cursor = ViewportCursor::TextBeam; break;
    case ViewportTool::Shape:
    case ViewportTool::Pen: cursor = ViewportCursor::Crosshair; break;
    case ViewportTool::Select: break;
  }

  const bool command_or_ctrl = in.command || in.ctrl;
  if (in.primary_pressed && !(tool == ViewportTool::Text && text_edit_open)) {
    vp.pending_press.reset();
    if (interaction_point_known(in.press_position) && interaction_rect_contains(area, *in.press_position)) {
      vp.pending_press = editor_state::ViewportPress{interaction_point(image, *in.press_position, width, height),
                                                     in.shift || in.command, in.shift, command_or_ctrl};
    }
  }

  bool drag_started_now = false;
  if (vp.pending_press && interaction_point_known(in.pointer) &&
      std::hypot((*in.pointer)[0] - vp.pending_press->point.screen[0],
                 (*in.pointer)[1] - vp.pending_press->point.screen[1]) >= kDragStartDistance) {
    vp.press_extend_selection = vp.pending_press->shift_or_command;
    vp.drag_shift = vp.pending_press->shift;
    vp.drag_command = vp.pending_press->command_or_ctrl;
    vp.pointer_on_canvas = true;
    vp.drag_in_progress = true;
    vp.pending_drag_start = vp.pending_press->point;
    vp.pending_press.reset();
    drag_started_now = true;
  }

  const bool no_drag = !drag_started_now && !vp.drag_in_progress;
  if (in.clicked && in.double_clicked && no_drag && interaction_point_known(in.pointer)) {
    vp.pending_double_click = interaction_point(image, *in.pointer, width, height);
  }
  if (in.clicked && no_drag) {
    vp.click_extend_selection = in.shift || in.command;
    if (interaction_point_known(in.pointer)) {
      vp.pending_click = interaction_point(image, *in.pointer, width, height);
      vp.pointer_on_canvas = true;
    }
  }

  if (vp.drag_in_progress) {
    if (in.primary_down || in.primary_released || drag_started_now) {
      vp.drag_shift = in.shift;
      vp.drag_command = command_or_ctrl;
      if (interaction_point_known(in.pointer)) {
        vp.pending_drag = interaction_point(image, *in.pointer, width, height);
        vp.cursor_position = vp.pending_drag->composition;
      }
    }
    if (in.primary_released) {
      vp.pending_press.reset();
      vp.drag_released = true;
      vp.drag_in_progress = false;
    }
  } else if (in.primary_released) {
    vp.pending_press.reset();
  }

  if (interaction_point_known(in.hover_position)) {
    vp.cursor_position = screen_to_composition(image, *in.hover_position, width, height);
  }
  return cursor;
}

void handle_cursor_moved(editor_state::ViewportState& vp, std::optional<std::array<float, 2>> pointer,
                         std::uint32_t width, std::uint32_t height) {
  if (!interaction_point_known(pointer) || !vp.panel_rect) {
    vp.hovered = false;
    return;
  }
  const editor_state::ViewportRect& r = *vp.panel_rect;
  const std::array<float, 2> p = *pointer;
  vp.hovered = interaction_rect_contains(r, p);
  if (!vp.hovered || width == 0 || height == 0) return;
  const float pw = r[2] - r[0], ph = r[3] - r[1];
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (!(pw > 0.0f) || !(ph > 0.0f)) return;
  const bool wider = w / h > pw / ph;
  const float s = wider ? pw / w : ph / h;
  const float ox = wider ? 0.0f : (pw - s * w) * 0.5f;
  const float oy = wider ? (ph - s * h) * 0.5f : 0.0f;
  vp.cursor_position = {(p[0] - r[0] - ox) / s - w * 0.5f, -((p[1] - r[1] - oy) / s - h * 0.5f)};
}

void handle_viewport_interactions(ImGuiContext* context, bool region_hovered, bool region_clicked,
                                  const editor_state::ViewportRect& region_rect, editor_state::EditorState& state,
                                  std::uint32_t width, std::uint32_t height) {
  const ImGuiIO& io = context->IO;
  const auto known = [](ImVec2 p) -> std::optional<std::array<float, 2>> {
    if (!ImGui::IsMousePosValid(&p)) return std::nullopt;
    return std::array<float, 2>{p.x, p.y};
  };
  PointerFrameInput in;
  in.hovered = region_hovered;
  in.pointer = known(io.MousePos);
  if (region_hovered) in.hover_position = in.pointer;
  in.primary_pressed = io.MouseClicked[ImGuiMouseButton_Left];
  in.primary_released = io.MouseReleased[ImGuiMouseButton_Left];
  in.primary_down = io.MouseDown[ImGuiMouseButton_Left];
  in.press_position = known(io.MouseClickedPos[ImGuiMouseButton_Left]);
  in.ctrl = io.KeyCtrl;
  in.shift = io.KeyShift;
  in.command = io.KeySuper;
  in.clicked = region_clicked;
  in.double_clicked = region_clicked && io.MouseClickedLastCount[ImGuiMouseButton_Left] == 2;
  in.secondary_clicked = region_hovered && io.MouseReleased[ImGuiMouseButton_Right];
  in.escape_pressed = system::key_pressed(context, system::escape_scan_code());
  const editor_state::ViewportRect area = state.viewport.panel_rect.value_or(region_rect);
  const ViewportCursor cursor =
      update_pointer_records(state.viewport, in, state.frame.navigation.viewport_tool, false, area, width, height);
  switch (cursor) {
    case ViewportCursor::OpenHand: ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); break;
    case ViewportCursor::TextBeam: ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput); break;
    case ViewportCursor::Crosshair:
      // The toolkit has no crosshair shape; the four-way arrow stands in
      // until the shell maps cursor shapes to the system's own.
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
      break;
    case ViewportCursor::Default: break;
  }
}

}  // namespace quorble::ui::viewport
