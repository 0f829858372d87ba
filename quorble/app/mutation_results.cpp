// After anything changes the project, the editor state is brought back in
// line with the document: failures are reported, selections that point at
// deleted layers, compositions, folders or assets are pruned, the cached
// document view is refreshed and the persistence state learns the current
// content revision.

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include <spdlog/spdlog.h>

#include "app/error_text.h"
#include "app/gui_app.h"
#include "core/base/log_target.h"
#include "core/project/asset_registry.h"

namespace quorble::app {
namespace {

constexpr std::uint64_t kFolderKeyBit = 0x4000000000000000ull;
constexpr std::uint64_t kCompositionKeyBit = 0x8000000000000000ull;

std::uint64_t folder_key(std::uint64_t id) { return id | kFolderKeyBit; }
std::uint64_t item_key(const core::ProjectItemRef& item) {
  return item.kind == core::ProjectItemKind::Composition ? (item.id | kCompositionKeyBit) : item.id;
}

// The error codes whose notification is their translation.
constexpr std::array<std::string_view, 13> kProjectErrorCodes = {
    "project.item_missing",        "project.asset_missing",        "project.name_required",
    "project.directory_cycle",     "project.mutation_failed",      "project.last_composition",
    "project.mutation_invalid",    "project.precompose_cycle",     "project.directory_missing",
    "project.confirmation_stale",  "project.composition_missing",  "project.precompose_invalid_selection",
    "project.composition_reference_missing"};

}  // namespace

void GuiApp::handle_project_mutation_request(api::session::ProjectMutationRequest request,
                                             std::optional<api::session::ProjectMutationConfirmation> confirmation) {
  auto outcome = application.execute_project_mutation(std::move(request), std::move(confirmation));
  if (!outcome) {
    state.pending_project_confirmation.reset();
    report_project_app_error(outcome.error());
    return;
  }
  if (auto* applied = std::get_if<api::session::outcome::Applied>(&*outcome)) {
    state.pending_project_confirmation.reset();
    finish_project_mutation(applied->summary);
    return;
  }
  auto& required = std::get<api::session::outcome::ConfirmationRequired>(*outcome);
  state.pending_project_confirmation =
      editor_state::PendingProjectConfirmation{std::move(required.request), std::move(required.confirmation)};
  state.repaint_requested = true;
}

void GuiApp::finish_project_mutation(std::optional<api::session::ProjectMutationSummary> summary) {
  if (summary) {
    auto& panel = state.project_panel;
    const auto select_only = [&](std::uint64_t key) {
      panel.active_key = key;
      panel.selected_keys = {key};
      panel.range_anchor = key;
    };
    if (summary->created_directory) {
      panel.current_directory = *summary->created_directory;
      panel.reveal_directory = *summary->created_directory;
      select_only(folder_key(*summary->created_directory));
    }
    if (summary->selected_item) select_only(item_key(*summary->selected_item));
    if (summary->selected_layer) {
      state.selection.primary = *summary->selected_layer;
      state.selection.layers = {*summary->selected_layer};
    } else if (summary->active_composition == state.document.active_composition) {
      if (!application.session.active_composition) {
        spdlog::critical("Application invariant: active composition must exist");
        std::abort();
      }
      // The catalog sync below prunes the stale layers.
    } else {
      state.selection.primary.reset();
      state.selection.layers.clear();
    }
  }
  publish_playback_state();
  refresh_project_dirty_state();
  state.repaint_requested = true;
  state.cache_clear_requested = true;
}

void GuiApp::report_project_app_error(const api::diagnostics::AppError& error) {
  const std::string display = error.display_text();
  state.status_line = display;
  const std::string& code = error.code.text();
  const bool project_code = std::find(kProjectErrorCodes.begin(), kProjectErrorCodes.end(), code) !=
                            kProjectErrorCodes.end();
  state.push_toast(editor_state::ToastSeverity::Error, project_code ? toast_text(code) : display, 7.0f);
  state.repaint_requested = true;
}

void GuiApp::report_project_mutation_error(std::string_view error) {
  std::string text = "Project action failed: ";
  text += error;
  state.status_line = text;
  state.push_toast(editor_state::ToastSeverity::Error, text, 7.0f);
  state.repaint_requested = true;
}

void GuiApp::refresh_project_dirty_state() {
  const std::uint64_t signature = application.runtime_edit_activity_signature();
  if (auto observed = application.session.observe_content_revision(); !observed) {
    core::target_logger("quorble::app")
        ->error("Failed to observe Project content revision: {}", error_text(observed.error()));
  }
  application.session.persistence.edit_signature = signature;
  sync_project_composition_catalog();
}

void GuiApp::sync_project_composition_catalog() {
  auto& session = application.session;
  // 1. Layer selection against the active composition.
  std::set<core::EntityId> layers;
  if (session.active_composition) {
    if (const auto* composition = session.project.composition(*session.active_composition)) {
      for (const auto id : composition->all_entities()) layers.insert(id);
    }
  }
  auto& selection = state.selection;
  if (state.document.active_composition == session.active_composition) {
    std::erase_if(selection.layers, [&](const core::EntityId& id) { return !layers.contains(id); });
    if (!selection.primary || !layers.contains(*selection.primary)) {
      if (selection.layers.empty()) {
        selection.primary.reset();
      } else {
        selection.primary = *std::min_element(selection.layers.begin(), selection.layers.end());
      }
    }
    if (selection.layers.empty() && !selection.primary) selection.property.reset();
  } else {
    selection = editor_state::SelectionState{};
  }

  // 2-3. The fresh view replaces the cached one unless it is older.
  auto fresh = session.view();
  std::set<std::uint32_t> compositions;
  for (const auto& c : fresh.compositions) compositions.insert(c.id);
  std::set<std::uint64_t> directories;
  for (const auto& d : fresh.directories) directories.insert(d.id);
  std::set<std::uint64_t> assets;
  if (session.project.assets) {
    for (const auto& asset : session.project.assets->all_assets_sorted()) assets.insert(asset.id);
  }
  if (fresh.source_path != state.document.source_path || fresh.change_counter >= state.document.change_counter) {
    state.document = std::move(fresh);
  }

  // 4. Project panel keys of items that still exist.
  auto& panel = state.project_panel;
  std::erase_if(panel.selected_keys, [&](std::uint64_t key) {
    if (key & kCompositionKeyBit) return !compositions.contains(static_cast<std::uint32_t>(key & ~kCompositionKeyBit));
    if (key & kFolderKeyBit) return !directories.contains(key & ~kFolderKeyBit);
    return !assets.contains(key);
  });
  if (panel.active_key && !panel.selected_keys.contains(*panel.active_key)) {
    if (panel.selected_keys.empty()) {
      panel.active_key.reset();
    } else {
      panel.active_key = *panel.selected_keys.begin();
    }
  }
  if (panel.selected_keys.empty()) panel.range_anchor.reset();

  // 5. Folders that no longer exist.
  std::erase_if(panel.expanded_folders, [&](std::uint64_t id) { return !directories.contains(id); });
  if (panel.current_directory && !directories.contains(*panel.current_directory)) panel.current_directory.reset();

  // The editor composition is read from the application itself.
  catalog_synced_change_counter = session.persistence.change_counter;
}

}  // namespace quorble::app
