#include "ui/inspector/widgets/property_menu.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>

#include "command/actions/expression.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/property_binding.h"
#include "ui/inspector/widgets/context_menu.h"
#include "ui/i18n/lookup.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/style.h"

namespace quorble::ui::inspector {

std::optional<PropertyContextData> inspector_property_context_data(const core::Composition& composition,
                                                                   core::EntityId layer, std::string_view path) {
  const auto address = resolve_property_address(composition, layer, path);
  if (!address) return std::nullopt;
  const std::string expression = address->to_expression_property_path();
  PropertyContextData data;
  // The only source of reference text: it quotes names as expressions do.
  auto reference = composition.format_layer_property_reference(layer, expression);
  data.reference = reference ? std::move(*reference) : std::string();
  static constexpr std::array<std::string_view, 8> kSuffixes = {"", ".x", ".y", ".z", ".r", ".g", ".b", ".a"};
  std::vector<std::string> seen;
  for (std::string_view suffix : kSuffixes) {
    const std::string candidate = expression + std::string(suffix);
    const auto own = resolve_property_address(composition, layer, candidate);
    std::string stack = own ? own->stack_property_name() : candidate;
    if (std::find(seen.begin(), seen.end(), stack) != seen.end()) continue;
    seen.push_back(stack);
    if (composition.get_expression(layer, stack)) data.expression_paths.push_back(std::move(stack));
  }
  return data;
}

std::string dimension_property_path(std::string_view s) {
  static constexpr std::string_view kSplit = ".is_split";
  static constexpr std::string_view kSeparate = "separate_";
  if (s.ends_with(kSplit)) return std::string(s.substr(0, s.size() - kSplit.size()));
  const std::size_t dot = s.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view last = s.substr(dot + 1);
    if (last.starts_with(kSeparate)) {
      return std::string(s.substr(0, dot + 1)) + std::string(last.substr(kSeparate.size()));
    }
    return std::string(s);
  }
  if (s.starts_with(kSeparate)) return std::string(s.substr(kSeparate.size()));
  return std::string(s);
}

void copy_property_reference(std::string_view reference) {
  // A layer name the expression language cannot quote has no reference.
  if (reference.empty()) return;
  SDL_SetClipboardText(std::string(reference).c_str());
}

void remove_property_expressions(core::Composition& composition, editor_state::EditorState& state,
                                 command::CommandHistory& history, core::EntityId layer,
                                 const std::vector<std::string>& expression_paths) {
  std::vector<command::CommandPtr> commands;
  for (const std::string& path : expression_paths) {
    commands.push_back(std::make_unique<command::RemoveExpressionCommand>(layer, path));
  }
  if (commands.empty()) return;
  command::CommandPtr command = commands.size() == 1
                                    ? std::move(commands.front())
                                    : std::make_unique<command::CommandGroup>("Remove Property Expressions",
                                                                              std::move(commands));
  if (history.execute(std::move(command), composition)) state.repaint_requested = true;
}

void set_split_dimensions(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history, core::EntityId layer, std::string_view split_switch,
                          bool split) {
  (void)apply_single_property(history, composition, layer, split_switch, core::bool_value(split), false);
  state.repaint_requested = true;
}

namespace {

// The menu look: context-menu fill, primary text, hover fill, subtle
// separators, 2 points between items, at least 176 points wide.
constexpr float kPropertyMenuMinWidth = 176.0f;

struct PropertyMenuLook {
  explicit PropertyMenuLook(const theme::AppTheme& t) {
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::straight_alpha(t.core.text_primary));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, toolkit::straight_alpha(t.core.surface_hover));
    ImGui::PushStyleColor(ImGuiCol_Separator, toolkit::straight_alpha(t.core.border_subtle));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
  }
  ~PropertyMenuLook() {
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(4);
  }
  PropertyMenuLook(const PropertyMenuLook&) = delete;
  PropertyMenuLook& operator=(const PropertyMenuLook&) = delete;
};

bool property_menu_button(std::string_view text) {
  const std::string label(text);
  return ImGui::Button(label.c_str(), ImVec2(std::max(kPropertyMenuMinWidth, ImGui::GetContentRegionAvail().x), 0.0f));
}

}  // namespace

