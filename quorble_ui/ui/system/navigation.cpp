#include "ui/system/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/composition/composition.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::system::navigation {

using editor_state::EditorState;
using editor_state::GestureOwner;
using editor_state::Tab;

namespace {

bool valid_factor(float f) { return f > 0.0f && std::isfinite(f); }

std::array<float, 2>& pan_of(EditorState& state, Tab tab) {
  return tab == Tab::Timeline ? state.timeline.scroll_offset : state.viewport.pan;
}

core::PropertyValue pan_value(const std::array<float, 2>& pan) {
  return core::PropertyValue(std::in_place_index<5>, core::Vec2{pan[0], pan[1]});
}

std::string view_target_name(Tab tab) { return "view." + std::string(editor_state::tab_name(tab)); }

bool zoom_by(EditorState& state, const view_command::ZoomBy& c) {
  if (!valid_factor(c.factor)) return false;
  if (c.tab == Tab::Viewport) {
    const float old_zoom = state.viewport.zoom;
    const float new_zoom = std::clamp(c.factor * old_zoom, kViewportMinZoom, kViewportMaxZoom);
    if (const auto& r = state.frame.navigation.viewport_rect) {
      const float cx = ((*r)[0] + (*r)[2]) * 0.5f;
      const float cy = ((*r)[1] + (*r)[3]) * 0.5f;
      const auto a = c.anchor.value_or(std::array<float, 2>{cx, cy});
      auto& p = state.viewport.pan;
      const float k = 1.0f - new_zoom / old_zoom;
      p = {p[0] + (a[0] - (cx + p[0])) * k, p[1] + (a[1] - (cy + p[1])) * k};
    }
    state.viewport.zoom = new_zoom;
    return true;
  }
  if (c.tab == Tab::Timeline) {
    auto& tl = state.timeline;
    const float old_zoom = tl.pixels_per_second;
    const float new_zoom =
        std::clamp(c.factor * old_zoom, editor_state::TimelineState::kMinPixelsPerSecond,
                   editor_state::TimelineState::kMaxPixelsPerSecond);
    double t = std::max(state.current_time, 0.0);
    if (c.anchor && tl.track_area) {
      const float l = (*tl.track_area)[0];
      const float w = (*tl.track_area)[2] - l;
      const float x = std::clamp((*c.anchor)[0] - l, 0.0f, std::max(w, 0.0f));
      t = (static_cast<double>(tl.scroll_offset[0]) + x) / old_zoom;
    }
    const double scroll = static_cast<double>(tl.scroll_offset[0]) + static_cast<double>(new_zoom - old_zoom) * t;
    tl.scroll_offset[0] = static_cast<float>(std::max(scroll, 0.0));
    tl.pixels_per_second = new_zoom;
    return true;
  }
  return false;
}

}  // namespace

bool execute_view_command(const core::Composition& composition, EditorState& state, const ViewCommand& command) {
  if (const auto* c = std::get_if<view_command::ZoomBy>(&command)) return zoom_by(state, *c);
  if (const auto* c = std::get_if<view_command::SetPan>(&command)) {
    if (!std::isfinite(c->pan[0]) || !std::isfinite(c->pan[1])) return false;
    if (c->tab == Tab::Viewport) {
      state.viewport.pan = c->pan;
      return true;
    }
    if (c->tab == Tab::Timeline) {
      state.timeline.scroll_offset = {std::max(c->pan[0], 0.0f), std::max(c->pan[1], 0.0f)};
      return true;
    }
    return false;
  }
  if (const auto* c = std::get_if<view_command::FitToView>(&command)) {
    if (c->tab == Tab::Viewport) {
      state.viewport.zoom = 1.0f;
      state.viewport.pan = {0.0f, 0.0f};
      return true;
    }
    if (c->tab == Tab::Timeline && state.timeline.track_area) {
      const auto& area = *state.timeline.track_area;
      const double width = std::max(static_cast<double>(area[2] - area[0]) - 24.0, 1.0);
      const double fit = width / std::max(composition.config.duration, 0.001);
      state.timeline.pixels_per_second =
          static_cast<float>(std::clamp(fit, static_cast<double>(editor_state::TimelineState::kMinPixelsPerSecond),
                                        static_cast<double>(editor_state::TimelineState::kMaxPixelsPerSecond)));
      state.timeline.scroll_offset[0] = 0.0f;
      return true;
    }
    return false;
  }
  const auto& c = std::get<view_command::ActualSize>(command);
  const auto& r = state.frame.navigation.viewport_rect;
  if (!r || !valid_factor(c.pixels_per_point)) return false;
  const float fit = std::min(((*r)[2] - (*r)[0]) / std::max<float>(composition.config.width, 1.0f),
                             ((*r)[3] - (*r)[1]) / std::max<float>(composition.config.height, 1.0f));
  if (!(fit > 0.0f)) return false;
  state.viewport.zoom = std::clamp(1.0f / (c.pixels_per_point * fit), kViewportMinZoom, kViewportMaxZoom);
  state.viewport.pan = {0.0f, 0.0f};
  return true;
}

bool pan_requested(ImGuiContext* context, const EditorState& state, Tab tab) {
  const bool space_held =
      state.frame.navigation.space_latch.has_value() ||
      key_down(context, space_scan_code());
  if (space_held && !text_editor_has_focus(context) && !state.ime_active) return true;
  return (tab == Tab::Viewport || tab == Tab::Timeline) &&
         state.frame.navigation.viewport_tool == editor_state::ViewportTool::Hand;
}

void restore_pan_drag(EditorState& state) {
  auto& nav = state.frame.navigation;
  if (nav.pan_drag.active()) pan_of(state, nav.pan_drag.tab) = nav.pan_drag.start_pan;
  nav.pan_drag.button = editor_state::PanDrag::kNone;
  nav.space_latch.reset();
}

