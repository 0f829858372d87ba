#pragma once

// The context menus of project panel entries: one shared by assets and
// compositions, one for folders. The menus never change the project: each
// item changes the panel's state, the editor's clipboard or the system
// clipboard, or queues a request that the application loop carries out
// after the frame. The rows and their effects are plain functions so the
// rules can be checked without a window; the draw functions only show them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/asset_registry.h"
#include "ui/panels/project/project_items.h"

namespace quorble::api::session {
struct DocumentView;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::project {

enum class ProjectMenuCommand : std::uint8_t {
  OpenComposition,
  CompositionSettings,
  CopyComposition,
  PasteComposition,
  PasteCompositionWithPrecompositions,
  AddToTimeline,
  Rename,
  Properties,
  CopyFilePath,
  ReplaceFootage,
  DeleteFromProject,
  NewFolder,
  RenameFolder,
  DeleteFolder,
};

// One row of a menu: a separator, or an item with its label key, glyph,
// enabled state and, while disabled, the key of its explanation.
struct ProjectMenuRow {
  bool separator = false;
  ProjectMenuCommand command = ProjectMenuCommand::Rename;
  std::string_view label_key;
  char32_t glyph = 0;
  bool enabled = true;
  std::string_view disabled_hint_key;
};

// The narrowest a project context menu is drawn.
inline constexpr float kProjectContextMenuMinWidth = 176.0f;

// Whether `outer` nests `inner`, directly or through other compositions,
// by the document view's nesting edges. A composition does not contain
// itself unless the edges loop back to it.
bool composition_contains(const api::session::DocumentView& view, std::uint32_t outer, std::uint32_t inner);

// Add to Timeline would nest the composition in itself: it is the active
// composition, or contains it at any depth.
bool add_to_timeline_would_cycle(const editor_state::EditorState& state, const core::ProjectAsset& entry);

std::vector<ProjectMenuRow> asset_context_menu_rows(const editor_state::EditorState& state,
                                                    const core::ProjectAsset& entry);
std::vector<ProjectMenuRow> directory_context_menu_rows();

// What an item asks of the system beyond the editor state: the text to put
// on the system clipboard.
struct ProjectMenuEffect {
  std::optional<std::string> system_clipboard_text;
};

// Carries out one item of the asset and composition menu for the entry.
ProjectMenuEffect run_asset_menu_command(editor_state::EditorState& state, const core::ProjectAsset& entry,
                                         ProjectMenuCommand command);
// Carries out one item of the folder menu for the folder.
void run_directory_menu_command(editor_state::EditorState& state, std::uint64_t folder_id,
                                ProjectMenuCommand command);

// Fill an already open context menu (the caller's popup) with the rows;
// an item that acts closes the menu.
void show_asset_context_menu(toolkit::Context& ui, editor_state::EditorState& state, const core::ProjectAsset& entry);
void show_directory_context_menu(toolkit::Context& ui, editor_state::EditorState& state, std::uint64_t folder_id);

}  // namespace quorble::ui::panels::project
