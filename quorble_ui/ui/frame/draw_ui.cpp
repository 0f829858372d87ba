#include "ui/frame/draw_ui.h"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/pickwhip.h"
#include "ui/dialogs/composition_settings.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/dock/dock_area.h"
#include "ui/dock/docking.h"
#include "ui/exports/export_host.h"
#include "ui/frame/frame_steps.h"
#include "ui/frame/standins/dialogs_standin.h"
#include "ui/components/dialog.h"
#include "ui/frame/standins/requests_standin.h"
#include "ui/system/component_clipboard.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/command_palette.h"
#include "ui/panels/hotkeys.h"
#include "ui/panels/quick_effect_palette.h"
#include "ui/panels/project/mutation_confirmation.h"
#include "ui/status_bar/status_bar.h"
#include "ui/system/gesture.h"
#include "ui/system/menu_bar.h"
#include "ui/export_state.h"
#include "ui/panels/recovery.h"
#include "ui/panels/unsaved_changes.h"
#include "ui/system/reference_links.h"
#include "ui/system/region.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/welcome/welcome_overlay.h"

namespace quorble::ui {

void draw_ui(toolkit::Context& ui, core::Composition& composition, std::shared_ptr<const core::Project> project_snapshot,
             editor_state::EditorState& state, command::CommandHistory& history, ImTextureID composition_texture,
             std::uint32_t texture_width, std::uint32_t texture_height, render::Renderer& renderer) {
  frame::draw_ui_frame(ui, composition, std::move(project_snapshot), state, history, composition_texture,
                       texture_width, texture_height, &renderer);
}

namespace frame {

using editor_state::GestureCancelReason;
using editor_state::GesturePhase;
using editor_state::GesturePointerButton;

namespace {

constexpr const char* kMenuBarPanel = "##quorble_menu_bar";
constexpr const char* kStatusBarPanel = "##quorble_status_bar";
constexpr const char* kCentralPanel = "##quorble_central_panel";

constexpr ImGuiWindowFlags kEdgePanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                             ImGuiWindowFlags_NoSavedSettings |
                                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;

bool armed_or_active(const editor_state::EditorState& state) {
  return state.gesture.active &&
         (state.gesture.active->phase == GesturePhase::Armed || state.gesture.active->phase == GesturePhase::Active);
}

bool is_keyboard_gesture(const editor_state::EditorState& state) {
  return state.gesture.active && state.gesture.active->descriptor &&
         state.gesture.active->descriptor->button == GesturePointerButton::Keyboard;
}

}  // namespace

void update_keyboard_hand_over(ImGuiContext* context, editor_state::EditorState& state) {
  auto& focus = state.frame.focus;
  focus.wants_keyboard = system::toolkit_wants_keyboard(context);
  if (state.modal_open()) {
    state.frame.navigation.space_latch.reset();
    if (!focus.restore_pending) {
      // A modal layer already shown holds the keyboard itself: keep what the
      // last frame without one remembered.
      const bool modal_layer_shown = context != nullptr && ImGui::GetTopMostPopupModal() != nullptr;
      if (!modal_layer_shown) {
        focus.remembered_widget = system::keyboard_focus_widget(context);
        focus.remembered_panel = state.focused_panel;
      }
      focus.restore_pending = true;
    }
    if (focus.remembered_widget != 0 && system::keyboard_focus_widget(context) == focus.remembered_widget) {
      system::clear_keyboard_focus(context);
    }
    return;
  }
  if (focus.restore_pending) {
    const std::uint64_t widget = focus.remembered_widget;
    focus.remembered_widget = 0;
    if (widget != 0) system::give_keyboard_focus(context, widget);
    if (focus.remembered_panel) state.focused_panel = *focus.remembered_panel;
    focus.remembered_panel.reset();
    focus.restore_pending = false;
    return;
  }
  focus.remembered_widget = system::keyboard_focus_widget(context);
  focus.remembered_panel = state.focused_panel;
}

void end_gestures_for_modal(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history) {
  if (!state.modal_open() || !armed_or_active(state)) return;
  // Text the user typed is already applied and seen: keep it.
  if (is_keyboard_gesture(state)) {
    system::docking::commit_keyboard_gesture(state, history);
    return;
  }
  system::gesture::cancel_active_gesture(ui, composition, state, history, GestureCancelReason::OwnerReplaced);
}

void check_gesture_validity(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history) {
  if (!armed_or_active(state) || !state.gesture.active->descriptor) return;
  const auto& d = *state.gesture.active->descriptor;
  for (const auto& target : d.targets) {
    const core::EntityId* layer = nullptr;
    if (const auto* e = std::get_if<editor_state::gesture_target::Entity>(&target)) layer = &e->entity;
    if (const auto* p = std::get_if<editor_state::gesture_target::Property>(&target)) layer = &p->entity;
    if (const auto* k = std::get_if<editor_state::gesture_target::KeyframeTrack>(&target)) layer = &k->entity;
    if (layer && composition.get_layer(*layer) == nullptr) {
      system::gesture::cancel_active_gesture(ui, composition, state, history, GestureCancelReason::TargetDeleted);
      return;
    }
  }
  ImGuiContext* g = ui.imgui();
  if (d.button == GesturePointerButton::Keyboard) {
    if (d.pointer_id == 0) return;
    const std::uint64_t focused = system::keyboard_focus_widget(g);
    // The field lost the keyboard: what was typed stays, as one step.
    if (focused == 0 || focused != d.pointer_id) system::docking::commit_keyboard_gesture(state, history);
    return;
  }
  if (!g) return;
  const int button = d.button == GesturePointerButton::Middle      ? ImGuiMouseButton_Middle
                     : d.button == GesturePointerButton::Secondary ? ImGuiMouseButton_Right
                                                                   : ImGuiMouseButton_Left;
  if (!g->IO.MouseDown[button] && !g->IO.MouseReleased[button]) {
    system::gesture::cancel_active_gesture(ui, composition, state, history, GestureCancelReason::PointerCaptureLost);
  }
}

std::string project_display_name(const editor_state::EditorState& state, const core::Composition& composition) {
  if (const auto& path = state.frame.project_file_path) {
    const std::string name = path->filename().string();
    if (!name.empty() && name != "." && name != "..") {
      const auto dot = name.rfind('.');
      return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    }
  }
  return composition.name;
}

void draw_ui_frame(toolkit::Context& ui, core::Composition& composition,
                   std::shared_ptr<const core::Project> project_snapshot, editor_state::EditorState& state,
                   command::CommandHistory& history, ImTextureID composition_texture, std::uint32_t texture_width,
                   std::uint32_t texture_height, render::Renderer* renderer) {
  ImGuiContext* g = ui.imgui() ? ui.imgui() : ImGui::GetCurrentContext();
  const auto language = state.ui_language;

  // 1-4: keyboard hand-over, gestures a modal replaces, export progress.
  update_keyboard_hand_over(g, state);
  end_gestures_for_modal(ui, composition, state, history);
  export_state::poll_export_progress(ui, state);
  exports::handle_single_frame_export_results(ui, state);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 origin = viewport->WorkPos;
  const ImVec2 size = viewport->WorkSize;
  const theme::AppTheme t = theme::theme(ui);
  const float scale = theme::current_ui_scale(ui);

  // 5: the menu bar along the top edge.
  const float menu_height = std::max(20.0f, ImGui::GetFrameHeight() + 4.0f);
  ImGui::SetNextWindowPos(origin);
  ImGui::SetNextWindowSize(ImVec2(size.x, menu_height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 2.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // The toolkit's minimum window size would let the bars overlap the dock.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::Begin(kMenuBarPanel, nullptr, kEdgePanelFlags | ImGuiWindowFlags_MenuBar);
  system::menu_bar::draw_menu_bar(ui, language, state, composition, history);
  ImGui::End();

  // 6: the status bar along the bottom edge, as high as its lines.
  const float status_min = std::max(t.density.spare_size_3, 20.0f * scale);
  ImGui::SetNextWindowPos(ImVec2(origin.x, origin.y + size.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(size.x, status_min), ImVec2(size.x, std::max(size.y * 0.5f, status_min)));
  ImGui::Begin(kStatusBarPanel, nullptr, kEdgePanelFlags | ImGuiWindowFlags_AlwaysAutoResize);
  const StatusColors colors{t.core.success, t.core.info,         t.core.warning,
                            t.status.whip,  t.status.color_pick, t.status.path_edit};
  draw_status_bar(ui, language, state, colors, selected_layer_count(state));
  const float status_height = ImGui::GetWindowSize().y;
  ImGui::End();
  ImGui::PopStyleVar(3);

  // 7: the palettes.
  panels::command_palette::handle_shortcut(ui, composition, state, history);
  panels::quick_effect_palette::handle_shortcut(ui, composition, state, history);
  panels::command_palette::draw(ui, composition, state, history);
  panels::quick_effect_palette::draw(ui, composition, state, history);

  // 8: the dock area, lent the dock state for the frame. A palette or dialog
  // opened above already disables it in this frame.
  editor_state::DockState dock_state = std::move(state.dock_state);
  state.dock_state = editor_state::DockState{};
  dock::DockStyle dock_style = dock::DockStyle::from_style(ui.style());
  dock_style.tab_bar_height = t.density.tab_bar_height;
  dock_style.separator_limit = 120.0f;
  dock_style.tab_font_size = t.density.small_text_size;
  const bool dock_enabled = !state.modal_open();
  const float central_height = std::max(size.y - menu_height - status_height, 1.0f);
  ImGui::SetNextWindowPos(ImVec2(origin.x, origin.y + menu_height));
  ImGui::SetNextWindowSize(ImVec2(size.x, central_height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, toolkit::straight_alpha(ui.style().visuals.panel_fill));
  ImGui::Begin(kCentralPanel, nullptr,
               kEdgePanelFlags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  {
    ImGuiWindow* central = ImGui::GetCurrentWindow();
    const ImRect inner = central->InnerRect;
    const editor_state::DockRect area{{inner.Min.x + 8.0f, inner.Min.y + 8.0f},
                                      {inner.Max.x - 8.0f, inner.Max.y - 8.0f}};
    system::docking::DockingTabViewer viewer(composition_texture, ui, composition, state, history, texture_width,
                                             texture_height, renderer);
    dock::show_dock_area(ui, dock_state, dock_style, viewer, area, dock_enabled);
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);

  // 9-11: welcome overlay, export dialog and single-frame export start.
  welcome_overlay::draw(ui, composition, history, state);
  if (state.export_state.dialog_open) exports::draw_export_dialog(ui, composition, project_snapshot, state);
  exports::start_single_frame_export(ui, project_snapshot, state);

  // 12: the dock state goes back; anything written to the placeholder is dropped.
  state.dock_state = std::move(dock_state);

  // 13-14: easing drags while the dock reacts; stale gestures end.
  if (dock_enabled) standin::handle_easing_drag(ui, composition, state, history);
  check_gesture_validity(ui, composition, state, history);

  // 15-18: dialogs of the frame itself.
  if (state.show_composition_settings) {
    bool changed = false;
    bool open = true;
    components::show_modal_shell(
        ui,
        {.salt = "composition_settings",
         .title = i18n::tr(language, "composition.settings_title"),
         .close_label = i18n::tr(language, "common.close"),
         .preferred_width = 520.0f,
         .scroll = true},
        open, [&] {
          dialogs::composition_settings_body(ui, language, composition, history, state.composition_settings_width,
                                             state.composition_settings_height, changed);
        });
    if (!open) state.show_composition_settings = false;
    if (changed) {
      state.frame.content_changed = true;
      state.frame.layer_structure_changed = true;
    }
  }
  if (state.show_preferences) {
    bool open = true;
    components::show_modal_shell(ui,
                                 {.salt = "preferences",
                                  .title = i18n::tr(language, "preferences.title"),
                                  .close_label = i18n::tr(language, "common.close"),
                                  .preferred_width = 520.0f,
                                  .scroll = true},
                                 open, [&] { dialogs::preferences_body(ui, state); });
    if (!open) state.show_preferences = false;
  }
  if (state.show_about) {
    bool open = true;
    standin::draw_about_dialog(ui, language, open, state);
    if (!open) state.show_about = false;
  }
  if (state.show_keyboard_shortcuts) {
    panels::hotkeys::draw_hotkeys_editor(ui, language, state.hotkeys, state.hotkey_editor, state.show_keyboard_shortcuts);
  }

  // 19-25: queued requests and the reference drag line.
  standin::process_clear_effects_request(ui, composition, state, history);
  system::process_pending_actions(composition, state, history);
  standin::process_easing_copy_paste(ui, composition, state, history);
  standin::process_remove_effect_request(ui, composition, state, history);
  standin::process_replace_footage_request(ui, composition, state, history);
  system::process_reference_link_requests(composition, state, history);
  inspector::draw_pickwhip_drag_line(ui, state);

  // 26-30: confirmations and the dialogs of the project and diagnostics.
  panels::project::draw_mutation_confirmation(ui, state);
  panels::unsaved_changes::draw(ui, state, project_display_name(state, composition));
  panels::recovery::draw(ui, state);
  standin::share_project_draw(ui, composition, state);
  standin::diagnostic_export_draw(ui, composition, project_snapshot.get(), state, renderer);

  // 31: a timeline failure of this frame becomes a notification.
  if (auto error = std::move(state.frame.timeline_error)) {
    state.frame.timeline_error.reset();
    state.push_toast(editor_state::ToastSeverity::Error,
                     std::string(i18n::tr(language, "toast.timeline_error")) + ": " + *error, 5.0f);
  }
  // 32: the snapshot goes with the frame when nothing consumed it.
}

}  // namespace frame
}  // namespace quorble::ui
