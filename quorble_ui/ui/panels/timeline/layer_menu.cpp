#include "ui/panels/timeline/layer_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/components/kit_icons.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/timeline/selection.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::timeline {

namespace {

constexpr std::uint32_t kLayerMenuIconPackage = 0xEAFF;
constexpr std::uint32_t kLayerMenuIconCopy = 0xEA7A;
constexpr std::uint32_t kLayerMenuIconCut = 0xEB55;
constexpr std::uint32_t kLayerMenuIconPaste = 0xEA6F;
constexpr std::uint32_t kLayerMenuIconDuplicate = 0xFDAE;
constexpr std::uint32_t kLayerMenuIconPolygon = 0xEFD0;
constexpr std::uint32_t kLayerMenuIconCursorText = 0xEE6D;
constexpr std::uint32_t kLayerMenuIconTrash = 0xEB41;
constexpr float kLayerMenuMinWidth = 176.0f;
constexpr float kLayerMenuSwatch = 12.0f;

constexpr theme::Color32 layer_menu_rgb(std::uint32_t rgb) {
  return theme::Color32{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                        static_cast<std::uint8_t>(rgb), 255};
}

constexpr std::array<LayerLabelSwatch, 8> kLayerLabelSwatches = {{
    {core::LayerLabelColor::Red, "label.red", layer_menu_rgb(0xE05B5B)},
    {core::LayerLabelColor::Orange, "label.orange", layer_menu_rgb(0xF2A65A)},
    {core::LayerLabelColor::Yellow, "label.yellow", layer_menu_rgb(0xDEC44E)},
    {core::LayerLabelColor::Green, "label.green", layer_menu_rgb(0x53B16F)},
    {core::LayerLabelColor::Cyan, "label.cyan", layer_menu_rgb(0x4CB1C6)},
    {core::LayerLabelColor::Blue, "label.blue", layer_menu_rgb(0x4E84E0)},
    {core::LayerLabelColor::Purple, "label.purple", layer_menu_rgb(0x9768CD)},
    {core::LayerLabelColor::Gray, "label.gray", layer_menu_rgb(0x77808C)},
}};

ImVec4 layer_menu_color(theme::Color32 c) { return toolkit::straight_alpha(c); }

bool layer_menu_in_selection(const editor_state::EditorState& state, core::EntityId layer) {
  const auto& selected = state.selection.layers;
  return std::find(selected.begin(), selected.end(), layer) != selected.end();
}

// Menu rows join the accessibility tree like the kit's buttons.
void layer_menu_record_row(toolkit::Context& ui, std::string_view label, bool enabled, std::optional<bool> selected) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  toolkit::record_widget_info(ui, {.id = ImGui::GetItemID(),
                                   .role = toolkit::WidgetRole::Button,
                                   .label = std::string(label),
                                   .enabled = enabled,
                                   .selected = selected,
                                   .bounds = {min.x, min.y, max.x, max.y}});
}

ImGuiID layer_menu_popup_id() { return ImHashStr("quorble.timeline.layer_menu"); }
ImGuiID layer_menu_index_key() { return ImHashStr("quorble.timeline.layer_menu.index"); }
ImGuiID layer_menu_version_key() { return ImHashStr("quorble.timeline.layer_menu.version"); }

}  // namespace

const std::array<LayerLabelSwatch, 8>& layer_label_swatches() noexcept { return kLayerLabelSwatches; }

theme::Color32 layer_label_color(core::LayerLabelColor color) noexcept {
  const auto i = static_cast<std::size_t>(color);
  return i < kLayerLabelSwatches.size() ? kLayerLabelSwatches[i].swatch : kLayerLabelSwatches.back().swatch;
}

bool clipboard_holds_layers(const editor_state::Clipboard& clipboard) {
  if (!clipboard.content) return false;
  return std::holds_alternative<editor_state::clipboard_content::Layer>(*clipboard.content) ||
         std::holds_alternative<editor_state::clipboard_content::Layers>(*clipboard.content);
}

