#include "ui/panels/project/project_context_menu.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <set>

#include "core/base/text.h"
#include "editor_state/editor_state.h"
#include "ui/components/kit_icons.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/project/project_selection.h"
#include "ui/panels/project/project_panel.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::project {

namespace {

constexpr char32_t kContextGlyphPackage = 0xEAFF;
constexpr char32_t kContextGlyphSettings = 0xEB20;
constexpr char32_t kContextGlyphCopy = 0xEA7A;
constexpr char32_t kContextGlyphTimelinePlus = 0xF664;
constexpr char32_t kContextGlyphEdit = 0xEA98;
constexpr char32_t kContextGlyphInfo = 0xEAC5;
constexpr char32_t kContextGlyphFileImport = 0xEDEA;
constexpr char32_t kContextGlyphTrash = 0xEB41;
constexpr char32_t kContextGlyphFolderPlus = 0xEAAB;

ProjectMenuRow project_menu_item(ProjectMenuCommand command, std::string_view key, char32_t glyph,
                                 bool enabled = true, std::string_view hint = {}) {
  return ProjectMenuRow{false, command, key, glyph, enabled, hint};
}
ProjectMenuRow project_menu_separator() { return ProjectMenuRow{.separator = true}; }

bool entry_is_composition(const core::ProjectAsset& entry) {
  return std::holds_alternative<core::CompositionMetadata>(entry.metadata) &&
         decode_project_item(entry.id).kind == ProjectItemIdKind::Composition;
}

std::uint32_t entry_composition_id(const core::ProjectAsset& entry) {
  return static_cast<std::uint32_t>(decode_project_item(entry.id).id);
}

// The clipboard names a composition when it holds an item id of the
// composition kind.
std::optional<std::uint32_t> clipboard_composition(const editor_state::EditorState& state) {
  const auto content = state.clipboard.get_cloned();
  if (!content) return std::nullopt;
  const auto* reference = std::get_if<editor_state::clipboard_content::Asset>(&*content);
  if (reference == nullptr) return std::nullopt;
  const auto decoded = decode_project_item(reference->asset_id);
  if (decoded.kind != ProjectItemIdKind::Composition) return std::nullopt;
  return static_cast<std::uint32_t>(decoded.id);
}

void begin_item_rename(editor_state::EditorState& state, ProjectItemId id, std::string_view name) {
  auto& panel = state.project_panel;
  panel.selected_keys = {id};
  panel.active_key = id;
  panel.range_anchor = id;
  panel.scroll_to_item = id;
  panel.rename_target = id;
  panel.rename_text = std::string(name);
  panel.rename_focus_pending = true;
  state.repaint_requested = true;
}

void open_composition_entry(editor_state::EditorState& state, std::uint32_t composition_id, bool settings) {
  state.intents.emplace_back(editor_state::editor_intent::SelectComposition{composition_id});
  if (settings) state.show_composition_settings = true;
  state.repaint_requested = true;
}

// Draws the rows; answers the command chosen this frame.
std::optional<ProjectMenuCommand> draw_project_menu_rows(toolkit::Context& ui, editor_state::EditorState& state,
                                                         const std::vector<ProjectMenuRow>& rows) {
  std::optional<ProjectMenuCommand> chosen;
  ImGui::Dummy(ImVec2(kProjectContextMenuMinWidth, 0.0f));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProjectMenuRow& row = rows[i];
    if (row.separator) {
      ImGui::Separator();
      continue;
    }
    ImGui::PushID(static_cast<int>(i));
    const std::string text = i18n::tf(state.ui_language, row.label_key, {});
    const std::string label =
        components::icons::icon_label_text(static_cast<std::uint32_t>(row.glyph), text) + "##item";
    if (!row.enabled) ImGui::BeginDisabled();
    if (ImGui::Selectable(label.c_str(), false, 0, ImVec2(kProjectContextMenuMinWidth, 0.0f)) && row.enabled) {
      chosen = row.command;
    }
    // Menu items are buttons of the accessibility tree, named by their text.
    const ImVec2 item_min = ImGui::GetItemRectMin();
    const ImVec2 item_max = ImGui::GetItemRectMax();
    toolkit::record_widget_info(ui, {.id = GImGui->LastItemData.ID,
                                     .role = toolkit::WidgetRole::Button,
                                     .label = text,
                                     .enabled = row.enabled,
                                     .bounds = {item_min.x, item_min.y, item_max.x, item_max.y}});
    if (!row.enabled) {
      ImGui::EndDisabled();
      if (!row.disabled_hint_key.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        const std::string hint = i18n::tf(state.ui_language, row.disabled_hint_key, {});
        ImGui::SetTooltip("%s", hint.c_str());
      }
    }
    ImGui::PopID();
  }
  if (chosen) ImGui::CloseCurrentPopup();
  return chosen;
}

}  // namespace

