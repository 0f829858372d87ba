#include "ui/panels/project/project_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/base/text.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/components/panel.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/project/project_context_menu.h"
#include "ui/panels/project/project_grid.h"
#include "ui/panels/project/project_items.h"
#include "ui/panels/project/project_selection.h"
#include "ui/panels/project/properties_dialog.h"
#include "ui/system/region.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::project {

namespace {

constexpr float kProjectPanelRowHeight = 22.0f;
constexpr float kProjectPanelIndent = 14.0f;

void project_panel_text(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

// An ImGui button whose label is a translated text: the id is pushed
// separately so no label text ever becomes part of an id.
bool project_panel_button(int id, std::string_view label, bool selected = false) {
  ImGui::PushID(id);
  if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
  const std::string text = std::string(label) + "##b";
  const bool clicked = ImGui::Button(text.c_str());
  if (selected) ImGui::PopStyleColor();
  ImGui::PopID();
  return clicked;
}

std::string_view project_panel_type_label(editor_state::UiLanguage language, core::AssetType type) {
  switch (type) {
    case core::AssetType::Video: return i18n::tr(language, "project.filter.video");
    case core::AssetType::Image: return i18n::tr(language, "project.filter.image");
    case core::AssetType::Audio: return i18n::tr(language, "project.filter.audio");
    case core::AssetType::Composition: return i18n::tr(language, "project.filter.composition");
  }
  return {};
}

void draw_project_toolbar(editor_state::EditorState& state) {
  auto& panel = state.project_panel;
  const auto language = state.ui_language;
  if (project_panel_button(1, i18n::tr(language, "project.import_asset"))) {
    state.intents.emplace_back(editor_state::editor_intent::FileDialog{
        editor_state::editor_intent::FileDialogKind::ImportMedia, std::string(i18n::tr(language, "project.import_asset"))});
  }
  ImGui::SameLine();
  if (project_panel_button(2, i18n::tr(language, "project.new_composition"))) {
    open_new_composition_dialog(state);
  }
  ImGui::SameLine();
  if (project_panel_button(3, i18n::tr(language, "project.new_directory"))) {
    state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{
        api::session::mutation::CreateDirectory{std::string(i18n::tr(language, "project.default_directory_name")),
                                                new_folder_parent(panel)},
        std::nullopt});
  }
  ImGui::SameLine();
  if (project_panel_button(5, i18n::tr(language, "project.list_view"), panel.list_view)) panel.list_view = true;
  ImGui::SameLine();
  if (project_panel_button(6, i18n::tr(language, "project.thumbnail_view"), !panel.list_view)) panel.list_view = false;
  if (panel.active_key) {
    ImGui::SameLine();
    if (project_panel_button(4, i18n::tr(language, "project.delete_selected"))) {
      queue_project_delete(state, selected_project_item_ids(panel));
    }
  }
}

void draw_project_filter_bar(toolkit::Context& ui, editor_state::EditorState& state) {
  auto& panel = state.project_panel;
  const auto language = state.ui_language;
  components::search_field(ui, "project-asset-search", panel.filter_text, i18n::tr(language, "project.search_hint"),
                           i18n::tr(language, "project.clear_search"));
  if (project_panel_button(10, i18n::tr(language, "project.filter.all"), panel.type_filter.empty())) {
    panel.type_filter.clear();
  }
  constexpr std::array<core::AssetType, 4> kChips = {core::AssetType::Video, core::AssetType::Image,
                                                     core::AssetType::Audio, core::AssetType::Composition};
  for (std::size_t i = 0; i < kChips.size(); ++i) {
    ImGui::SameLine();
    auto& filter = panel.type_filter;
    const auto found = std::find(filter.begin(), filter.end(), kChips[i]);
    if (project_panel_button(11 + static_cast<int>(i), project_panel_type_label(language, kChips[i]),
                             found != filter.end())) {
      toggle_project_type_filter(panel, kChips[i]);
    }
  }
}

void draw_project_list_view(toolkit::Context& ui, editor_state::EditorState& state, const ProjectItemList& list) {
  auto& panel = state.project_panel;
  const auto language = state.ui_language;
  const auto rows = list.flatten();
  std::vector<ProjectItemId> visible;
  visible.reserve(rows.size());
  for (const auto& row : rows) visible.push_back(list.item_id(row));
  const ImGuiIO& io = ImGui::GetIO();
  const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);