std::vector<LayerMenuEntry> layer_context_menu_entries(const core::Content* content,
                                                       const editor_state::Clipboard& clipboard) {
  using I = LayerMenuItem;
  std::vector<LayerMenuEntry> out;
  const auto kind = content != nullptr ? std::optional(content->kind()) : std::nullopt;
  auto sep = [&] { out.push_back({I::Separator, "", 0, true, std::nullopt}); };
  if (kind == core::ContentKind::Precomposition) {
    out.push_back({I::OpenComposition, "timeline.open_composition", kLayerMenuIconPackage, true, std::nullopt});
    sep();
  }
  out.push_back({I::Copy, "common.copy", kLayerMenuIconCopy, true, std::nullopt});
  out.push_back({I::Cut, "common.cut", kLayerMenuIconCut, true, std::nullopt});
  out.push_back({I::Paste, "common.paste", kLayerMenuIconPaste, clipboard_holds_layers(clipboard), std::nullopt});
  out.push_back({I::Duplicate, "common.duplicate", kLayerMenuIconDuplicate, true, std::nullopt});
  sep();
  out.push_back({I::Label, "timeline.label", 0, true, std::nullopt});
  sep();
  if (kind == core::ContentKind::Shape) {
    out.push_back({I::ConvertToPath, "path.convert_to_path", kLayerMenuIconPolygon, true, i18n::LiteralKey("path.convert_to_path_hint")});
    sep();
  } else if (kind == core::ContentKind::Text) {
    out.push_back(
        {I::SplitCharacters, "text.split_characters", kLayerMenuIconCursorText, true, i18n::LiteralKey("text.split_characters_hint")});
    out.push_back({I::ConvertTextToPath, "path.convert_text_to_path", kLayerMenuIconPolygon, true, std::nullopt});
    sep();
  }
  out.push_back({I::Precompose, "timeline.precompose", kLayerMenuIconPackage, true, std::nullopt});
  sep();
  out.push_back({I::Delete, "common.delete", kLayerMenuIconTrash, true, std::nullopt});
  return out;
}

void choose_layer_menu_item(editor_state::EditorState& state, core::EntityId layer, const core::Content* content,
                            LayerMenuItem item) {
  using I = LayerMenuItem;
  using Action = editor_state::LayerClipboardAction;
  auto& tl = state.timeline;
  auto clipboard = [&](Action action) { tl.layer_clipboard_request = editor_state::LayerClipboardRequest{action, layer}; };
  switch (item) {
    case I::OpenComposition:
      if (const auto* precomp = content != nullptr ? content->get_if<core::PrecompositionContent>() : nullptr) {
        tl.open_composition_request = precomp->composition_id.base();
      }
      break;
    case I::Copy: clipboard(Action::Copy); break;
    case I::Cut: clipboard(Action::Cut); break;
    case I::Paste: {
      // Paste keeps the layer part of an earlier request.
      const core::EntityId kept = tl.layer_clipboard_request ? tl.layer_clipboard_request->layer : core::EntityId{};
      tl.layer_clipboard_request = editor_state::LayerClipboardRequest{Action::Paste, kept};
      break;
    }
    case I::Duplicate: clipboard(Action::Duplicate); break;
    case I::Delete: clipboard(Action::Delete); break;
    case I::ConvertToPath: tl.convert_to_path_request = layer; break;
    case I::SplitCharacters:
      tl.text_layer_operation_request =
          editor_state::TextLayerOperationRequest{layer, editor_state::TextLayerOperation::SplitCharacters};
      break;
    case I::ConvertTextToPath:
      tl.text_layer_operation_request =
          editor_state::TextLayerOperationRequest{layer, editor_state::TextLayerOperation::ConvertToPath};
      break;
    case I::Precompose: choose_precompose(state, layer); break;
    case I::Label:
    case I::Separator: break;
  }
}

void choose_layer_label(editor_state::EditorState& state, core::EntityId layer, core::LayerLabelColor color) {
  std::vector<core::EntityId> targets = selected_toggle_targets(state, layer);
  if (targets.size() >= 2) std::sort(targets.begin(), targets.end());
  state.timeline.label_change_request = editor_state::LabelChangeRequest{std::move(targets), color};
}

void choose_precompose(editor_state::EditorState& state, core::EntityId layer) {
  if (!layer_menu_in_selection(state, layer)) {
    state.selection.layers = {layer};
    state.selection.primary = layer;
  }
  // Every composition of the project is one composition asset.
  const std::size_t n = state.document.compositions.size() + 1;
  state.precompose_name = i18n::tf(state.ui_language, "timeline.precomp_default_name", {{"n", std::to_string(n)}});
  state.show_precompose_dialog = true;
}

