#include "ui/panels/command_palette.h"

#include <SDL_keycode.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "api/hotkeys/hotkey.h"
#include "core/base/text.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
#include "ui/components/dialog.h"
#include "ui/components/panel.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/lookup.h"
#include "ui/i18n/search.h"
#include "ui/panels/palette_parts.h"
#include "ui/system/shortcut_display.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::command_palette {

namespace {


using api::actions::EditorAction;
constexpr float kWidthCap = 540.0f;
constexpr std::uint32_t kSearchGlyph = 0xEB1C;

std::string_view translated(editor_state::UiLanguage language, std::string_view key) {
  return i18n::catalogue_table(language).get(key).value_or(key);
}

std::string_view action_title(editor_state::UiLanguage language, const api::actions::EditorActionDescriptor& d) {
  const std::optional<std::string_view> text = i18n::catalogue_table(language).get(d.label_key);
  if (!text || *text == d.label_key) return d.english_label;
  return *text;
}

}  // namespace

std::vector<EditorAction> filtered_actions(editor_state::UiLanguage language, std::string_view query) {
  std::vector<EditorAction> out;
  for (EditorAction action : api::actions::palette_actions()) {
    if (i18n::action_matches_query(language, action, query)) out.push_back(action);
  }
  return out;
}

std::optional<std::string_view> palette_unavailable_reason(EditorAction action,
                                                            const editor_state::EditorState& state) {
  switch (api::actions::descriptor(action).needs) {
    case api::actions::ActionNeed::Composition:
      if (!state.document.active_composition) return "action.unavailable.no_composition";
      return std::nullopt;
    case api::actions::ActionNeed::Selection:
      if (!state.selection.primary && state.selection.layers.empty()) return "action.unavailable.no_selection";
      return std::nullopt;
    default: return std::nullopt;
  }
}

void handle_shortcut(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                     command::CommandHistory& history) {
  int presses = 0;
  for (toolkit::InputEvent& e : toolkit::frame_input(ui)) {
    if (e.kind != toolkit::InputKind::Key || !e.down || e.consumed || e.key_code != SDLK_p) continue;
    if (!e.modifiers.command || !e.modifiers.shift) continue;
    e.consumed = true;
    ++presses;
  }
  if (presses == 0) return;
  const actions::ActionContext context =
      actions::action_context(actions::ActionSource::PanelControl, false, false, state.focused_panel, state);
  (void)actions::dispatch_with_context(EditorAction::ShowCommandPalette, context, composition, state, history);
}

void draw(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
          command::CommandHistory& history) {
  if (!state.command_palette_open) return;
  const editor_state::UiLanguage language = state.ui_language;
  std::optional<EditorAction> chosen;
  bool open = true;
  const components::ModalShell shell{.salt = "palette-modal/command-palette",
                                     .title = i18n::tr(language, "command_palette.title"),
                                     .close_label = std::nullopt,
                                     .preferred_width = kWidthCap,
                                     .scroll = false};
  bool close_request = false;
  components::show_modal_shell(ui, shell, open, [&] {
    ImGui::Dummy(ImVec2(0.0f, 7.0f));
    // A modal's first frame only measures its contents (its items are
    // clipped and take no focus): the request stands until the field has
    // the keyboard.
    if (state.command_palette_focus_request) toolkit::request_text_focus(ui, components::search_field_id("command-palette-search"));
    const components::SearchFieldResponse search =
        components::search_field(ui, "command-palette-search", state.command_palette_query,
                                 i18n::tr(language, "command_palette.hint"),
                                 i18n::tr(language, "command_palette.clear_search"));
    if (search.response.has_focus) state.command_palette_focus_request = false;
    bool query_changed = false;
    if (search.response.changed || search.cleared) {
      state.command_palette_selected = 0;
      query_changed = true;
    }
    const std::string query = i18n::normalized_query(state.command_palette_query);
    const std::vector<EditorAction> list = filtered_actions(language, query);
    components::ListNavigation nav;
    // Enter ends the text field's editing in the same frame; the list still
    // takes that Enter, and the field gets the keyboard back.
    toolkit::WidgetResponse keyboard_owner = search.response;
    keyboard_owner.has_focus = search.response.has_focus || search.response.lost_focus;
    if (search.response.lost_focus) state.command_palette_focus_request = true;
    if (!state.ime_active) {
      nav = components::list_navigation(ui, keyboard_owner, list.size(), state.command_palette_selected);
    }
    std::optional<EditorAction> highlighted;
    if (state.command_palette_selected < list.size()) highlighted = list[state.command_palette_selected];
    const bool highlighted_available =
        highlighted.has_value() && !palette_unavailable_reason(*highlighted, state).has_value();

    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const float height = palette_results_height();
    ImGui::BeginChild("command-palette-results", ImVec2(0.0f, height), false);
    if (list.empty()) {
      if (components::empty_state(ui, kSearchGlyph, i18n::tr(language, "command_palette.no_result"),
                                  i18n::tr(language, "command_palette.no_result_detail"),
                                  i18n::tr(language, "command_palette.clear_search"))) {
        state.command_palette_query.clear();
      }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const api::actions::EditorActionDescriptor& d = api::actions::descriptor(list[i]);
      std::string shortcut;
      if (const auto found = state.hotkeys.find(list[i]); found != state.hotkeys.end() && !found->second.empty()) {
        shortcut = system::shortcut_display_text(found->second.front());
      }
      const std::optional<std::string_view> reason = palette_unavailable_reason(list[i], state);
      const std::string_view secondary =
          reason ? translated(language, *reason) : translated(language, d.description_key);
      ImGui::PushID(static_cast<int>(i));
      const toolkit::WidgetResponse row = components::list_row(
          ui,
          components::ListRowContent{.title = action_title(language, d),
                                     .secondary = secondary,
                                     .trailing = shortcut.empty() ? std::nullopt : std::optional<std::string_view>(shortcut)},
          i == state.command_palette_selected, !reason.has_value());
      ImGui::PopID();
      if (row.hovered) {
        const std::string tip =
            std::string(translated(language, api::actions::action_category_key(d.category))) + "\n" + std::string(secondary);
        ImGui::SetTooltip("%s", tip.c_str());
      }
      if (row.clicked) {
        state.command_palette_selected = i;
        const bool pointer = row.interact_pointer.has_value();
        if (!reason && !pointer) chosen = list[i];
      }
      if (!reason && row.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) chosen = list[i];
      if (i == state.command_palette_selected && (nav.moved || query_changed)) keep_palette_row_visible(row);
    }
    ImGui::EndChild();
    if (highlighted_available && nav.activate) chosen = highlighted;

    const int footer = palette_footer(i18n::tr(language, "common.apply"), i18n::tr(language, "common.cancel"),
                                      highlighted_available, "command-palette-footer");
    if (footer < 0) close_request = true;
    if (footer > 0 && highlighted_available) chosen = highlighted;
  });
  if (!open) close_request = true;
  if (chosen) {
    state.command_palette_open = false;
    const actions::ActionContext context =
        actions::action_context(actions::ActionSource::Palette, false, false, state.focused_panel, state);
    (void)actions::dispatch_with_context(*chosen, context, composition, state, history);
  } else if (close_request) {
    state.command_palette_open = false;
  }
}

}  // namespace quorble::ui::panels::command_palette
