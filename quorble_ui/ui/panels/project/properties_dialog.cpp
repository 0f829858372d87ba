#include "ui/panels/project/properties_dialog.h"

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/components/dialog.h"
#include "ui/i18n/lookup.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::panels::project {

namespace {

constexpr float kPropertiesMaxWidth = 520.0f;

const char* properties_type_text(core::AssetType type) {
  switch (type) {
    case core::AssetType::Video: return "Video";
    case core::AssetType::Image: return "Image";
    case core::AssetType::Audio: return "Audio";
    case core::AssetType::Composition: return "Composition";
  }
  return "";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> asset_property_rows(editor_state::UiLanguage language,
                                                                     const core::ProjectAsset& asset,
                                                                     std::string_view status_key) {
  std::vector<std::pair<std::string, std::string>> rows;
  const auto label = [&](std::string_view key) { return i18n::tf(language, key, {}); };
  rows.emplace_back(label("project.prop.type"), properties_type_text(asset.asset_type));
  rows.emplace_back(label("project.prop.status"), label(status_key));
  rows.emplace_back(label("project.column.dimensions"), asset.dimensions_display());
  rows.emplace_back(label("project.column.duration"), asset.duration_display());
  rows.emplace_back(label("project.prop.file_size"), asset.file_size_display());
  if (asset.file_path) rows.emplace_back(label("project.prop.path"), core::utf8_lossy(*asset.file_path));
  if (const auto* video = std::get_if<core::VideoMetadata>(&asset.metadata)) {
    rows.emplace_back(label("common.frame_rate"), fmt::format("{:.2f} fps", video->frame_rate));
    rows.emplace_back(label("project.prop.codec"), video->codec);
  } else if (const auto* comp = std::get_if<core::CompositionMetadata>(&asset.metadata)) {
    rows.emplace_back(label("common.frame_rate"), fmt::format("{:.2f} fps", comp->frame_rate));
  }
  return rows;
}

std::optional<core::ProjectAsset> properties_dialog_asset(editor_state::EditorState& state,
                                                          const core::Composition& composition) {
  auto& target = state.project_panel.properties_target;
  if (!target) return std::nullopt;
  std::optional<core::ProjectAsset> asset;
  if (composition.asset_manager) asset = composition.asset_manager->get_asset(*target);
  if (!asset) {
    target.reset();
    state.repaint_requested = true;
  }
  return asset;
}

void draw_properties_dialog(toolkit::Context& ui, editor_state::EditorState& state,
                            const core::Composition& composition) {
  const auto asset = properties_dialog_asset(state, composition);
  if (!asset) return;
  const auto language = state.ui_language;
  const std::string title = i18n::tf(language, "project.properties_title", {{"name", asset->name}});
  const auto availability = asset->runtime_availability();
  const auto rows = asset_property_rows(language, *asset, availability.status_message_key());
  bool open = true;
  const components::ModalShell shell{.salt = "project-asset-properties",
                                     .title = title,
                                     .close_label = i18n::tr(language, "common.close"),
                                     .preferred_width = kPropertiesMaxWidth,
                                     .scroll = true};
  components::show_modal_shell(ui, shell, open, [&] {
    const float avail = ImGui::GetContentRegionAvail().x;
    const float column = std::max((avail - 18.0f) * 0.5f, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(18.0f, 6.0f));
    if (ImGui::BeginTable("##properties", 2, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed, column);
      ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthFixed, column);
      for (const auto& [label, value] : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", label.c_str());
        ImGui::TableNextColumn();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(value.c_str());
        ImGui::PopTextWrapPos();
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  });
  if (!open) {
    state.project_panel.properties_target.reset();
    state.repaint_requested = true;
  }
}

}  // namespace quorble::ui::panels::project
