#include "ui/system/component_clipboard.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "command/actions/paste_component.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/clipboard.h"
#include "editor_state/editor_state.h"
#include "ui/components/kit_icons.h"
#include "ui/components/kit_theme.h"
#include "ui/i18n/lookup.h"
#include "ui/system/layer_clipboard.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::system {

namespace {

using editor_state::ComponentRef;

const core::ComponentStack* comp_clip_stack(const core::Composition& composition, core::EntityId layer) {
  return composition.entity_manager.store.stack(layer);
}

const editor_state::clipboard_content::Components* comp_clip_components(const editor_state::EditorState& state) {
  if (!state.clipboard.content) return nullptr;
  return std::get_if<editor_state::clipboard_content::Components>(&*state.clipboard.content);
}

ImVec4 comp_clip_color(theme::Color32 c) { return toolkit::straight_alpha(c); }

}  // namespace

bool copy_components_at(const core::Composition& composition, editor_state::EditorState& state,
                        core::EntityId layer, std::span<const std::size_t> indices) {
  const core::ComponentStack* stack = comp_clip_stack(composition, layer);
  if (stack == nullptr) return false;
  std::vector<editor_state::ComponentCopyItem> items;
  for (const std::size_t i : indices) {
    if (i >= stack->size()) continue;
    items.push_back({&(*stack)[i], i, editor_state::effect_list_index_for_stack_index(composition, layer, i)});
  }
  if (items.empty()) return false;
  if (!state.clipboard.copy_components(composition, layer, items)) return false;
  auto& c = state.components;
  c.selected.clear();
  for (const std::size_t i : indices) c.selected.insert({layer, i});
  c.focused = ComponentRef{layer, indices.back()};
  return true;
}

bool copy_inspector_components(const core::Composition& composition, editor_state::EditorState& state) {
  auto& c = state.components;
  if (!c.selected.empty()) {
    // The set is ordered by layer first: its first entry names the layer
    // with the smallest id.
    const core::EntityId layer = c.selected.begin()->layer;
    std::vector<std::size_t> indices;
    for (const ComponentRef& r : c.selected) {
      if (r.layer == layer) indices.push_back(r.index);
    }
    return copy_components_at(composition, state, layer, indices);
  }
  if (c.focused) {
    const ComponentRef focused = *c.focused;
    if (!state.clipboard.copy_component_at(composition, focused.layer, focused.index)) return false;
    c.selected = {focused};
    return true;
  }
  return false;
}

bool copy_all_effect_components(const core::Composition& composition, editor_state::EditorState& state,
                                core::EntityId layer) {
  if (!state.clipboard.copy_all_effect_components(composition, layer)) return false;
  auto& c = state.components;
  c.selected.clear();
  if (const core::ComponentStack* stack = comp_clip_stack(composition, layer)) {
    for (std::size_t i = 0; i < stack->size(); ++i) {
      if ((*stack)[i].kind() != core::LayerComponentKind::Effect) continue;
      c.selected.insert({layer, i});
      c.focused = ComponentRef{layer, i};
    }
  }
  return true;
}

bool paste_components_to_entity(core::Composition& composition, editor_state::EditorState& state,
                                command::CommandHistory& history, core::EntityId target, bool linked) {
  const auto* copied = comp_clip_components(state);
  if (copied == nullptr || copied->components.empty()) {
    state.push_toast(editor_state::ToastSeverity::Warning,
                     i18n::tr(state.ui_language, "toast.paste_components_empty"), 5.0f);
    return false;
  }
  std::optional<core::EntityId> source;
  if (!state.clipboard.source_entities.empty()) source = state.clipboard.source_entities.back();
  std::vector<command::CommandPtr> commands;
  for (const command::ComponentClipboardData& data : copied->components) {
    auto paste = std::make_unique<command::PasteComponentCommand>(target, data);
    paste->source_entity_id = source;
    paste->link_to_source = linked;
    commands.push_back(std::move(paste));
  }
  const std::string label =
      commands.size() == 1 ? std::string("PasteComponent") : "PasteComponents(" + std::to_string(commands.size()) + ")";
  auto done = history.execute(std::make_unique<command::CommandGroup>(label, std::move(commands)), composition);
  if (!done) {
    const std::string error = done.error().text();
    state.push_toast(editor_state::ToastSeverity::Error,
                     i18n::tf(state.ui_language, "toast.paste_components_failed", {{"error", error}}), 7.0f);
    return false;
  }
  state.frame.content_changed = true;
  state.frame.layer_structure_changed = true;
  return true;
}

bool paste_component_from_clipboard(core::Composition& composition, editor_state::EditorState& state,
                                    command::CommandHistory& history) {
  if (comp_clip_components(state) == nullptr) return false;
  const std::vector<core::EntityId> layers = selected_layers_in_timeline_order(composition, state);
  if (layers.empty()) {
    state.push_toast(editor_state::ToastSeverity::Info,
                     i18n::tr(state.ui_language, "toast.paste_component_no_selection"), 3.0f);
    return false;
  }
  return paste_components_to_entity(composition, state, history, layers.back(), false);
}