  ImGui::BeginChild("project-list", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  if (panel.dragged_items) {
    const ImVec2 min = ImGui::GetWindowPos();
    const float top = min.y;
    const float bottom = min.y + ImGui::GetWindowHeight();
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
      const float delta = project_drag_auto_scroll_delta(io.MousePos.y, top, bottom);
      if (delta != 0.0f) {
        ImGui::SetScrollY(ImGui::GetScrollY() - delta);
        state.repaint_requested = true;
      }
    }
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    const ProjectItemId id = visible[r];
    ImGui::PushID(static_cast<int>(r));
    const bool selected = panel.selected_keys.contains(id);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::Selectable("##row", selected, ImGuiSelectableFlags_AllowDoubleClick | ImGuiSelectableFlags_SpanAllColumns,
                      ImVec2(0, kProjectPanelRowHeight));
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    {
      const ImVec2 row_min = ImGui::GetItemRectMin();
      const ImVec2 row_max = ImGui::GetItemRectMax();
      const core::ProjectDirectory* row_folder = row.folder ? list.folder(row.value) : nullptr;
      toolkit::record_widget_info(
          ui, {.id = GImGui->LastItemData.ID,
               .role = toolkit::WidgetRole::SelectableLabel,
               .label = row.folder ? (row_folder != nullptr ? row_folder->name : std::string())
                                   : list.items()[row.value].name,
               .selected = selected,
               .bounds = {row_min.x, row_min.y, row_max.x, row_max.y}});
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
      select_project_item(panel, id, visible, {io.KeyShift, io.KeyCtrl});
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) prepare_context_project_selection(panel, id);
    if (ImGui::BeginPopupContextItem("##project-item-menu")) {
      if (row.folder) {
        show_directory_context_menu(ui, state, row.value);
      } else {
        show_asset_context_menu(ui, state, list.items()[row.value]);
      }
      ImGui::EndPopup();
    }
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      if (row.folder) {
        if (!panel.expanded_folders.erase(row.value)) panel.expanded_folders.insert(row.value);
      } else if (const auto d = decode_project_item(id); d.kind == ProjectItemIdKind::Composition) {
        state.intents.emplace_back(editor_state::editor_intent::SelectComposition{static_cast<std::uint32_t>(d.id)});
      }
    }
    if (!panel.dragged_items && ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      panel.dragged_items = project_dragged_selection(panel, id);
    }
    if (panel.dragged_items && hovered) {
      ImGui::GetWindowDrawList()->AddRect(ImVec2(start.x + 1, start.y + 1),
                                          ImVec2(start.x + ImGui::GetContentRegionAvail().x - 1,
                                                 start.y + kProjectPanelRowHeight - 1),
                                          IM_COL32(90, 200, 120, 255), 3.0f, 0, 2.0f);
      if (released) {
        std::optional<std::uint64_t> target;
        if (row.folder) {
          target = row.value;
        } else if (const auto found = state.document.item_directories.find(project_item_ref(list.items()[row.value]));
                   found != state.document.item_directories.end()) {
          target = found->second;
        }
        queue_project_drop(state, target);
      }
    }
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(start.x + 4.0f + kProjectPanelIndent * static_cast<float>(row.depth), start.y + 3.0f));
    if (row.folder) {
      const auto* folder = list.folder(row.value);
      project_panel_text(panel.expanded_folders.contains(row.value) || !panel.filter_text.empty() ? "v " : "> ");
      ImGui::SameLine(0, 0);
      project_panel_text(folder != nullptr ? std::string_view(folder->name) : std::string_view());
    } else {
      const auto& item = list.items()[row.value];
      project_panel_text(item.name);
      ImGui::SameLine(260.0f);
      project_panel_text(project_panel_type_label(language, item.asset_type));
      ImGui::SameLine(360.0f);
      project_panel_text(item.imported_at);
    }
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + kProjectPanelRowHeight));
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::PopID();
  }
  // The space below the last row moves a dropped payload to the root.
  const ImVec2 rest = ImGui::GetContentRegionAvail();
  if (rest.y > 4.0f) {
    ImGui::InvisibleButton("##project-empty-area", ImVec2(std::max(rest.x, 1.0f), rest.y));
    if (panel.dragged_items && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && released) {
      queue_project_drop(state, std::nullopt);
    }
  }
  ImGui::EndChild();
  // A release anywhere else ends the drag without moving anything.
  if (released) panel.dragged_items.reset();
}

