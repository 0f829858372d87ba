#include "ui/dock/dock_area.h"

#include <chrono>
#include <cmath>

#include <imgui_internal.h>

#include "command/history.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/widgets/color_gradient_picker/color_rows_standin.h"
#include "render/renderer.h"
#include "ui/dock/panel_registry.h"
#include "ui/frame/standins/inspector_rows_standin.h"
#include "ui/frame/standins/panels_standin.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/effects_library/effects_library.h"
#include "ui/panels/hierarchy/hierarchy_panel.h"
#include "ui/panels/project/project_panel.h"
#include "ui/panels/timeline/panel.h"
#include "ui/system/gesture.h"
#include "ui/system/navigation.h"
#include "ui/toolkit/context.h"
#include "ui/path_editor/panel_hook.h"
#include "ui/viewport/viewport.h"

namespace quorble::ui::system::docking {

using editor_state::GestureOwner;
using editor_state::GesturePhase;
using editor_state::GesturePointerButton;
using editor_state::Tab;

namespace {

bool is_keyboard_gesture_of(const editor_state::EditorState& state, GestureOwner owner) {
  const auto& active = state.gesture.active;
  return active && active->descriptor && active->descriptor->owner == owner &&
         active->descriptor->button == GesturePointerButton::Keyboard;
}

const char* batch_of(GestureOwner owner) {
  return owner == GestureOwner::PathPoint ? gesture::kPathBatch : gesture::kPropertyBatch;
}

}  // namespace

bool commit_keyboard_gesture(editor_state::EditorState& state, command::CommandHistory& history) {
  const auto& active = state.gesture.active;
  if (!active || !active->descriptor || active->descriptor->button != GesturePointerButton::Keyboard) return false;
  const GestureOwner owner = active->descriptor->owner;
  history.end_batch(batch_of(owner));
  state.gesture.commit(owner);
  return true;
}

void activate_keyboard_panel(editor_state::EditorState& state, command::CommandHistory& history,
                             ImGuiContext* context, Tab tab) {
  if (state.focused_panel == tab) return;
  if (is_keyboard_gesture_of(state, GestureOwner::Property)) commit_keyboard_gesture(state, history);
  state.focused_panel = tab;
  clear_keyboard_focus(context);
}

std::string DockingTabViewer::title(Tab tab) {
  const auto& d = panel_registry::descriptor_for(tab);
  // Glyphs join the title once the icon font is in.
  return std::string(i18n::catalogue_table(state_.ui_language).get(d.text_key).value_or(d.text_key));
}

void DockingTabViewer::on_tab_button(Tab tab, const dock::TabButtonResult& result) {
  if (result.clicked) activate_keyboard_panel(state_, history_, ui_.imgui(), tab);
}

void DockingTabViewer::arm_gesture(const UiRegion& region, Tab tab) {
  ImGuiContext* g = ui_.imgui();
  if (!g) return;
  const ImGuiIO& io = g->IO;
  const ImVec2 origin = io.MouseClickedPos[ImGuiMouseButton_Left];
  bool pressed = io.MouseClicked[ImGuiMouseButton_Left] && region.max_rect.contains(origin.x, origin.y) &&
                 region_owns_point(g, region, origin.x, origin.y);
  if (pressed && tab == Tab::Viewport) {
    const auto& canvas = state_.path_editing.canvas_rect;
    pressed = canvas && origin.x >= (*canvas)[0] && origin.x <= (*canvas)[2] && origin.y >= (*canvas)[1] &&
              origin.y <= (*canvas)[3];
  }
  std::optional<std::uint64_t> field;
  if (tab == Tab::Inspector && !pressed) field = gesture::focused_text_editor(g, region);
  if (!pressed && !field) return;
  if (state_.gesture.active) return;

  const GestureOwner owner = tab == Tab::Inspector ? GestureOwner::Property : GestureOwner::PathPoint;
  const char* label = batch_of(owner);
  editor_state::GestureDescriptor d;
  d.owner = owner;
  if (owner == GestureOwner::Property) {
    d.targets = {editor_state::gesture_target::UiControl{"inspector"}};
  } else if (state_.path_editing.layer) {
    d.targets = {editor_state::gesture_target::Entity{*state_.path_editing.layer}};
  }
  d.merge_key = label;
  d.pointer_id = pressed ? 0 : *field;
  d.history_checkpoint = history_.undo_count();
  d.button = pressed ? GesturePointerButton::Primary : GesturePointerButton::Keyboard;
  if (!state_.gesture.try_arm_new(std::move(d))) return;
  history_.begin_batch(label, composition_);
  if (!pressed) state_.gesture.activate(owner);
}

void DockingTabViewer::close_gesture(Tab tab) {
  const GestureOwner owner = tab == Tab::Inspector ? GestureOwner::Property : GestureOwner::PathPoint;
  const auto& active = state_.gesture.active;
  if (!active || !active->descriptor || active->descriptor->owner != owner) return;
  ImGuiContext* g = ui_.imgui();
  const char* label = batch_of(owner);
  if (active->descriptor->button == GesturePointerButton::Keyboard) {
    const std::uint64_t focused = keyboard_focus_widget(g);
    if (focused != 0 && focused == active->descriptor->pointer_id) return;
    history_.end_batch(label);
    state_.gesture.commit(owner);
    return;
  }
  if (!g) return;
  const ImGuiIO& io = g->IO;
  const bool down = io.MouseDown[ImGuiMouseButton_Left];
  const bool released = io.MouseReleased[ImGuiMouseButton_Left];
  const bool moved = io.MouseDelta.x * io.MouseDelta.x + io.MouseDelta.y * io.MouseDelta.y > 0.0f;
  if (moved && down) state_.gesture.activate(owner);
  if (released) {
    history_.end_batch(label);
    if (state_.gesture.active && state_.gesture.active->phase == GesturePhase::Active) {
      state_.gesture.commit(owner);
    } else {
      state_.gesture.discard_armed(owner);
    }
  } else if (!down) {
    gesture::cancel_active_gesture(ui_, composition_, state_, history_,
                                   editor_state::GestureCancelReason::PointerCaptureLost);
  }
}

void DockingTabViewer::ui(UiRegion& region, Tab tab) {
  const auto start = std::chrono::steady_clock::now();
  ImGuiContext* g = ui_.imgui();

  // While another view is being panned, this one takes no input.
  const auto& nav = state_.frame.navigation;
  std::optional<Tab> navigating;
  if (nav.pan_drag.active()) {
    navigating = nav.pan_drag.tab;
  } else if (nav.last_navigation_pass && nav.last_navigation_pass->first == pass_number(g)) {
    navigating = nav.last_navigation_pass->second;
  }
  const bool locked_out = navigating && *navigating != tab;
  if (locked_out) region.enabled = false;
  if (locked_out) ImGui::BeginDisabled();

  const bool modal = state_.modal_open();
  if (g && region.enabled && !modal) {
    const ImGuiIO& io = g->IO;
    std::optional<ImVec2> press;
    for (int b = 0; b < 3; ++b) {
      if (io.MouseClicked[b]) press = io.MouseClickedPos[b];
    }
    if (press && region.max_rect.contains(press->x, press->y) && region_owns_point(g, region, press->x, press->y)) {
      activate_keyboard_panel(state_, history_, g, tab);
    }
  }

  const bool bracketed = tab == Tab::Inspector || (tab == Tab::Viewport && state_.path_editing.editing);
  if (bracketed && region.enabled && !modal &&
      !(tab == Tab::Viewport && navigation::pan_requested(g, state_, Tab::Viewport))) {
    arm_gesture(region, tab);
  }

  switch (tab) {
    case Tab::Viewport: {
      const auto response = viewport::draw_viewport(ui_, region, composition_, state_, history_,
                                                    composition_texture_, texture_width_, texture_height_, renderer_);
      const bool navigated_now =
          nav.last_navigation_pass && nav.last_navigation_pass->first == pass_number(g);
      if (region.enabled && !nav.pan_drag.active() && !navigated_now && response.owns_pointer) {
        path_editor::run_path_editing_in_viewport(ui_, region, composition_, state_, history_, texture_width_,
                                                  texture_height_);
      }
      break;
    }
    case Tab::Timeline:
      panels::timeline::draw_timeline_content(ui_, region, composition_, state_, history_,
                                             renderer_ ? &renderer_->layer_gpu_times : nullptr);
      break;
    case Tab::Alignment:
      standin::draw_alignment_panel_content(region, composition_, state_, history_);
      break;
    case Tab::LayerStagger:
      standin::draw_layer_stagger_panel_content(region, composition_, state_, history_);
      break;
    case Tab::GraphEditor:
      standin::draw_graph_editor_content(region, composition_, state_, history_);
      break;
    case Tab::Inspector:
      standin::draw_inspector_content(region, composition_, state_, history_);
      standin::draw_inspector_rows(ui_, composition_, state_, history_);
      inspector::draw_color_rows_standin(ui_, composition_, state_, history_);
      break;
    case Tab::Hierarchy:
      panels::hierarchy::draw_hierarchy_content(ui_, region, composition_, state_, history_, renderer_);
      break;
    case Tab::Performance:
    case Tab::DebugGraph:
      standin::draw_performance_panel_content(region, composition_, state_);
      break;
    case Tab::EffectsLibrary:
      panels::effects_library::draw_effects_library_content(ui_, region, composition_, state_, history_);
      break;
    case Tab::Expression:
      standin::draw_expression_panel_content(region, composition_, state_, history_);
      break;
    case Tab::ScriptEditor:
      if (auto action = standin::script_panel_show_content(region, state_.ui_language, state_.script_panel)) {
        state_.intents.emplace_back(editor_state::editor_intent::ScriptPanel{std::move(*action)});
      }
      break;
    case Tab::ProjectPanel:
      panels::project::draw_project_panel_content(ui_, region, composition_, state_, history_);
      break;
    case Tab::UiLab:
      standin::draw_ui_lab(region);
      break;
  }

  if (tab == Tab::Inspector || (tab == Tab::Viewport && state_.path_editing.editing)) close_gesture(tab);
  if (locked_out) ImGui::EndDisabled();

  const auto elapsed = std::chrono::steady_clock::now() - start;
  const double ms =
      elapsed.count() < 0 ? 0.0 : std::chrono::duration<double, std::milli>(elapsed).count();
  state_.tab_draw_ms[tab] = ms;
}

}  // namespace quorble::ui::system::docking
