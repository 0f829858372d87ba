#include "ui/panels/quick_effect_palette.h"

#include <SDL_keycode.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "api/component_descriptors/catalogue.h"
#include "command/actions/effect.h"
#include "command/history.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
#include "ui/components/dialog.h"
#include "ui/components/panel.h"
#include "ui/i18n/labels.h"
#include "ui/i18n/lookup.h"
#include "ui/i18n/search.h"
#include "ui/panels/palette_parts.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::quick_effect_palette {

namespace {

constexpr float kWidthCap = 520.0f;
constexpr std::uint32_t kSearchGlyph = 0xEB1C;
constexpr float kFailureToastSecs = 3.2f;

bool is_candidate(const api::component_descriptors::EffectDescriptor& d) {
  return d.addable && d.availability == api::component_descriptors::EffectAvailability::Available;
}

}  // namespace

std::vector<core::EntityId> selected_layer_targets(const editor_state::EditorState& state) {
  std::vector<core::EntityId> targets = state.selection.layers;
  if (state.selection.primary) targets.push_back(*state.selection.primary);
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  return targets;
}

std::vector<std::string_view> matching_effects(std::string_view query) {
  std::vector<std::string_view> out;
  for (const api::component_descriptors::EffectDescriptor& d : api::component_descriptors::all_effect_descriptors()) {
    if (is_candidate(d) && i18n::effect_matches_query(d.id, query)) out.push_back(d.type_name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

tl::expected<std::size_t, command::CommandError> add_effect_to_targets(core::Composition& composition,
                                                                       command::CommandHistory& history,
                                                                       const std::vector<core::EntityId>& targets,
                                                                       std::string_view type_name) {
  const auto& descriptors = api::component_descriptors::all_effect_descriptors();
  const auto known = std::find_if(descriptors.begin(), descriptors.end(),
                                  [&](const auto& d) { return d.type_name == type_name; });
  if (known == descriptors.end() || !is_candidate(*known)) {
    return tl::unexpected(command::CommandError{"Effect cannot be added: " + std::string(type_name), nullptr});
  }
  std::optional<core::Effect> effect = core::Effect::create_default(type_name);
  if (!effect) return tl::unexpected(command::CommandError{"Unknown effect: " + std::string(type_name), nullptr});
  for (core::EntityId layer : targets) {
    if (composition.get_layer(layer) == nullptr) {
      return tl::unexpected(command::CommandError{"Layer not found", nullptr});
    }
  }
  if (targets.empty()) return 0;
  const std::string name = "Add Effect: " + std::string(type_name);
  history.begin_batch(name, composition);
  for (core::EntityId layer : targets) {
    command::CommandResult result = history.execute(std::make_unique<command::AddEffectCommand>(layer, *effect), composition);
    if (!result) {
      (void)history.cancel_batch(name, composition);
      return tl::unexpected(std::move(result.error()));
    }
  }
  history.end_batch(name);
  return targets.size();
}

void handle_shortcut(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                     command::CommandHistory& history) {
  int presses = 0;
  for (toolkit::InputEvent& e : toolkit::frame_input(ui)) {
    if (e.kind != toolkit::InputKind::Key || !e.down || e.consumed || e.key_code != SDLK_k) continue;
    if (!e.modifiers.command) continue;
    e.consumed = true;
    ++presses;
  }
  if (presses == 0) return;
  const actions::ActionContext context =
      actions::action_context(actions::ActionSource::PanelControl, false, false, state.focused_panel, state);
  (void)actions::dispatch_with_context(api::actions::EditorAction::ShowQuickEffectPalette, context, composition,
                                       state, history);
}

void draw(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
          command::CommandHistory& history) {
  if (!state.quick_effect_palette_open) return;
  const editor_state::UiLanguage language = state.ui_language;
  const std::vector<core::EntityId> targets = selected_layer_targets(state);
  std::optional<std::string> chosen;
  bool close_request = false;
  bool open = true;
  const components::ModalShell shell{.salt = "palette-modal/quick-effect-palette",
                                     .title = i18n::tr(language, "quick_effect.title"),
                                     .close_label = std::nullopt,
                                     .preferred_width = kWidthCap,
                                     .scroll = false};
  components::show_modal_shell(ui, shell, open, [&] {
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // A modal's first frame only measures its contents (its items are
    // clipped and take no focus): the request stands until the field has
    // the keyboard.
    if (state.quick_effect_focus_request) toolkit::request_text_focus(ui, components::search_field_id("quick-effect-search"));
    const components::SearchFieldResponse search =
        components::search_field(ui, "quick-effect-search", state.quick_effect_query,
                                 i18n::tr(language, "quick_effect.hint"),
                                 i18n::tr(language, "quick_effect.clear_search"));
    if (search.response.has_focus) state.quick_effect_focus_request = false;
    bool query_changed = false;
    if (search.response.changed || search.cleared) {
      state.quick_effect_selected = 0;
      query_changed = true;
    }
    const std::vector<std::string_view> results = matching_effects(i18n::normalized_query(state.quick_effect_query));
    const bool can_apply = !results.empty() && !targets.empty();
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    components::ListNavigation nav;
    // Enter ends the text field's editing in the same frame; the list still
    // takes that Enter, and the field gets the keyboard back.
    toolkit::WidgetResponse keyboard_owner = search.response;
    keyboard_owner.has_focus = search.response.has_focus || search.response.lost_focus;
    if (search.response.lost_focus) state.quick_effect_focus_request = true;
    if (!state.ime_active) {
      nav = components::list_navigation(ui, keyboard_owner, results.size(), state.quick_effect_selected);
    }
    ImGui::BeginChild("quick-effect-results", ImVec2(0.0f, palette_results_height()), false);
    if (results.empty()) {
      state.quick_effect_selected = 0;
      if (components::empty_state(ui, kSearchGlyph, i18n::tr(language, "quick_effect.no_result"),
                                  i18n::tr(language, "quick_effect.no_result_detail"),
                                  i18n::tr(language, "quick_effect.clear_search"))) {
        state.quick_effect_query.clear();
      }
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
      const std::string label = i18n::effect_descriptor_label(language, results[i]);
      ImGui::PushID(static_cast<int>(i));
      const toolkit::WidgetResponse row =
          components::list_row(ui, components::ListRowContent{.title = label}, i == state.quick_effect_selected, true);
      ImGui::PopID();
      if (row.clicked) {
        state.quick_effect_selected = i;
        if (can_apply && !row.interact_pointer.has_value()) chosen = std::string(results[i]);
      }
      if (can_apply && row.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        chosen = std::string(results[i]);
      }
      if (i == state.quick_effect_selected && (nav.moved || query_changed)) keep_palette_row_visible(row);
    }
    ImGui::EndChild();
    if (nav.activate && can_apply && state.quick_effect_selected < results.size()) {
      chosen = std::string(results[state.quick_effect_selected]);
    }
    const int footer = palette_footer(i18n::tr(language, "quick_effect.apply"),
                                      i18n::tr(language, "quick_effect.cancel"), can_apply, "quick-effect-footer");
    if (footer < 0) close_request = true;
    if (footer > 0 && can_apply && state.quick_effect_selected < results.size()) {
      chosen = std::string(results[state.quick_effect_selected]);
    }
  });
  if (!open) close_request = true;
  if (chosen) {
    const std::vector<core::EntityId> now = selected_layer_targets(state);
    if (!now.empty()) {
      const auto added = add_effect_to_targets(composition, history, now, *chosen);
      if (!added) {
        state.push_toast(editor_state::ToastSeverity::Error, i18n::tr(language, "toast.quick_effect_failed"),
                         kFailureToastSecs);
      } else if (*added > 0) {
        state.repaint_requested = true;
      }
    }
    state.quick_effect_palette_open = false;
  } else if (close_request) {
    state.quick_effect_palette_open = false;
  }
}

}  // namespace quorble::ui::panels::quick_effect_palette