bool composition_contains(const api::session::DocumentView& view, std::uint32_t outer, std::uint32_t inner) {
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> pending = {outer};
  while (!pending.empty()) {
    const std::uint32_t current = pending.back();
    pending.pop_back();
    const auto found = view.nested_compositions.find(current);
    if (found == view.nested_compositions.end()) continue;
    for (const std::uint32_t nested : found->second) {
      if (nested == inner) return true;
      if (seen.insert(nested).second) pending.push_back(nested);
    }
  }
  return false;
}

bool add_to_timeline_would_cycle(const editor_state::EditorState& state, const core::ProjectAsset& entry) {
  if (!entry_is_composition(entry)) return false;
  const auto active = state.document.active_composition;
  if (!active) return false;
  const std::uint32_t id = entry_composition_id(entry);
  return id == *active || composition_contains(state.document, id, *active);
}

std::vector<ProjectMenuRow> asset_context_menu_rows(const editor_state::EditorState& state,
                                                    const core::ProjectAsset& entry) {
  using C = ProjectMenuCommand;
  std::vector<ProjectMenuRow> rows;
  const bool composition = entry_is_composition(entry);
  if (composition) {
    const bool can_paste = clipboard_composition(state).has_value();
    rows.push_back(project_menu_item(C::OpenComposition, "project.open_composition", kContextGlyphPackage));
    rows.push_back(project_menu_item(C::CompositionSettings, "composition.settings_title", kContextGlyphSettings));
    rows.push_back(project_menu_item(C::CopyComposition, "project.copy_comp", kContextGlyphCopy));
    rows.push_back(project_menu_item(C::PasteComposition, "project.paste_comp", kContextGlyphCopy, can_paste));
    rows.push_back(project_menu_item(C::PasteCompositionWithPrecompositions, "project.paste_comp_with_subcomps",
                                     kContextGlyphCopy, can_paste));
    rows.push_back(project_menu_separator());
  }
  const bool cycle = add_to_timeline_would_cycle(state, entry);
  rows.push_back(project_menu_item(C::AddToTimeline, "project.add_to_timeline", kContextGlyphTimelinePlus, !cycle,
                                   "project.add_to_timeline_cycle"));
  rows.push_back(project_menu_separator());
  rows.push_back(project_menu_item(C::Rename, "project.rename", kContextGlyphEdit));
  rows.push_back(project_menu_item(C::Properties, "project.properties", kContextGlyphInfo));
  rows.push_back(project_menu_separator());
  rows.push_back(project_menu_item(C::CopyFilePath, "project.copy_path", kContextGlyphCopy, entry.file_path.has_value()));
  if (!composition) {
    rows.push_back(project_menu_separator());
    rows.push_back(project_menu_item(C::ReplaceFootage, "project.replace_footage", kContextGlyphFileImport));
  }
  rows.push_back(project_menu_separator());
  rows.push_back(project_menu_item(C::DeleteFromProject, "project.delete_from_project", kContextGlyphTrash));
  return rows;
}

