#include "ui/actions/execute.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "command/actions/layer_content.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "ui/actions/dispatch.h"
#include "ui/actions/edit_handlers.h"
#include "ui/actions/file_actions.h"
#include "ui/i18n/lookup.h"
#include "ui/notifications.h"
#include "ui/system/layer_clipboard.h"

namespace quorble::ui::actions {

namespace {

using editor_state::Tab;
namespace session = api::session;

constexpr float kNoSelectionToastSecs = 3.0f;

double frame_step(const core::Composition& composition) {
  const std::uint32_t rate = std::max<std::uint32_t>(composition.config.frame_rate, 1);
  return 1.0 / static_cast<double>(rate);
}

// Steps count from the playhead's applied time: a second press before the
// first seek lands replaces that seek with the same time.
void seek_by(editor_state::EditorState& state, const core::Composition& composition, double frames) {
  const double t = state.current_time + frames * frame_step(composition);
  set_current_time(state, std::max(t, 0.0));
}

void toggle_layer_flag(EditorAction action, core::Composition& composition, editor_state::EditorState& state,
                       command::CommandHistory& history) {
  const bool visibility = action == EditorAction::ToggleVisibility;
  const std::string_view batch =
      visibility ? "Toggle Selected Layer Visibility" : "Toggle Selected Layer Solo";
  history.begin_batch(batch, composition);
  for (core::EntityId layer : selected_layer_target_ids(state)) {
    const core::LayerMetadata* current = composition.get_layer(layer);
    if (current == nullptr) continue;
    core::LayerMetadata next = *current;
    if (visibility) {
      next.visible = !next.visible;
    } else {
      next.solo = !next.solo;
    }
    (void)history.execute(std::make_unique<command::SetLayerPropsCommand>(layer, std::move(next)), composition);
  }
  history.end_batch(batch);
  state.repaint_requested = true;
}

void move_layer_selection(EditorAction action, editor_state::EditorState& state,
                          const core::Composition& composition) {
  const std::vector<core::EntityId>& order = composition.scene_graph.layer_order;
  if (order.empty()) return;
  const bool forward = action == EditorAction::SelectNextItem || action == EditorAction::ExtendNextItem;
  const bool extend = action == EditorAction::ExtendNextItem || action == EditorAction::ExtendPreviousItem;
  std::size_t index = forward ? 0 : order.size() - 1;
  if (state.selection.primary) {
    const auto at = std::find(order.begin(), order.end(), *state.selection.primary);
    if (at != order.end()) {
      const auto current = static_cast<std::size_t>(at - order.begin());
      index = forward ? std::min(current + 1, order.size() - 1) : (current == 0 ? 0 : current - 1);
    }
  }
  const core::EntityId layer = order[index];
  if (extend) {
    if (std::find(state.selection.layers.begin(), state.selection.layers.end(), layer) ==
        state.selection.layers.end()) {
      state.selection.layers.push_back(layer);
    }
    state.selection.primary = layer;
  } else {
    state.selection.layers = {layer};
    state.selection.primary = layer;
    state.timeline.selected_keyframes.clear();
  }
  state.repaint_requested = true;
}

void report_preference_save(editor_state::EditorState& state,
                            const tl::expected<void, api::diagnostics::AppError>& saved) {
  notify_preferences_save_result(state, saved ? std::nullopt : std::optional(saved.error().display_text()));
}

void set_tool(editor_state::EditorState& state, EditorAction action) {
  using editor_state::ViewportTool;
  ViewportTool tool = ViewportTool::Select;
  switch (action) {
    case EditorAction::HandTool: tool = ViewportTool::Hand; break;
    case EditorAction::TextTool: tool = ViewportTool::Text; break;
    case EditorAction::PenTool: tool = ViewportTool::Pen; break;
    case EditorAction::RectangleTool:
    case EditorAction::EllipseTool:
    case EditorAction::StarTool:
    case EditorAction::PolygonTool: tool = ViewportTool::Shape; break;
    default: break;
  }
  // The Text tool and Hand end path editing; the path tools keep it.
  if (action == EditorAction::TextTool) state.path_editing = editor_state::PathEditingState{};
  // The path tools work inside an open path edit.
  if (state.path_editing.editing) {
    using editor_state::PathTool;
    switch (action) {
      case EditorAction::SelectTool: state.path_editing.tool = PathTool::Select; break;
      case EditorAction::PenTool: state.path_editing.tool = PathTool::Pen; break;
      case EditorAction::RectangleTool: state.path_editing.tool = PathTool::Rectangle; break;
      case EditorAction::EllipseTool: state.path_editing.tool = PathTool::Circle; break;
      case EditorAction::StarTool: state.path_editing.tool = PathTool::Star; break;
      case EditorAction::PolygonTool: state.path_editing.tool = PathTool::Polygon; break;
      default: break;
    }
  }
  state.frame.navigation.viewport_tool = tool;
  state.repaint_requested = true;
}

}  // namespace

void set_current_time(editor_state::EditorState& state, double time) {
  if (!state.playback_intents.empty()) {
    if (auto* last = std::get_if<session::intent::Seek>(&state.playback_intents.back())) {
      last->time = time;
      state.repaint_requested = true;
      return;
    }
  }
  if (std::fabs(time - state.current_time) > 2.220446049250313e-16) {
    state.playback_intents.push_back(session::intent::Seek{time});
    state.repaint_requested = true;
  }
}

void show_panel(editor_state::EditorState& state, Tab tab) {
  for (editor_state::DockSurface& surface : state.dock_state.surfaces) {
    editor_state::DockTree* tree = nullptr;
    if (auto* main = std::get_if<editor_state::DockSurfaceMain>(&surface)) tree = &main->tree;
    if (auto* window = std::get_if<editor_state::DockSurfaceWindow>(&surface)) tree = &window->tree;
    if (tree == nullptr) continue;
    for (editor_state::DockNode& node : tree->nodes) {
      auto* leaf = std::get_if<editor_state::DockLeaf>(&node);
      if (leaf == nullptr) continue;
      const auto at = std::find(leaf->tabs.begin(), leaf->tabs.end(), tab);
      if (at != leaf->tabs.end()) {
        leaf->active = static_cast<std::size_t>(at - leaf->tabs.begin());
        state.repaint_requested = true;
        return;
      }
    }
  }
  // Missing: dock it into the focused surface (the main one when none is),
  // in the focused leaf, else the first leaf; an empty surface gets a tree.
  if (state.dock_state.surfaces.empty()) state.dock_state.surfaces.emplace_back(editor_state::DockSurfaceEmpty{});
  std::size_t index = state.dock_state.focused_surface.value_or(0);
  if (index >= state.dock_state.surfaces.size()) index = 0;
  editor_state::DockSurface& surface = state.dock_state.surfaces[index];
  editor_state::DockTree* tree = nullptr;
  if (auto* main = std::get_if<editor_state::DockSurfaceMain>(&surface)) tree = &main->tree;
  if (auto* window = std::get_if<editor_state::DockSurfaceWindow>(&surface)) tree = &window->tree;
  if (tree == nullptr) {
    surface = editor_state::DockSurfaceMain{editor_state::DockTree::with_tabs({tab})};
    state.repaint_requested = true;
    return;
  }
  editor_state::DockLeaf* target = nullptr;
  if (tree->focused_node && *tree->focused_node < tree->nodes.size()) {
    target = std::get_if<editor_state::DockLeaf>(&tree->nodes[*tree->focused_node]);
  }
  for (std::size_t i = 0; target == nullptr && i < tree->nodes.size(); ++i) {
    target = std::get_if<editor_state::DockLeaf>(&tree->nodes[i]);
  }
  if (target == nullptr) {
    *tree = editor_state::DockTree::with_tabs({tab});
  } else {
    target->tabs.push_back(tab);
    target->active = target->tabs.size() - 1;
  }
  state.repaint_requested = true;
}

void open_quick_effect_palette(editor_state::EditorState& state) {
  if (state.selection.primary || !state.selection.layers.empty()) {
    state.quick_effect_palette_open = true;
    state.quick_effect_focus_request = true;
    state.command_palette_open = false;
    state.quick_effect_selected = 0;
  } else {
    state.quick_effect_palette_open = false;
    state.push_toast(editor_state::ToastSeverity::Info, i18n::tr(state.ui_language, "quick_effect.no_selection"),
                     kNoSelectionToastSecs);
  }
  state.repaint_requested = true;
}

void execute_action_unchecked(EditorAction action, Tab target, core::Composition& composition,
                              editor_state::EditorState& state, command::CommandHistory& history) {
  switch (action) {
    case EditorAction::ExportVideo: {
      const std::uint32_t rate = std::max<std::uint32_t>(composition.config.frame_rate, 1);
      state.export_state.width = composition.config.width;
      state.export_state.height = composition.config.height;
      state.export_state.fps = rate;
      const double frames = std::ceil(std::fmax(composition.config.duration, 0.0) * rate);
      state.export_state.frame_count = std::isfinite(frames) && frames < 1.8e19 ? static_cast<std::uint64_t>(frames) : 0;
      state.export_state.dialog_open = true;
      state.export_state.status_text.clear();
      state.frame.export_running = false;
      break;
    }
    case EditorAction::Preferences: state.show_preferences = true; break;
    case EditorAction::KeyboardShortcuts: state.show_keyboard_shortcuts = true; break;
    case EditorAction::ExportDiagnostics: state.show_diagnostics_export = true; break;
    case EditorAction::CompositionSettings: state.show_composition_settings = true; break;
    case EditorAction::NewProject: handle_new_project(state); break;
    case EditorAction::OpenProject: handle_open_project(state); break;
    case EditorAction::NewComposition: handle_new_composition(composition, state); break;
    case EditorAction::Save: handle_save(state); break;
    case EditorAction::SaveAs: handle_save_as_with_title(state, "dialog.save_project_as"); break;
    case EditorAction::SaveForSharing: handle_save_for_sharing(composition, state); break;
    case EditorAction::ImportMedia: handle_import_media(state); break;
    case EditorAction::Copy: handle_copy(composition, state); break;
    case EditorAction::Cut: handle_cut(composition, state, history); break;
    case EditorAction::Paste: handle_paste(composition, state, history); break;
    case EditorAction::Delete:
      // The project panel's own delete asks for confirmation in that panel.
      if (target != Tab::ProjectPanel) handle_delete_action(composition, state, history);
      break;
    case EditorAction::TrimStart: handle_trim_start(composition, state, history); break;
    case EditorAction::TrimEnd: handle_trim_end(composition, state, history); break;
    case EditorAction::AlignStart: handle_align_start(composition, state, history); break;
    case EditorAction::AlignEnd: handle_align_end(composition, state, history); break;
    case EditorAction::SplitLayer: handle_split_layer(composition, state, history); break;
    case EditorAction::NextKeyframe: handle_seek_keyframe(composition, state, SeekDirection::Forward); break;
    case EditorAction::PrevKeyframe: handle_seek_keyframe(composition, state, SeekDirection::Backward); break;
    case EditorAction::GoToInPoint: handle_go_to_in_out(composition, state, LayerEnd::In); break;
    case EditorAction::GoToOutPoint: handle_go_to_in_out(composition, state, LayerEnd::Out); break;
    case EditorAction::EasyEase: handle_ease(composition, state, history, "ease"); break;
    case EditorAction::EasyEaseIn: handle_ease(composition, state, history, "in"); break;
    case EditorAction::EasyEaseOut: handle_ease(composition, state, history, "out"); break;
    case EditorAction::CenterAnchorPoint: handle_center_anchor(composition, state, history); break;
    case EditorAction::CenterLayerInView: handle_center_layer(composition, state, history); break;
    case EditorAction::AddKeyframe: handle_add_keyframe(composition, state, history); break;
    case EditorAction::Duplicate:
      if (system::duplicate_selected_layers(composition, state, history)) state.repaint_requested = true;
      break;
    case EditorAction::AddCameraLayer:
    case EditorAction::AddRectangleLayer:
    case EditorAction::AddCircleLayer:
    case EditorAction::AddStarLayer:
    case EditorAction::AddPolygonLayer:
    case EditorAction::AddPathLayer:
    case EditorAction::AddSolidLayer:
    case EditorAction::AddTextLayer:
    case EditorAction::AddImageLayer:
    case EditorAction::AddVideoLayer:
    case EditorAction::AddAudioLayer:
    case EditorAction::AddParticleLayer:
    case EditorAction::AddAdjustmentLayer:
    case EditorAction::AddPrecompositionLayer:
    case EditorAction::AddNullLayer: handle_add_layer(action, composition, state, history); break;
    case EditorAction::ResetWorkspace: state.dock_state = editor_state::EditorState::create_default_dock_state(); break;
    case EditorAction::ShowCommandPalette:
      state.command_palette_open = true;
      state.command_palette_focus_request = true;
      state.quick_effect_palette_open = false;
      state.command_palette_query.clear();
      state.command_palette_selected = 0;
      break;
    case EditorAction::ShowQuickEffectPalette: open_quick_effect_palette(state); break;
    case EditorAction::ShowProjectPanel: show_panel(state, Tab::ProjectPanel); break;
    case EditorAction::ShowViewportPanel: show_panel(state, Tab::Viewport); break;
    case EditorAction::ShowTimelinePanel: show_panel(state, Tab::Timeline); break;
    case EditorAction::ShowInspectorPanel: show_panel(state, Tab::Inspector); break;
    case EditorAction::ShowAlignmentPanel: show_panel(state, Tab::Alignment); break;
    case EditorAction::ShowLayerStaggerPanel: show_panel(state, Tab::LayerStagger); break;
    case EditorAction::ShowEffectsPanel: show_panel(state, Tab::EffectsLibrary); break;
    case EditorAction::ShowGraphEditorPanel: show_panel(state, Tab::GraphEditor); break;
    case EditorAction::ShowExpressionPanel: show_panel(state, Tab::Expression); break;
    case EditorAction::ShowScriptEditorPanel: show_panel(state, Tab::ScriptEditor); break;
    case EditorAction::ShowPerformancePanel: show_panel(state, Tab::Performance); break;
    case EditorAction::PrecomposeSelected:
      if (state.selection.primary || !state.selection.layers.empty()) state.show_precompose_dialog = true;
      break;
    case EditorAction::Undo:
      state.emit_history_operation(editor_state::HistoryOperation::Undo);
      state.repaint_requested = true;
      break;
    case EditorAction::Redo:
      state.emit_history_operation(editor_state::HistoryOperation::Redo);
      state.repaint_requested = true;
      break;
    case EditorAction::TogglePlayback:
      if (state.playback_composition) {
        state.playback_intents.push_back(session::intent::TogglePlaying{});
        state.repaint_requested = true;
      }
      break;
    case EditorAction::SeekForward: seek_by(state, composition, 1.0); break;
    case EditorAction::SeekBackward: seek_by(state, composition, -1.0); break;
    case EditorAction::NextTenFrames: seek_by(state, composition, 10.0); break;
    case EditorAction::PrevTenFrames: seek_by(state, composition, -10.0); break;
    case EditorAction::SeekToStart: set_current_time(state, 0.0); break;
    case EditorAction::SeekToEnd: set_current_time(state, composition.config.duration); break;
    case EditorAction::ShowAnimatedProperties: {
      std::vector<core::EntityId> targets = state.selection.layers;
      if (targets.empty() && state.selection.primary) targets.push_back(*state.selection.primary);
      if (targets.empty()) break;
      const bool any_expanded = std::any_of(targets.begin(), targets.end(), [&](core::EntityId id) {
        return state.timeline.expanded_layers.count(id) > 0;
      });
      for (core::EntityId id : targets) {
        if (any_expanded) {
          state.timeline.expanded_layers.erase(id);
        } else {
          state.timeline.expanded_layers.insert(id);
        }
      }
      state.repaint_requested = true;
      break;
    }
    case EditorAction::SelectAll:
      if (target == Tab::ProjectPanel) break;
      state.selection.layers = composition.scene_graph.layer_order;
      state.selection.primary = composition.scene_graph.layer_order.empty()
                                    ? std::nullopt
                                    : std::optional(composition.scene_graph.layer_order.front());
      state.repaint_requested = true;
      break;
    case EditorAction::DeselectAll:
      if (target == Tab::ProjectPanel) break;
      state.selection.layers.clear();
      state.selection.primary.reset();
      state.repaint_requested = true;
      break;
    case EditorAction::ToggleVisibility:
    case EditorAction::ToggleSolo: toggle_layer_flag(action, composition, state, history); break;
    case EditorAction::SelectTool:
    case EditorAction::HandTool:
    case EditorAction::TextTool:
    case EditorAction::PenTool:
    case EditorAction::RectangleTool:
    case EditorAction::EllipseTool:
    case EditorAction::StarTool:
    case EditorAction::PolygonTool: set_tool(state, action); break;
    case EditorAction::ToggleSnapping:
      state.viewport.snapping_enabled = !state.viewport.snapping_enabled;
      if (!state.viewport.snapping_enabled) state.viewport.snap_guides.clear();
      report_preference_save(state, editor_state::persist_snapping_enabled(state.viewport.snapping_enabled));
      state.repaint_requested = true;
      break;
    case EditorAction::ToggleLayerControls:
      state.viewport.bounding_boxes_visible = !state.viewport.bounding_boxes_visible;
      report_preference_save(state,
                             editor_state::persist_bounding_boxes_visible(state.viewport.bounding_boxes_visible));
      state.repaint_requested = true;
      break;
    case EditorAction::SelectNextItem:
    case EditorAction::SelectPreviousItem:
    case EditorAction::ExtendNextItem:
    case EditorAction::ExtendPreviousItem:
      if (target != Tab::ProjectPanel) move_layer_selection(action, state, composition);
      break;
    default:
      // Rename and Open Selected Item need the timeline's and the project
      // panel's rename and open flows, which are not wired here yet: they
      // do nothing.
      break;
  }
}

}  // namespace quorble::ui::actions