namespace {

int imgui_button(std::uint8_t button) { return button == 2 ? ImGuiMouseButton_Middle : ImGuiMouseButton_Left; }

bool continue_pan_drag(ImGuiContext* context, const UiRegion& region, const core::Composition& composition,
                       EditorState& state, Tab tab) {
  auto& nav = state.frame.navigation;
  nav.last_navigation_pass = std::pair{pass_number(context), tab};
  if (!region.enabled || state.modal_open()) return true;
  if (any_popup_open(context)) {
    restore_pan_drag(state);
    state.gesture.cancel(GestureOwner::ViewNavigation, editor_state::GestureCancelReason::OwnerReplaced);
    return true;
  }
  const ImGuiIO& io = context->IO;
  const int button = imgui_button(nav.pan_drag.button);
  const bool held = io.MouseDown[button];
  const bool released = io.MouseReleased[button];
  if (ImGui::IsMousePosValid(&io.MousePos)) {
    float dx = io.MousePos.x - nav.pan_drag.press_position[0];
    float dy = io.MousePos.y - nav.pan_drag.press_position[1];
    if (tab == Tab::Timeline) {
      dx = -dx;
      dy = -dy;
    }
    const std::array<float, 2> pan = {nav.pan_drag.start_pan[0] + dx, nav.pan_drag.start_pan[1] + dy};
    execute_view_command(composition, state, view_command::SetPan{pan, tab});
    state.gesture.update_preview(
        GestureOwner::ViewNavigation,
        {editor_state::GestureValue{editor_state::gesture_target::UiControl{view_target_name(tab)},
                                    pan_value(pan_of(state, tab))}});
  }
  ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
  if (released) {
    nav.pan_drag.button = editor_state::PanDrag::kNone;
    state.gesture.commit(GestureOwner::ViewNavigation);
  } else if (!held) {
    restore_pan_drag(state);
    state.gesture.cancel(GestureOwner::ViewNavigation, editor_state::GestureCancelReason::PointerCaptureLost);
  }
  state.repaint_requested = true;
  return true;
}

}  // namespace

bool handle_view_navigation(ImGuiContext* context, const UiRegion& region, const core::Composition& composition,
                            EditorState& state, Tab tab, const RegionRect& view_rect) {
  if (!context) return false;
  auto& nav = state.frame.navigation;
  if (nav.pan_drag.active() && nav.pan_drag.tab == tab) {
    return continue_pan_drag(context, region, composition, state, tab);
  }
  if (!region.enabled || state.modal_open() || state.gesture.active || state.ime_active ||
      any_popup_open(context)) {
    return false;
  }
  const ImGuiIO& io = context->IO;
  const RegionRect area = view_rect.intersect(region.clip_rect);
  const bool known = ImGui::IsMousePosValid(&io.MousePos);
  const bool inside = known && area.contains(io.MousePos.x, io.MousePos.y);
  const bool wants_pan = pan_requested(context, state, tab);
  if (wants_pan && inside) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

  std::optional<std::uint8_t> button;
  if (io.MouseClicked[ImGuiMouseButton_Middle]) {
    button = 2;
  } else if (wants_pan && io.MouseClicked[ImGuiMouseButton_Left]) {
    button = 0;
  }
  if (button) {
    const ImVec2 press = io.MouseClickedPos[imgui_button(*button)];
    if (!area.contains(press.x, press.y) || !region_owns_point(context, region, press.x, press.y)) return false;
    const std::array<float, 2> start = pan_of(state, tab);
    editor_state::GestureDescriptor d;
    d.owner = GestureOwner::ViewNavigation;
    d.button = static_cast<editor_state::GesturePointerButton>(*button);
    d.targets = {editor_state::gesture_target::UiControl{view_target_name(tab)}};
    d.original_values = {editor_state::GestureValue{editor_state::gesture_target::UiControl{view_target_name(tab)},
                                                    pan_value(start)}};
    if (state.gesture.try_arm_new(std::move(d))) {
      state.gesture.activate(GestureOwner::ViewNavigation);
      nav.pan_drag = {{press.x, press.y}, start, tab, *button};
      if (nav.space_latch) nav.space_used_for_pan = true;
      return continue_pan_drag(context, region, composition, state, tab);
    }
  }
  if (!inside || !region_owns_point(context, region, io.MousePos.x, io.MousePos.y)) return false;
  const ImVec2 scroll(io.MouseWheelH, io.MouseWheel);
  float zoom = 1.0f;
  const float eps = std::numeric_limits<float>::epsilon();
  if ((io.KeyAlt || io.KeyCtrl || io.KeySuper) && (scroll.x != 0.0f || scroll.y != 0.0f)) {
    // Wheel steps count as 50 points of smoothed scrolling.
    zoom = std::exp((scroll.x + scroll.y) * 50.0f * 0.002f);
  }
  bool changed = false;
  if (std::fabs(zoom - 1.0f) > eps) {
    changed = execute_view_command(
        composition, state, view_command::ZoomBy{std::array<float, 2>{io.MousePos.x, io.MousePos.y}, zoom, tab});
  } else if (tab == Tab::Viewport && (scroll.x != 0.0f || scroll.y != 0.0f)) {
    const auto& p = state.viewport.pan;
    changed = execute_view_command(
        composition, state, view_command::SetPan{{p[0] + scroll.x * 50.0f, p[1] + scroll.y * 50.0f}, Tab::Viewport});
  }
  if (changed) {
    context->IO.MouseWheel = 0.0f;
    context->IO.MouseWheelH = 0.0f;
    state.repaint_requested = true;
  }
  return false;
}

}  // namespace quorble::ui::system::navigation
