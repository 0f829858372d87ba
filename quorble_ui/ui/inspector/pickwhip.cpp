#include "ui/inspector/pickwhip.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor_state/editor_state.h"
#include "ui/components/kit_theme.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::inspector {

PickwhipHandleGeometry pickwhip_handle_geometry(const toolkit::Rect& rect) {
  PickwhipHandleGeometry g;
  const float m = std::min(rect.max_x - rect.min_x, rect.max_y - rect.min_y);
  g.cx = (rect.min_x + rect.max_x) * 0.5f;
  g.cy = (rect.min_y + rect.max_y) * 0.5f;
  g.ring_radius = 0.23f * m;
  g.ring_width = 1.2f * m / 14.0f;
  g.tail_from_x = g.cx - 0.34f * m;
  g.tail_to_x = g.cx - 0.1288f * m;
  g.tail_width = m / 14.0f;
  g.highlight_radius = std::round(std::clamp(0.2f * m, 1.0f, 3.0f));
  return g;
}

bool pickwhip_is_source(const editor_state::EditorState& state, core::EntityId layer, std::string_view property) {
  return state.pickwhip_source && state.pickwhip_source->layer == layer && state.pickwhip_source->property == property;
}

void pickwhip_begin_drag(editor_state::EditorState& state, core::EntityId layer, std::string_view property,
                         float anchor_x, float anchor_y) {
  state.pickwhip_source = editor_state::PickwhipSource{std::string(property), layer, anchor_x, anchor_y};
}

bool pickwhip_drop(editor_state::EditorState& state, core::EntityId layer, std::string_view property,
                   bool topmost_under_pointer, bool pointer_inside, bool released) {
  if (!state.pickwhip_source) return false;
  if (pickwhip_is_source(state, layer, property)) return false;
  if (!topmost_under_pointer || !pointer_inside) return false;
  if (released) {
    const editor_state::PickwhipSource& source = *state.pickwhip_source;
    state.pending_reference_links.push_back(
        editor_state::ReferenceLinkRequest{source.layer, source.property, layer, std::string(property)});
    state.pickwhip_source.reset();
  }
  return true;
}

void pickwhip_frame_end(editor_state::EditorState& state, bool released, bool escape_pressed) {
  if (state.pickwhip_source && (released || escape_pressed)) state.pickwhip_source.reset();
}

namespace {

ImU32 pickwhip_u32(theme::Color32 c) { return ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(c)); }

bool pickwhip_released_this_frame() {
  for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
    if (ImGui::IsMouseReleased(button)) return true;
  }
  return false;
}

// The pointer inside the rectangle as clipped by the current clip
// rectangle.
bool pickwhip_pointer_inside(const toolkit::Rect& rect) {
  if (!ImGui::IsMousePosValid()) return false;
  const ImVec2 p = ImGui::GetIO().MousePos;
  const ImVec4 clip = ImGui::GetWindowDrawList()->_ClipRectStack.back();
  return rect.contains(p.x, p.y) && p.x >= clip.x && p.x < clip.z && p.y >= clip.y && p.y < clip.w;
}

bool pickwhip_topmost() {
  // Without a known pointer position the check passes.
  if (!ImGui::IsMousePosValid()) return true;
  return ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}

}  // namespace

void handle_pickwhip_drop_target(toolkit::Context& ui, const toolkit::Rect& rect, core::EntityId layer,
                                 std::string_view property, editor_state::EditorState& state) {
  if (!state.pickwhip_source || pickwhip_is_source(state, layer, property)) return;
  const bool highlight =
      pickwhip_drop(state, layer, property, pickwhip_topmost(), pickwhip_pointer_inside(rect), pickwhip_released_this_frame());
  if (!highlight) return;
  const theme::AppTheme& t = theme::theme(ui);
  ImGui::GetWindowDrawList()->AddRect(ImVec2(rect.min_x - 1.0f, rect.min_y - 1.0f),
                                      ImVec2(rect.max_x + 1.0f, rect.max_y + 1.0f), pickwhip_u32(t.status.whip), 2.0f,
                                      0, 2.0f);
}

void handle_pickwhip_in_rect(toolkit::Context& ui, const toolkit::Rect& rect, core::EntityId layer,
                             std::string_view property, editor_state::EditorState& state) {
  const std::string key = "pickwhip/" + std::to_string(layer.index()) + "v" + std::to_string(layer.version()) + "/" +
                          std::string(property);
  const toolkit::WidgetId id = toolkit::salt_id(toolkit::current_scope_id(), key);
  const toolkit::WidgetResponse response = toolkit::interact(rect, id, toolkit::Sense::ClickAndDrag);
  const PickwhipHandleGeometry g = pickwhip_handle_geometry(rect);
  const theme::AppTheme& t = theme::theme(ui);
  const bool source = pickwhip_is_source(state, layer, property);
  const bool hovered = pickwhip_pointer_inside(rect);
  const bool highlighted = hovered || source;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (highlighted) {
    const theme::Color32 fill =
        source ? components::scale_color(t.core.signal_active, 0.3f) : t.core.surface_active;
    draw->AddRectFilled(ImVec2(rect.min_x + 0.5f, rect.min_y + 0.5f), ImVec2(rect.max_x - 0.5f, rect.max_y - 0.5f),
                        pickwhip_u32(fill), g.highlight_radius);
  }
  const theme::Color32 ring = highlighted ? t.status.whip : t.core.icon_default;
  draw->AddCircle(ImVec2(g.cx, g.cy), g.ring_radius, pickwhip_u32(ring), 0, g.ring_width);
  draw->AddLine(ImVec2(g.tail_from_x, g.cy), ImVec2(g.tail_to_x, g.cy),
                pickwhip_u32(components::scale_color(ring, 0.75f)), g.tail_width);
  if (response.drag_started) pickwhip_begin_drag(state, layer, property, g.cx, g.cy);
  handle_pickwhip_drop_target(ui, rect, layer, property, state);
}

void draw_pickwhip_drag_line(toolkit::Context& ui, editor_state::EditorState& state) {
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  pickwhip_frame_end(state, pickwhip_released_this_frame(), escape);
  if (!state.pickwhip_source || !ImGui::IsMousePosValid()) return;
  const theme::AppTheme& t = theme::theme(ui);
  const ImVec2 a(state.pickwhip_source->anchor_x, state.pickwhip_source->anchor_y);
  const ImVec2 p = ImGui::GetIO().MousePos;
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  const ImU32 color = pickwhip_u32(t.status.whip);
  draw->AddBezierCubic(a, ImVec2(a.x + 50.0f, a.y), ImVec2(p.x - 50.0f, p.y), p, color, 2.5f);
  draw->AddCircleFilled(p, 4.0f, color);
  state.repaint_requested = true;
}

}  // namespace quorble::ui::inspector