std::vector<ProjectMenuRow> directory_context_menu_rows() {
  using C = ProjectMenuCommand;
  return {project_menu_item(C::NewFolder, "project.new_directory", kContextGlyphFolderPlus),
          project_menu_item(C::RenameFolder, "project.rename", kContextGlyphEdit),
          project_menu_item(C::DeleteFolder, "project.delete_directory", kContextGlyphTrash)};
}

ProjectMenuEffect run_asset_menu_command(editor_state::EditorState& state, const core::ProjectAsset& entry,
                                         ProjectMenuCommand command) {
  using C = ProjectMenuCommand;
  ProjectMenuEffect effect;
  const bool composition = entry_is_composition(entry);
  switch (command) {
    case C::OpenComposition:
    case C::CompositionSettings:
      if (composition) open_composition_entry(state, entry_composition_id(entry), command == C::CompositionSettings);
      break;
    case C::CopyComposition:
      if (composition) {
        state.clipboard.clear();
        state.clipboard.replace_content(editor_state::clipboard_content::Asset{entry.id});
      }
      break;
    case C::PasteComposition:
    case C::PasteCompositionWithPrecompositions:
      // The copied composition is duplicated, whichever entry was clicked.
      if (const auto source = clipboard_composition(state)) {
        state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{
            api::session::mutation::DuplicateComposition{*source}, std::nullopt});
        state.repaint_requested = true;
      }
      break;
    case C::AddToTimeline:
      if (!add_to_timeline_would_cycle(state, entry)) state.project_panel.pending_timeline_add = entry.id;
      break;
    case C::Rename: begin_item_rename(state, entry.id, entry.name); break;
    case C::Properties: state.project_panel.properties_target = entry.id; break;
    case C::CopyFilePath:
      if (entry.file_path) effect.system_clipboard_text = core::utf8_lossy(*entry.file_path);
      break;
    case C::ReplaceFootage:
      if (!composition) {
        state.intents.emplace_back(editor_state::editor_intent::NativeDialog{
            .kind = editor_state::editor_intent::DialogRequestKind::ReplaceFootage, .asset_id = entry.id});
      }
      break;
    case C::DeleteFromProject: queue_project_delete(state, selected_project_item_ids(state.project_panel)); break;
    case C::NewFolder:
    case C::RenameFolder:
    case C::DeleteFolder: break;
  }
  state.repaint_requested = true;
  return effect;
}

void run_directory_menu_command(editor_state::EditorState& state, std::uint64_t folder_id, ProjectMenuCommand command) {
  using C = ProjectMenuCommand;
  switch (command) {
    case C::NewFolder:
      state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{
          api::session::mutation::CreateDirectory{
              std::string(i18n::tr(state.ui_language, "project.default_directory_name")), folder_id},
          std::nullopt});
      break;
    case C::RenameFolder: {
      const auto& folders = state.document.directories;
      const auto found = std::find_if(folders.begin(), folders.end(),
                                      [&](const core::ProjectDirectory& d) { return d.id == folder_id; });
      if (found != folders.end()) {
        if (const auto id = folder_item_id(folder_id)) begin_item_rename(state, *id, found->name);
      }
      break;
    }
    case C::DeleteFolder: queue_project_delete(state, selected_project_item_ids(state.project_panel)); break;
    default: break;
  }
  state.repaint_requested = true;
}

void show_asset_context_menu(toolkit::Context& ui, editor_state::EditorState& state, const core::ProjectAsset& entry) {
  const auto chosen = draw_project_menu_rows(ui, state, asset_context_menu_rows(state, entry));
  if (!chosen) return;
  const ProjectMenuEffect effect = run_asset_menu_command(state, entry, *chosen);
  if (effect.system_clipboard_text) SDL_SetClipboardText(effect.system_clipboard_text->c_str());
}

void show_directory_context_menu(toolkit::Context& ui, editor_state::EditorState& state, std::uint64_t folder_id) {
  if (const auto chosen = draw_project_menu_rows(ui, state, directory_context_menu_rows())) {
    run_directory_menu_command(state, folder_id, *chosen);
  }
}

}  // namespace quorble::ui::panels::project