void process_pending_actions(core::Composition& composition, editor_state::EditorState& state,
                             command::CommandHistory& history) {
  auto& c = state.components;
  const auto language = state.ui_language;
  if (auto layer = std::exchange(c.pending_copy_all_effects, std::nullopt)) {
    if (copy_all_effect_components(composition, state, *layer)) {
      state.push_toast(editor_state::ToastSeverity::Success, i18n::tr(language, "toast.copied_effects"), 2.5f);
    } else {
      state.push_toast(editor_state::ToastSeverity::Warning, i18n::tr(language, "toast.copy_effects_failed"), 2.5f);
    }
  }
  if (auto request = std::exchange(c.pending_copy, std::nullopt)) {
    if (copy_components_at(composition, state, request->layer, request->indices)) {
      const auto* copied = comp_clip_components(state);
      const std::string count = std::to_string(copied ? copied->components.size() : 0);
      state.push_toast(editor_state::ToastSeverity::Success,
                       i18n::tf(language, "toast.components_copied", {{"count", count}}), 2.5f);
    } else {
      state.push_toast(editor_state::ToastSeverity::Warning, i18n::tr(language, "toast.copy_components_failed"),
                       5.0f);
    }
  }
  if (auto target = std::exchange(c.pending_paste, std::nullopt)) {
    paste_components_to_entity(composition, state, history, *target, false);
  }
  if (auto target = std::exchange(c.pending_paste_linked, std::nullopt)) {
    paste_components_to_entity(composition, state, history, *target, true);
  }
}

void handle_inspector_component_click(editor_state::EditorState& state, core::EntityId layer, std::size_t index,
                                      std::span<const std::size_t> row_order, bool command_held, bool shift_held) {
  auto& c = state.components;
  if (shift_held) {
    std::size_t anchor = index;
    if (c.range_anchor && c.range_anchor->layer == layer) {
      anchor = c.range_anchor->index;
    } else if (c.focused && c.focused->layer == layer) {
      anchor = c.focused->index;
    }
    const auto position = [&](std::size_t i) -> std::optional<std::size_t> {
      const auto it = std::find(row_order.begin(), row_order.end(), i);
      if (it == row_order.end()) return std::nullopt;
      return static_cast<std::size_t>(it - row_order.begin());
    };
    const std::size_t from = position(anchor).value_or(0);
    const std::size_t to = position(index).value_or(from);
    std::erase_if(c.selected, [&](const ComponentRef& r) { return r.layer == layer; });
    for (std::size_t p = std::min(from, to); p <= std::max(from, to) && p < row_order.size(); ++p) {
      c.selected.insert({layer, row_order[p]});
    }
  } else if (command_held) {
    toggle_inspector_component_selection(state, layer, index);
  } else {
    c.selected = {ComponentRef{layer, index}};
    c.range_anchor = ComponentRef{layer, index};
  }
  c.focused = ComponentRef{layer, index};
}

void toggle_inspector_component_selection(editor_state::EditorState& state, core::EntityId layer,
                                          std::size_t index) {
  auto& c = state.components;
  const ComponentRef pair{layer, index};
  if (!c.selected.erase(pair)) c.selected.insert(pair);
  c.focused = pair;
  c.range_anchor = pair;
}

void show_inspector_component_stack_menu(toolkit::Context& ui, editor_state::EditorState& state,
                                         core::EntityId layer, std::size_t index, bool has_text_content,
                                         bool has_shape_content) {
  const components::KitTheme k = components::kit_theme(ui);
  const theme::AppTheme t = theme::theme(ui);
  const auto language = state.ui_language;
  auto& c = state.components;
  const auto* copied = comp_clip_components(state);
  const bool can_paste = copied != nullptr;
  const bool can_link = can_paste && !state.clipboard.source_entities.empty();

  ImGui::PushStyleColor(ImGuiCol_Text, comp_clip_color(k.color.text_primary));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, comp_clip_color(t.context_menu.background));
  ImGui::PushStyleColor(ImGuiCol_Separator, comp_clip_color(k.color.border_subtle));
  ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, comp_clip_color(k.color.surface_hover));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, comp_clip_color(k.color.surface_hover));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f * k.scale()));
  ImGui::Dummy(ImVec2(176.0f * k.scale(), 0.0f));

  const auto entry = [&](std::uint32_t glyph, std::string_view key_text, bool enabled,
                         std::string_view hover = {}) {
    const std::string text = components::icons::icon_label_text(glyph, key_text);
    const bool clicked = ImGui::MenuItem(text.c_str(), nullptr, false, enabled);
    const toolkit::WidgetId id = ImGui::GetCurrentContext()->LastItemData.ID;
    toolkit::record_widget_info(ui, {.id = id,
                                     .role = toolkit::WidgetRole::Button,
                                     .label = std::string(key_text),
                                     .enabled = enabled});
    if (!hover.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(hover).c_str());
    return clicked && enabled;
  };

  if (entry(0xEA7A, i18n::tr(language, "component.copy"), true)) {
    std::vector<std::size_t> indices;
    for (const ComponentRef& r : c.selected) {
      if (r.layer == layer) indices.push_back(r.index);
    }
    if (indices.size() < 2) indices = {index};
    c.pending_copy = editor_state::ComponentCopyRequest{layer, std::move(indices)};
  }
  if (entry(0xEA6F, i18n::tr(language, "component.paste"), can_paste)) c.pending_paste = layer;
  if (entry(0xEADE, i18n::tr(language, "component.paste_linked"), can_link)) c.pending_paste_linked = layer;
  if (has_text_content) {
    ImGui::Separator();
    if (entry(0xEE6D, i18n::tr(language, "text.split_characters"), true,
              i18n::tr(language, "text.split_characters_hint"))) {
      c.pending_text_action = editor_state::ComponentTextAction{layer, 0};
    }
    if (entry(0xEFD0, i18n::tr(language, "path.convert_text_to_path"), true)) {
      c.pending_text_action = editor_state::ComponentTextAction{layer, 1};
    }
  }
  if (has_shape_content) {
    ImGui::Separator();
    if (entry(0xEFD0, i18n::tr(language, "path.convert_to_path"), true, i18n::tr(language, "path.convert_to_path_hint"))) {
      c.pending_shape_to_path = layer;
    }
  }
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(6);
}

}  // namespace quorble::ui::system
