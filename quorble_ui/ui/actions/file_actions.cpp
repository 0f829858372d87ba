#include "ui/actions/file_actions.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/composition/composition.h"
#include "core/project/asset_registry.h"
#include "editor_state/editor_state.h"
#include "ui/actions/execute.h"
#include "ui/i18n/lookup.h"

namespace quorble::ui::actions {

namespace {

namespace intent = editor_state::editor_intent;

void queue_file_dialog(editor_state::EditorState& state, intent::FileDialogKind kind, std::string title = {}) {
  state.intents.emplace_back(intent::FileDialog{kind, std::move(title)});
  state.repaint_requested = true;
}

bool source_file_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace

void handle_new_project(editor_state::EditorState& state) {
  state.intents.emplace_back(intent::ProjectFile{editor_state::project_file::New{}});
  state.repaint_requested = true;
}

void handle_open_project(editor_state::EditorState& state) {
  queue_file_dialog(state, intent::FileDialogKind::OpenProject);
}

void handle_save(editor_state::EditorState& state) {
  if (const auto& path = state.document.source_path) {
    state.intents.emplace_back(intent::ProjectFile{editor_state::project_file::Save{std::filesystem::path(*path)}});
    state.repaint_requested = true;
    return;
  }
  handle_save_as_with_title(state, "dialog.save_project");
}

void handle_save_as_with_title(editor_state::EditorState& state, i18n::LiteralKey title) {
  queue_file_dialog(state, intent::FileDialogKind::SaveProject, std::string(i18n::tr(state.ui_language, title)));
}

void handle_import_media(editor_state::EditorState& state) {
  queue_file_dialog(state, intent::FileDialogKind::ImportMedia);
}

void handle_save_for_sharing(const core::Composition& composition, editor_state::EditorState& state) {
  state.share_embedded_assets.clear();
  if (composition.asset_manager) {
    for (const core::ProjectAsset& asset : composition.asset_manager->all_assets_sorted()) {
      if (asset.asset_type == core::AssetType::Composition || !asset.file_path) continue;
      if (source_file_exists(*asset.file_path)) state.share_embedded_assets.insert(asset.id);
    }
  }
  state.share_status.reset();
  state.share_busy = false;
  state.show_share_dialog = true;
  state.repaint_requested = true;
}

void handle_new_composition(const core::Composition& composition, editor_state::EditorState& state) {
  std::size_t compositions = 0;
  if (composition.asset_manager) {
    for (const core::ProjectAsset& asset : composition.asset_manager->all_assets_sorted()) {
      if (asset.asset_type == core::AssetType::Composition) ++compositions;
    }
  }
  const std::string n = std::to_string(compositions + 1);
  state.project_panel.new_composition_name = i18n::tf(state.ui_language, "project.default_comp_name", {{"n", n}});
  state.project_panel.new_composition_dialog_open = true;
  show_panel(state, editor_state::Tab::ProjectPanel);
  state.repaint_requested = true;
}

void reset_project_ui_context(editor_state::EditorState& state) {
  // 1. Key and view-gesture records of the old project.
  auto& navigation = state.frame.navigation;
  navigation.space_latch.reset();
  navigation.space_used_for_pan = false;
  navigation.space_tab.reset();
  navigation.pan_drag = {};
  navigation.last_navigation_pass.reset();

  // 2. Playhead at 0, stopped, no loop.
  set_current_time(state, 0.0);
  state.playback_intents.push_back(api::session::intent::SetPlaying{false});
  state.playback_intents.push_back(api::session::intent::ClearLoopRange{});

  // 3-4. Work-area mirror (part of the timeline state, reset below) and
  // selection.
  state.selection = {};

  // 5. Tools keep the user's choices; the view starts unzoomed.
  const editor_state::ViewportState viewport = state.viewport;
  state.viewport = {};
  state.viewport.snapping_enabled = viewport.snapping_enabled;
  state.viewport.bounding_boxes_visible = viewport.bounding_boxes_visible;
  state.path_editing = {};

  // 6. Panels as new, keeping zoom, layout and the view mode.
  const editor_state::TimelineState timeline = state.timeline;
  state.timeline = {};
  state.timeline.pixels_per_second = timeline.pixels_per_second;
  state.timeline.layer_column_width = timeline.layer_column_width;
  state.timeline.row_density = timeline.row_density;
  state.timeline.show_curves = timeline.show_curves;
  const bool list_view = state.project_panel.list_view;
  state.project_panel = {};
  state.project_panel.list_view = list_view;

  // 7. Clipboard.
  state.clipboard.clear();

  // 8. Project dialogs.
  state.show_share_dialog = false;
  state.share_embedded_assets.clear();
  state.share_status.reset();
  state.share_busy = false;
  state.show_precompose_dialog = false;

  state.repaint_requested = true;
}

}  // namespace quorble::ui::actions