void show_timeline_layer_context_menu(toolkit::Context& ui, editor_state::EditorState& state,
                                      const core::Composition& composition, core::EntityId layer,
                                      const core::Content* content) {
  const theme::AppTheme& th = theme::theme(ui);
  const auto language = state.ui_language;
  const float icon_size = 12.5f * theme::current_ui_scale(ui);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, layer_menu_color(th.core.text_primary));
  ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, layer_menu_color(th.core.surface_hover));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, layer_menu_color(th.core.surface_hover));
  ImGui::PushStyleColor(ImGuiCol_Separator, layer_menu_color(th.core.border_subtle));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, layer_menu_color(th.context_menu.background));
  ImGui::Dummy(ImVec2(kLayerMenuMinWidth * theme::current_ui_scale(ui), 0.0f));
  (void)icon_size;  // the menu's text size is the font's; the glyph shares it
  const core::LayerMetadata* meta = composition.get_layer(layer);
  const std::optional<core::LayerLabelColor> current = meta != nullptr ? meta->label_color : std::nullopt;
  int row = 0;
  for (const LayerMenuEntry& entry : layer_context_menu_entries(content, state.clipboard)) {
    ImGui::PushID(row++);
    if (entry.item == LayerMenuItem::Separator) {
      ImGui::Separator();
    } else if (entry.item == LayerMenuItem::Label) {
      if (ImGui::BeginMenu(std::string(i18n::tr(language, entry.key)).c_str())) {
        ImGui::Dummy(ImVec2(kLayerMenuMinWidth * theme::current_ui_scale(ui) * 0.75f, 0.0f));
        for (const LayerLabelSwatch& swatch : kLayerLabelSwatches) {
          ImGui::PushID(static_cast<int>(swatch.color));
          const float s = kLayerMenuSwatch * theme::current_ui_scale(ui);
          const float row_h = std::max(ImGui::GetFrameHeight(), s);
          const ImVec2 at = ImGui::GetCursorScreenPos();
          ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, at.y + (row_h - s) * 0.5f),
                                                    ImVec2(at.x + s, at.y + (row_h + s) * 0.5f),
                                                    ImGui::ColorConvertFloat4ToU32(layer_menu_color(swatch.swatch)),
                                                    2.0f * theme::current_ui_scale(ui));
          ImGui::Dummy(ImVec2(s, row_h));
          ImGui::SameLine();
          const std::string name(i18n::tr(language, swatch.key));
          const bool chosen = ImGui::Selectable(name.c_str(), current == swatch.color, ImGuiSelectableFlags_None,
                                                ImVec2(0.0f, row_h));
          layer_menu_record_row(ui, name, true, current == swatch.color);
          if (chosen) {
            choose_layer_label(state, layer, swatch.color);
            ImGui::CloseCurrentPopup();
          }
          ImGui::PopID();
        }
        ImGui::EndMenu();
      }
    } else {
      const std::string text = entry.icon != 0
                                   ? components::icons::icon_label_text(entry.icon, i18n::tr(language, entry.key))
                                   : std::string(i18n::tr(language, entry.key));
      const ImGuiSelectableFlags flags = entry.enabled ? ImGuiSelectableFlags_None : ImGuiSelectableFlags_Disabled;
      const bool chosen = ImGui::Selectable(text.c_str(), false, flags);
      layer_menu_record_row(ui, i18n::tr(language, entry.key), entry.enabled, std::nullopt);
      if (chosen && entry.enabled) {
        choose_layer_menu_item(state, layer, content, entry.item);
        state.repaint_requested = true;
      }
      if (entry.hint && ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", std::string(i18n::tr(language, *entry.hint)).c_str());
      }
    }
    ImGui::PopID();
  }
  ImGui::PopStyleColor(6);
  ImGui::PopStyleVar();
}

void request_timeline_layer_menu(const toolkit::WidgetResponse& owner, core::EntityId layer) {
  if (!owner.secondary_clicked) return;
  ImGuiStorage* storage = ImGui::GetStateStorage();
  storage->SetInt(layer_menu_index_key(), static_cast<int>(layer.index()));
  storage->SetInt(layer_menu_version_key(), static_cast<int>(layer.version()));
  ImGui::OpenPopupEx(layer_menu_popup_id(), ImGuiPopupFlags_None);
}

void draw_timeline_layer_menu(toolkit::Context& ui, editor_state::EditorState& state,
                              const core::Composition& composition) {
  const ImGuiID id = layer_menu_popup_id();
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) return;
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const core::EntityId layer(static_cast<std::uint32_t>(storage->GetInt(layer_menu_index_key())),
                             static_cast<std::uint32_t>(storage->GetInt(layer_menu_version_key())));
  const std::optional<core::Content> content = composition.get_content_raw(layer);
  ImGui::SetNextWindowSizeConstraints(ImVec2(kLayerMenuMinWidth * theme::current_ui_scale(ui), 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, layer_menu_color(theme::theme(ui).context_menu.background));
  const bool open = ImGui::BeginPopupEx(
      id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();
  if (!open) return;
  show_timeline_layer_context_menu(ui, state, composition, layer, content ? &*content : nullptr);
  ImGui::EndPopup();
}

}  // namespace quorble::ui::panels::timeline