void draw_new_composition_dialog(editor_state::EditorState& state) {
  auto& panel = state.project_panel;
  if (!panel.new_composition_dialog_open) return;
  const auto language = state.ui_language;
  ImGui::SetNextWindowSize(ImVec2(320, 0), ImGuiCond_Appearing);
  bool open = true;
  const std::string title = std::string(i18n::tr(language, "project.new_composition_title")) + "###project-new-comp";
  if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
    std::array<char, 1024> buffer{};
    const auto& name = panel.new_composition_name;
    std::memcpy(buffer.data(), name.data(), std::min(name.size(), buffer.size() - 1));
    if (name.size() < buffer.size() && ImGui::InputText("##name", buffer.data(), buffer.size())) {
      panel.new_composition_name = buffer.data();
    }
    int size[2] = {static_cast<int>(panel.new_composition_width), static_cast<int>(panel.new_composition_height)};
    if (ImGui::InputInt2("##size", size)) {
      panel.new_composition_width = static_cast<std::uint32_t>(std::clamp(size[0], 1, 16384));
      panel.new_composition_height = static_cast<std::uint32_t>(std::clamp(size[1], 1, 16384));
    }
    int fps = static_cast<int>(panel.new_composition_fps);
    if (ImGui::InputInt("##fps", &fps)) panel.new_composition_fps = static_cast<std::uint32_t>(std::clamp(fps, 1, 240));
    double duration = panel.new_composition_duration;
    if (ImGui::InputDouble("##duration", &duration) && std::isfinite(duration)) {
      panel.new_composition_duration = std::clamp(duration, 0.1, 86400.0);
    }
    auto request = new_composition_request(panel);
    if (!request) ImGui::BeginDisabled();
    if (project_panel_button(40, i18n::tr(language, "project.new_composition")) && request) {
      state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{std::move(*request), std::nullopt});
      open = false;
    }
    if (!request) ImGui::EndDisabled();
  }
  ImGui::End();
  if (!open) panel.new_composition_dialog_open = false;
}

}  // namespace

std::optional<std::uint64_t> new_folder_parent(const editor_state::ProjectPanelState& panel) {
  if (panel.active_key) {
    const auto d = decode_project_item(*panel.active_key);
    if (d.kind == ProjectItemIdKind::Folder) return d.id;
  }
  return panel.current_directory;
}

void open_new_composition_dialog(editor_state::EditorState& state) {
  auto& panel = state.project_panel;
  panel.new_composition_dialog_open = true;
  const std::string n = std::to_string(state.document.compositions.size() + 1);
  panel.new_composition_name = i18n::tf(state.ui_language, "project.default_comp_name", {{"n", n}});
}