void draw_property_context_menu_items(toolkit::Context&, editor_state::UiLanguage language,
                                      const std::string& reference, const std::vector<std::string>& expression_paths,
                                      core::Composition& composition, editor_state::EditorState& state,
                                      command::CommandHistory& history, core::EntityId layer) {
  if (property_menu_button(i18n::tr(language, "property.copy_path"))) {
    copy_property_reference(reference);
    close_context_menu();
  }
  if (expression_paths.empty()) return;
  const std::string_view remove =
      language == editor_state::UiLanguage::English ? "Remove expression" : "エクスプレッションの削除";
  if (property_menu_button(remove)) {
    remove_property_expressions(composition, state, history, layer, expression_paths);
    close_context_menu();
  }
}

void show_property_name_context_menu(toolkit::Context& ui, const toolkit::WidgetResponse& label,
                                     editor_state::UiLanguage language, core::Composition& composition,
                                     editor_state::EditorState& state, command::CommandHistory& history,
                                     core::EntityId layer, std::string_view path) {
  // Rows call this every frame: the look-up waits for the menu to open.
  if (!context_popup_active(label)) return;
  const auto data = inspector_property_context_data(composition, layer, path);
  if (!data) return;
  const theme::AppTheme t = theme::theme(ui);
  show_context_popup(label, kPropertyMenuMinWidth, t.context_menu.background, [&] {
    PropertyMenuLook look(t);
    draw_property_context_menu_items(ui, language, data->reference, data->expression_paths, composition, state,
                                     history, layer);
  });
}

void show_split_axis_context_menu(toolkit::Context& ui, const toolkit::WidgetResponse& label,
                                  editor_state::UiLanguage language, core::Composition& composition,
                                  editor_state::EditorState& state, command::CommandHistory& history,
                                  core::EntityId layer, std::string_view expression_path,
                                  std::string_view split_switch) {
  if (!context_popup_active(label)) return;
  const auto data = inspector_property_context_data(composition, layer, expression_path);
  const theme::AppTheme t = theme::theme(ui);
  show_context_popup(label, kPropertyMenuMinWidth, t.context_menu.background, [&] {
    PropertyMenuLook look(t);
    if (data) {
      draw_property_context_menu_items(ui, language, data->reference, data->expression_paths, composition, state,
                                       history, layer);
      ImGui::Separator();
    }
    draw_dimension_context_menu_item(ui, language, composition, state, history, layer, split_switch, false);
  });
}

void draw_dimension_context_menu_item(toolkit::Context&, editor_state::UiLanguage language,
                                      core::Composition& composition, editor_state::EditorState& state,
                                      command::CommandHistory& history, core::EntityId layer,
                                      std::string_view split_switch, bool split) {
  const std::string_view text =
      split ? i18n::tr(language, "property.separate_dimensions") : i18n::tr(language, "property.restore_dimensions");
  if (property_menu_button(text)) {
    set_split_dimensions(composition, state, history, layer, split_switch, split);
    close_context_menu();
  }
}

void show_dimension_mode_context_menu(toolkit::Context& ui, const toolkit::WidgetResponse& label,
                                      editor_state::UiLanguage language, core::Composition& composition,
                                      editor_state::EditorState& state, command::CommandHistory& history,
                                      core::EntityId layer, std::string_view split_switch, bool split) {
  if (!context_popup_active(label)) return;
  const auto data = inspector_property_context_data(composition, layer, dimension_property_path(split_switch));
  const theme::AppTheme t = theme::theme(ui);
  show_context_popup(label, kPropertyMenuMinWidth, t.context_menu.background, [&] {
    PropertyMenuLook look(t);
    if (data) {
      draw_property_context_menu_items(ui, language, data->reference, data->expression_paths, composition, state,
                                       history, layer);
      ImGui::Separator();
    }
    draw_dimension_context_menu_item(ui, language, composition, state, history, layer, split_switch, split);
  });
}

}  // namespace quorble::ui::inspector
