#include "ui/panels/project/project_grid.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor_state/editor_state.h"
#include "ui/components/kit_icons.h"
#include "ui/components/kit_theme.h"
#include "ui/panels/project/asset_thumbnails.h"
#include "ui/panels/project/project_context_menu.h"
#include "ui/panels/project/project_items.h"
#include "ui/panels/project/project_selection.h"
#include "ui/renderer/user_textures.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::project {

namespace {

struct GridColors {
  ImU32 selected_fill;
  ImU32 card_fill;
  ImU32 card_border;
  ImU32 thumbnail_fill;
  ImU32 marker;
  ImU32 text;
  ImU32 secondary_text;
};

ImU32 grid_color(theme::Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

GridColors grid_colors(const components::KitTheme& k) {
  return {grid_color(k.color.row_selected_bg), grid_color(k.color.surface_raised), grid_color(k.color.border_subtle),
          grid_color(k.color.surface_base),    grid_color(k.color.accent),         grid_color(k.color.text_primary),
          grid_color(k.color.text_secondary)};
}

const char* grid_kind_label(core::AssetType type) {
  switch (type) {
    case core::AssetType::Video: return "Video";
    case core::AssetType::Image: return "Image";
    case core::AssetType::Audio: return "Audio";
    case core::AssetType::Composition: return "Composition";
  }
  return "";
}

// One line of text cut with an ellipsis to the width.
void grid_clipped_text(ImDrawList* draw, float size, ImVec2 pos, float width, ImU32 color, const std::string& text) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 full = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
  if (full.x <= width) {
    draw->AddText(font, size, pos, color, text.c_str());
    return;
  }
  const std::string ellipsis = "\xE2\x80\xA6";
  const float room = std::max(width - font->CalcTextSizeA(size, FLT_MAX, 0.0f, ellipsis.c_str()).x, 0.0f);
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str(), text.c_str() + next).x > room) break;
    end = next;
    i = next;
  }
  const std::string cut = text.substr(0, end) + ellipsis;
  draw->AddText(font, size, pos, color, cut.c_str());
}

void grid_glyph(ImDrawList* draw, ImVec2 min, ImVec2 size, char32_t glyph, ImU32 color) {
  const std::string text = components::icons::glyph_text(static_cast<std::uint32_t>(glyph));
  const float font_size = 30.0f;
  const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(font_size, FLT_MAX, 0.0f, text.c_str());
  draw->AddText(ImGui::GetFont(), font_size,
                ImVec2(min.x + (size.x - extent.x) * 0.5f, min.y + (size.y - extent.y) * 0.5f), color, text.c_str());
}

struct GridFrame {
  editor_state::EditorState& state;
  const ProjectItemList& list;
  const std::vector<ProjectItemId>& visible;
  GridColors colors;
  float scale;
  bool released;
  renderer::UserTextures* textures;
  toolkit::Context& ui;
};

// The card's shared interactions; answers whether it was double-clicked.
bool grid_card_interact(GridFrame& f, ProjectItemId id, ImVec2 min, const std::string& name) {
  auto& panel = f.state.project_panel;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetCursorScreenPos(min);
  ImGui::InvisibleButton("##card", ImVec2(kGridCardWidth, kGridCardHeight),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  toolkit::record_widget_info(f.ui, {.id = GImGui->LastItemData.ID,
                                     .role = toolkit::WidgetRole::SelectableLabel,
                                     .label = name,
                                     .selected = panel.selected_keys.contains(id),
                                     .bounds = {min.x, min.y, min.x + kGridCardWidth, min.y + kGridCardHeight}});
  if (!panel.dragged_items && ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    panel.dragged_items = project_dragged_selection(panel, id);
  }
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) select_project_item(panel, id, f.visible, {io.KeyShift, io.KeyCtrl});
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) prepare_context_project_selection(panel, id);
  return ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
}

void grid_drop_outline(GridFrame& f, ImDrawList* draw, ImVec2 min, bool hovered) {
  if (!f.state.project_panel.dragged_items || !hovered) return;
  draw->AddRect(ImVec2(min.x + 1, min.y + 1), ImVec2(min.x + kGridCardWidth - 1, min.y + kGridCardHeight - 1),
                f.colors.marker, 3.0f, 0, 2.0f);
}