std::optional<api::session::mutation::CreateComposition> new_composition_request(
    const editor_state::ProjectPanelState& panel) {
  const std::string_view name = core::trim_white_space(panel.new_composition_name);
  if (name.empty()) return std::nullopt;
  api::session::mutation::CreateComposition request;
  request.name = std::string(name);
  request.settings.width = panel.new_composition_width;
  request.settings.height = panel.new_composition_height;
  request.settings.frame_rate = panel.new_composition_fps;
  request.settings.duration = panel.new_composition_duration;
  request.directory = panel.current_directory;
  return request;
}

void toggle_project_type_filter(editor_state::ProjectPanelState& panel, core::AssetType type) {
  auto& filter = panel.type_filter;
  const auto found = std::find(filter.begin(), filter.end(), type);
  if (found != filter.end()) {
    filter.erase(found);
  } else {
    filter.push_back(type);
  }
}

bool queue_project_delete(editor_state::EditorState& state, const std::vector<ProjectItemId>& ids) {
  api::session::mutation::DeleteEntries del;
  for (ProjectItemId id : ids) {
    const auto d = decode_project_item(id);
    switch (d.kind) {
      case ProjectItemIdKind::Folder: del.directories.push_back(d.id); break;
      case ProjectItemIdKind::Composition:
        del.items.push_back(core::ProjectItemRef::composition(static_cast<std::uint32_t>(d.id)));
        break;
      case ProjectItemIdKind::Asset: del.items.push_back(core::ProjectItemRef::asset(d.id)); break;
    }
  }
  state.repaint_requested = true;
  if (del.directories.empty() && del.items.empty()) return false;
  // A lone folder is deleted as a folder: its confirmation names what
  // happens to the folder's contents.
  if (del.items.empty() && del.directories.size() == 1) {
    state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{
        api::session::mutation::DeleteDirectory{del.directories.front()}, std::nullopt});
    return true;
  }
  state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{std::move(del), std::nullopt});
  return true;
}

void draw_project_panel_content(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                                editor_state::EditorState& state, command::CommandHistory&) {
  (void)region;
  auto& panel = state.project_panel;
  const auto language = state.ui_language;
  ImGui::PushID("project-panel");
  draw_project_toolbar(state);
  ImGui::Separator();
  draw_project_filter_bar(ui, state);
  ImGui::Separator();
  clean_up_project_selection(panel);

  std::vector<core::ProjectAsset> assets;
  if (composition.asset_manager) assets = composition.asset_manager->all_assets_sorted();
  const std::size_t registry_count = assets.size();
  const ProjectItemList list(std::move(assets), state.document, panel);
  const std::size_t total = registry_count + state.document.compositions.size() + state.document.directories.size();
  project_panel_text(i18n::tf(language, "project.item_count", {{"count", std::to_string(total)}}));
  if (list.filter_active()) {
    project_panel_text(i18n::tf(language, "project.filtered_count", {{"count", std::to_string(list.items().size())}}));
  }
  if (!list.items().empty() || !state.document.directories.empty()) {
    if (panel.list_view) {
      draw_project_list_view(ui, state, list);
    } else {
      draw_asset_thumbnail_grid(ui, state, list);
    }
  } else if (list.filter_active()) {
    if (components::empty_state(ui, 0xEB1C, i18n::tr(language, "project.no_results"),
                                i18n::tr(language, "project.no_results_detail"),
                                i18n::tr(language, "project.reset_filters"))) {
      panel.filter_text.clear();
      panel.type_filter.clear();
    }
  } else if (components::empty_state(ui, 0xFAF7, i18n::tr(language, "project.empty"),
                                     i18n::tr(language, "project.empty_detail"),
                                     i18n::tr(language, "project.import_asset"))) {
    state.intents.emplace_back(editor_state::editor_intent::FileDialog{
        editor_state::editor_intent::FileDialogKind::ImportMedia, std::string(i18n::tr(language, "project.import_asset"))});
  }
  ImGui::PopID();
  draw_new_composition_dialog(state);
  draw_properties_dialog(ui, state, composition);
}

}  // namespace quorble::ui::panels::project