void draw_directory_thumbnail_card(GridFrame& f, std::uint64_t folder_id) {
  const core::ProjectDirectory* folder = f.list.folder(folder_id);
  if (folder == nullptr) return;
  const auto id = folder_item_id(folder_id);
  if (!id) return;
  auto& panel = f.state.project_panel;
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const bool selected = panel.selected_keys.contains(*id);
  draw->AddRectFilled(min, ImVec2(min.x + kGridCardWidth, min.y + kGridCardHeight),
                      selected ? f.colors.selected_fill : f.colors.card_fill, 3.0f);
  const bool double_clicked = grid_card_interact(f, *id, min, folder->name);
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const ImGuiIO& io = ImGui::GetIO();
  if (double_clicked && panel.rename_target != *id && !io.KeyShift && !io.KeyCtrl) enter_project_folder(panel, folder_id);
  if (hovered && f.released && panel.dragged_items) queue_project_drop(f.state, folder_id);
  if (ImGui::BeginPopupContextItem("##folder-menu")) {
    show_directory_context_menu(f.ui, f.state, folder_id);
    ImGui::EndPopup();
  }
  grid_drop_outline(f, draw, min, hovered);
  const ImVec2 thumb_min(min.x + kGridInset, min.y + kGridInset);
  const ImVec2 thumb_size(kGridCardWidth - 2 * kGridInset, kGridThumbnailHeight);
  draw->AddRectFilled(thumb_min, ImVec2(thumb_min.x + thumb_size.x, thumb_min.y + thumb_size.y),
                      f.colors.thumbnail_fill, 4.0f);
  grid_glyph(draw, thumb_min, thumb_size, kFolderGlyph, f.colors.text);
  grid_clipped_text(draw, 12.5f * f.scale, ImVec2(min.x + kGridInset, min.y + 84.0f), thumb_size.x, f.colors.text,
                    folder->name);
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy(ImVec2(kGridCardWidth, kGridCardHeight));
}

void draw_asset_thumbnail_card(GridFrame& f, std::size_t index) {
  const core::ProjectAsset& item = f.list.items()[index];
  const ProjectItemId id = item.id;
  auto& panel = f.state.project_panel;
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const bool selected = panel.selected_keys.contains(id);
  draw->AddRectFilled(min, ImVec2(min.x + kGridCardWidth, min.y + kGridCardHeight),
                      selected ? f.colors.selected_fill : f.colors.card_fill, 3.0f);
  draw->AddRect(ImVec2(min.x - 1, min.y - 1), ImVec2(min.x + kGridCardWidth + 1, min.y + kGridCardHeight + 1),
                f.colors.card_border, 3.0f);
  const bool double_clicked = grid_card_interact(f, id, min, item.name);
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const auto decoded = decode_project_item(id);
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && !ImGui::GetIO().KeyShift && !ImGui::GetIO().KeyCtrl) {
    const auto found = f.state.document.item_directories.find(project_item_ref(item));
    if (found != f.state.document.item_directories.end()) {
      panel.current_directory = found->second;
    }
  }
  if (double_clicked && panel.rename_target != id) {
    if (decoded.kind == ProjectItemIdKind::Composition) {
      f.state.intents.emplace_back(editor_state::editor_intent::SelectComposition{static_cast<std::uint32_t>(decoded.id)});
    } else {
      panel.pending_timeline_add = id;
    }
  }
  if (hovered && f.released && panel.dragged_items) {
    std::optional<std::uint64_t> target;
    if (const auto found = f.state.document.item_directories.find(project_item_ref(item));
        found != f.state.document.item_directories.end()) {
      target = found->second;
    }
    queue_project_drop(f.state, target);
  }
  if (ImGui::BeginPopupContextItem("##item-menu")) {
    show_asset_context_menu(f.ui, f.state, item);
    ImGui::EndPopup();
  }
  const ImVec2 thumb_min(min.x + kGridInset, min.y + kGridInset);
  const ImVec2 thumb_size(kGridCardWidth - 2 * kGridInset, kGridThumbnailHeight);
  draw->AddRectFilled(thumb_min, ImVec2(thumb_min.x + thumb_size.x, thumb_min.y + thumb_size.y),
                      f.colors.thumbnail_fill, 4.0f);
  std::optional<AssetThumbnail> thumbnail;
  if (f.textures != nullptr) thumbnail = asset_thumbnail(*f.textures, panel, item);
  if (thumbnail) {
    const GridImageRect r = fit_grid_thumbnail(thumb_size.x, thumb_size.y, thumbnail->width, thumbnail->height);
    draw->AddImage(static_cast<ImTextureID>(thumbnail->texture), ImVec2(thumb_min.x + r.x, thumb_min.y + r.y),
                   ImVec2(thumb_min.x + r.x + r.width, thumb_min.y + r.y + r.height));
  } else {
    grid_glyph(draw, thumb_min, thumb_size, project_type_glyph(item.asset_type), f.colors.text);
  }
  if (decoded.kind == ProjectItemIdKind::Composition && f.state.document.active_composition &&
      *f.state.document.active_composition == static_cast<std::uint32_t>(decoded.id)) {
    draw->AddRectFilled(min, ImVec2(min.x + 4.0f, min.y + kGridCardHeight), f.colors.marker);
  }
  grid_clipped_text(draw, 12.5f * f.scale, ImVec2(min.x + kGridInset, min.y + 84.0f), thumb_size.x, f.colors.text,
                    item.name);
  grid_clipped_text(draw, 10.5f * f.scale, ImVec2(min.x + kGridInset, min.y + 108.0f), thumb_size.x,
                    f.colors.secondary_text, project_card_subtitle(item));
  grid_drop_outline(f, draw, min, hovered);
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy(ImVec2(kGridCardWidth, kGridCardHeight));
}

}  // namespace

std::size_t project_grid_columns(float available_width) noexcept {
  const float width = std::max(available_width, kGridCardWidth);
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((width + kGridSpacing) /
                                                                        (kGridCardWidth + kGridSpacing))));
}

GridImageRect fit_grid_thumbnail(float area_width, float area_height, std::uint32_t texture_width,
                                 std::uint32_t texture_height) noexcept {
  const float aw = std::max(area_width, 1.0f);
  const float ah = std::max(area_height, 1.0f);
  const float tw = std::max(static_cast<float>(texture_width), 1.0f);
  const float th = std::max(static_cast<float>(texture_height), 1.0f);
  const float scale = std::min(aw / tw, ah / th);
  const float w = tw * scale;
  const float h = th * scale;
  return {(aw - w) * 0.5f, (ah - h) * 0.5f, w, h};
}

std::string project_card_subtitle(const core::ProjectAsset& item) {
  return std::string(grid_kind_label(item.asset_type)) + "  \xC2\xB7  " + item.duration_display();
}

void enter_project_folder(editor_state::ProjectPanelState& panel, std::uint64_t folder_id) {
  panel.current_directory = folder_id;
  panel.selected_keys.clear();
  panel.active_key.reset();
  panel.range_anchor.reset();
}

void draw_asset_thumbnail_grid(toolkit::Context& ui, editor_state::EditorState& state, const ProjectItemList& list) {
  auto& panel = state.project_panel;
  const auto entries = list.level(panel.current_directory);
  std::vector<ProjectItemId> visible;
  visible.reserve(entries.size());
  for (const auto& e : entries) visible.push_back(list.item_id(e));
  const components::KitTheme k = components::kit_theme(ui);
  GridFrame frame{state,
                  list,
                  visible,
                  grid_colors(k),
                  k.scale(),
                  ImGui::IsMouseReleased(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Right),
                  renderer::user_textures(ui),
                  ui};
  ImGui::BeginChild("project-grid", ImVec2(0, 0), false, 0);
  const float available = ImGui::GetContentRegionAvail().x;
  const std::size_t columns = project_grid_columns(available);
  for (std::size_t start = 0; start < entries.size(); start += columns) {
    const std::size_t end = std::min(start + columns, entries.size());
    if (panel.scroll_to_item) {
      for (std::size_t i = start; i < end; ++i) {
        if (visible[i] == *panel.scroll_to_item) {
          ImGui::SetScrollHereY(0.5f);
          panel.scroll_to_item.reset();
          break;
        }
      }
    }
    const ImVec2 row = ImGui::GetCursorScreenPos();
    for (std::size_t c = 0; c < columns; ++c) {
      ImGui::SetCursorScreenPos(ImVec2(row.x + static_cast<float>(c) * (kGridCardWidth + kGridSpacing), row.y));
      const std::size_t i = start + c;
      if (i >= end) {
        ImGui::Dummy(ImVec2(kGridCardWidth, kGridCardHeight));
        continue;
      }
      ImGui::PushID(static_cast<int>(i));
      if (entries[i].folder) {
        draw_directory_thumbnail_card(frame, entries[i].value);
      } else {
        draw_asset_thumbnail_card(frame, static_cast<std::size_t>(entries[i].value));
      }
      ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(ImVec2(row.x, std::round((row.y + kGridCardHeight + kGridSpacing) * 32.0f) / 32.0f));
  }
  ImGui::Dummy(ImVec2(0, 0));
  if (panel.dragged_items && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    const float top = ImGui::GetWindowPos().y;
    const float delta = project_drag_auto_scroll_delta(ImGui::GetIO().MousePos.y, top, top + ImGui::GetWindowHeight());
    if (delta != 0.0f) {
      ImGui::SetScrollY(ImGui::GetScrollY() - delta);
      state.repaint_requested = true;
    }
  }
  ImGui::EndChild();
  if (frame.released) panel.dragged_items.reset();
}

}  // namespace quorble::ui::panels::project
