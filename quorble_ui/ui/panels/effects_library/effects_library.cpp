#include "ui/panels/effects_library/effects_library.h"

#include <imgui.h>

#include <algorithm>
#include <memory>

#include "command/actions/effect.h"
#include "command/history.h"
#include "core/base/text.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/components/action.h"
#include "ui/components/form.h"
#include "ui/components/panel.h"
#include "ui/i18n/labels.h"
#include "ui/i18n/lookup.h"
#include "ui/i18n/search.h"
#include "ui/panels/project/project_items.h"
#include "ui/panels/quick_effect_palette.h"
#include "ui/system/region.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::panels::effects_library {

namespace {

namespace cd = api::component_descriptors;

constexpr float kLibraryToastSecs = 3.6f;
constexpr float kPresetNoticeSecs = 2.4f;
constexpr std::uint32_t kLibrarySearchGlyph = 0xEB1C;
constexpr std::uint32_t kLibraryPresetGlyph = 0xEB62;
constexpr std::uint32_t kLibraryApplyGlyph = 0xEA5E;
constexpr std::uint32_t kLibraryDeleteGlyph = 0xEB41;

bool library_effect_addable(const cd::EffectDescriptor& d) {
  return d.addable && d.availability == cd::EffectAvailability::Available;
}

std::string library_category_label(editor_state::UiLanguage language, cd::EffectCategory category) {
  return i18n::tf(language, "effects_library.category." + std::string(cd::effect_category_name(category)), {});
}

void draw_effect_stack_presets(toolkit::Context& ui, core::Composition& composition,
                               editor_state::EditorState& state, command::CommandHistory& history,
                               const std::vector<core::EntityId>& targets) {
  const auto language = state.ui_language;
  const auto source = effect_preset_source_layer(state);
  std::optional<std::vector<core::Effect>> source_effects;
  if (source) source_effects = composition.resolved_processing_effects_at(*source, state.current_time);
  const bool can_save = source_effects && !source_effects->empty();

  const std::string name_label(i18n::tr(language, "common.name"));
  components::field_row(ui, name_label, true, [&] {
    components::text_field(ui, state.effect_preset_name,
                           std::max(ImGui::GetContentRegionAvail().x - 92.0f, 120.0f));
    ImGui::SameLine();
    const std::string_view save = i18n::tr(language, "common.save");
    if (components::action_button_with_min_width(ui, kLibraryPresetGlyph, save, components::ActionKind::Secondary,
                                                 can_save, save, 0.0f)
            .clicked &&
        can_save) {
      save_effect_preset(composition, state, default_preset_store());
    }
  });
  if (state.effect_presets.empty()) {
    components::description(ui, i18n::tr(language, "effects_library.no_presets"));
    return;
  }
  const float combo_width = std::clamp(ImGui::GetContentRegionAvail().x, 120.0f, 260.0f);
  const std::string shown = state.selected_effect_preset
                                ? *state.selected_effect_preset
                                : std::string(i18n::tr(language, "effects_library.select_preset"));
  components::combo_field(ui, "effect_stack_presets", combo_width, shown, [&] {
    bool chose = false;
    for (std::size_t i = 0; i < state.effect_presets.size(); ++i) {
      const std::string& name = state.effect_presets[i].name;
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(name.c_str(), state.selected_effect_preset == name)) {
        state.selected_effect_preset = name;
        chose = true;
      }
      ImGui::PopID();
    }
    return chose;
  });
  if (!state.selected_effect_preset) sync_selected_effect_preset(state);
  std::optional<editor_state::EffectStackPreset> preset;
  for (const auto& p : state.effect_presets) {
    if (state.selected_effect_preset && p.name == *state.selected_effect_preset) {
      preset = p;
      break;
    }
  }
  const std::string_view apply = i18n::tr(language, "effects_library.apply_to_selection");
  const bool can_apply = preset && !targets.empty();
  if (components::action_button_with_min_width(ui, kLibraryApplyGlyph, apply, components::ActionKind::Secondary,
                                               can_apply, apply, 0.0f)
          .clicked &&
      can_apply) {
    if (auto applied = apply_effect_preset(composition, history, targets, *preset); !applied) {
      state.push_toast(editor_state::ToastSeverity::Error,
                       std::string(i18n::tr(language, "effects_library.preset_apply_failed")) + ": " +
                           applied.error().text(),
                       kLibraryToastSecs);
    } else {
      state.repaint_requested = true;
    }
  }
  ImGui::SameLine();
  const std::string_view del = i18n::tr(language, "common.delete");
  if (components::action_button_with_min_width(ui, kLibraryDeleteGlyph, del, components::ActionKind::Destructive,
                                               preset.has_value(), del, 88.0f)
          .clicked &&
      preset) {
    delete_selected_effect_preset(state, default_preset_store());
  }
}

}  // namespace

std::vector<core::EntityId> selected_effect_targets(const editor_state::EditorState& state) {
  return quick_effect_palette::selected_layer_targets(state);
}

std::vector<EffectGroup> grouped_effects_with_uncategorized() {
  std::vector<EffectGroup> groups;
  for (std::uint8_t c = 0; c <= static_cast<std::uint8_t>(cd::EffectCategory::Other); ++c) {
    const auto category = static_cast<cd::EffectCategory>(c);
    std::vector<std::string_view> names;
    for (const cd::EffectDescriptor& d : cd::all_effect_descriptors()) {
      if (d.category == category && library_effect_addable(d)) names.push_back(d.type_name);
    }
    if (!names.empty()) groups.emplace_back(category, std::move(names));
  }
  return groups;
}

std::vector<EffectGroup> visible_effect_groups(std::string_view search_text) {
  const std::string query = i18n::normalized_query(search_text);
  std::vector<EffectGroup> groups = grouped_effects_with_uncategorized();
  if (query.empty()) return groups;
  for (auto& [category, names] : groups) {
    std::erase_if(names, [&](std::string_view name) {
      const cd::EffectDescriptor* d = cd::effect_descriptor(name);
      return !i18n::effect_matches_query(d != nullptr ? d->id : name, query);
    });
  }
  std::erase_if(groups, [](const EffectGroup& g) { return g.second.empty(); });
  return groups;
}

std::optional<std::string_view> effect_at_row(const std::vector<EffectGroup>& groups, std::size_t row) {
  for (const auto& [category, names] : groups) {
    if (row < names.size()) return names[row];
    row -= names.size();
  }
  return std::nullopt;
}

std::size_t choose_library_effect(core::Composition& composition, command::CommandHistory& history,
                                  editor_state::EditorState& state, std::string_view type_name) {
  const auto targets = selected_effect_targets(state);
  if (targets.empty()) return 0;
  const auto added = quick_effect_palette::add_effect_to_targets(composition, history, targets, type_name);
  if (!added) {
    state.push_toast(editor_state::ToastSeverity::Error,
                     i18n::tf(state.ui_language, "effects_library.apply_failed", {{"error", added.error().text()}}),
                     kLibraryToastSecs);
    return 0;
  }
  if (*added > 0) state.repaint_requested = true;
  return *added;
}

void sync_selected_effect_preset(editor_state::EditorState& state) {
  const auto& presets = state.effect_presets;
  if (state.selected_effect_preset &&
      std::any_of(presets.begin(), presets.end(),
                  [&](const editor_state::EffectStackPreset& p) { return p.name == *state.selected_effect_preset; })) {
    return;
  }
  if (presets.empty()) {
    state.selected_effect_preset.reset();
  } else {
    state.selected_effect_preset = presets.front().name;
  }
}

void upsert_effect_preset(std::vector<editor_state::EffectStackPreset>& presets, std::string_view name,
                          std::vector<core::Effect> effects) {
  const auto found = std::find_if(presets.begin(), presets.end(),
                                  [&](const editor_state::EffectStackPreset& p) { return p.name == name; });
  if (found != presets.end()) {
    found->effects = std::move(effects);
  } else {
    presets.push_back(editor_state::EffectStackPreset{std::string(name), std::move(effects)});
  }
  std::vector<std::pair<std::string, editor_state::EffectStackPreset>> keyed;
  keyed.reserve(presets.size());
  for (auto& p : presets) keyed.emplace_back(project::project_lower(p.name), std::move(p));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) presets[i] = std::move(keyed[i].second);
}

std::string effect_preset_save_name(const editor_state::EditorState& state) {
  const std::string_view trimmed = core::trim_white_space(state.effect_preset_name);
  if (!trimmed.empty()) return std::string(trimmed);
  const std::string n = std::to_string(state.effect_presets.size() + 1);
  return i18n::tf(state.ui_language, "effects_library.preset_default_name", {{"n", n}});
}

std::optional<core::EntityId> effect_preset_source_layer(const editor_state::EditorState& state) {
  if (state.selection.primary) return state.selection.primary;
  if (!state.selection.layers.empty()) return state.selection.layers.front();
  return std::nullopt;
}

PresetStore default_preset_store() {
  return [](const std::vector<editor_state::EffectStackPreset>& presets) -> tl::expected<void, std::string> {
    if (auto saved = editor_state::save_effect_presets(presets); !saved) {
      return tl::unexpected(saved.error().display_text());
    }
    return {};
  };
}

bool save_effect_preset(core::Composition& composition, editor_state::EditorState& state, PresetStore store) {
  const auto source = effect_preset_source_layer(state);
  if (!source) return false;
  auto effects = composition.resolved_processing_effects_at(*source, state.current_time);
  if (!effects || effects->empty()) return false;
  const std::string name = effect_preset_save_name(state);
  upsert_effect_preset(state.effect_presets, name, std::move(*effects));
  const auto language = state.ui_language;
  if (auto saved = store(state.effect_presets); !saved) {
    state.push_toast(editor_state::ToastSeverity::Error,
                     std::string(i18n::tr(language, "effects_library.preset_save_failed")) + ": " + saved.error(),
                     kLibraryToastSecs);
  } else {
    state.selected_effect_preset = name;
    state.effect_preset_name = name;
    state.push_toast(editor_state::ToastSeverity::Success, i18n::tr(language, "effects_library.preset_saved"),
                     kPresetNoticeSecs);
  }
  state.repaint_requested = true;
  return true;
}

tl::expected<void, command::CommandError> apply_effect_preset(core::Composition& composition,
                                                              command::CommandHistory& history,
                                                              const std::vector<core::EntityId>& targets,
                                                              const editor_state::EffectStackPreset& preset) {
  std::vector<command::CommandPtr> commands;
  commands.reserve(targets.size());
  for (const core::EntityId target : targets) {
    commands.push_back(std::make_unique<command::SetEffectsCommand>(target, preset.effects));
  }
  return history.execute(
      std::make_unique<command::CommandGroup>("Apply Effect Preset: " + preset.name, std::move(commands)),
      composition);
}

void delete_selected_effect_preset(editor_state::EditorState& state, PresetStore store) {
  if (!state.selected_effect_preset) return;
  const std::string name = *state.selected_effect_preset;
  std::erase_if(state.effect_presets, [&](const editor_state::EffectStackPreset& p) { return p.name == name; });
  sync_selected_effect_preset(state);
  const auto language = state.ui_language;
  if (auto saved = store(state.effect_presets); !saved) {
    state.push_toast(editor_state::ToastSeverity::Error,
                     std::string(i18n::tr(language, "effects_library.preset_save_failed")) + ": " + saved.error(),
                     kLibraryToastSecs);
  } else {
    state.push_toast(editor_state::ToastSeverity::Info, i18n::tr(language, "effects_library.preset_deleted"),
                     kPresetNoticeSecs);
  }
  state.repaint_requested = true;
}

void draw_effects_library_content(toolkit::Context& ui, system::UiRegion&, core::Composition& composition,
                                  editor_state::EditorState& state, command::CommandHistory& history) {
  const auto language = state.ui_language;
  const std::vector<core::EntityId> targets = selected_effect_targets(state);
  ImGui::PushID("effects-library");
  const std::string subtitle =
      targets.empty() ? std::string(i18n::tr(language, "effects_library.no_targets"))
                      : i18n::tf(language, "effects_library.targets", {{"count", std::to_string(targets.size())}});
  components::panel_header(ui, i18n::tr(language, "effects_library.add_heading"), subtitle, [] {});
  ImGui::Dummy(ImVec2(0.0f, 3.0f));

  sync_selected_effect_preset(state);
  const std::string presets_title =
      components::icons::icon_label_text(kLibraryPresetGlyph, i18n::tr(language, "effects_library.presets_title")) +
      "###effect-presets";
  if (ImGui::CollapsingHeader(presets_title.c_str())) {
    draw_effect_stack_presets(ui, composition, state, history, targets);
  }
  ImGui::Separator();

  const components::SearchFieldResponse search =
      components::search_field(ui, "effects-library-search", state.effects_library_query,
                               i18n::tr(language, "effects_library.search_hint"),
                               i18n::tr(language, "effects_library.clear_search"));
  const bool search_changed = search.response.changed || search.cleared;
  if (search_changed) state.effects_library_selected = 0;
  ImGui::Dummy(ImVec2(0.0f, 5.0f));

  const std::vector<EffectGroup> groups = visible_effect_groups(state.effects_library_query);
  std::size_t total = 0;
  for (const auto& g : groups) total += g.second.size();
  if (total == 0) {
    state.effects_library_selected = 0;
    if (components::empty_state(ui, kLibrarySearchGlyph, i18n::tr(language, "effects_library.no_results"),
                                i18n::tr(language, "effects_library.no_results_detail"),
                                i18n::tr(language, "effects_library.clear_search"))) {
      state.effects_library_query.clear();
      state.repaint_requested = true;
    }
    ImGui::PopID();
    return;
  }
  components::ListNavigation nav;
  if (state.ime_active) {
    state.effects_library_selected = std::min(state.effects_library_selected, total - 1);
  } else {
    nav = components::list_navigation(ui, search.response, total, state.effects_library_selected);
  }
  const bool query_active = !i18n::normalized_query(state.effects_library_query).empty();
  const float avail = ImGui::GetContentRegionAvail().y;
  const float height = std::max(avail - (targets.empty() ? 44.0f : 4.0f), 80.0f);
  std::optional<std::string_view> chosen;
  ImGui::BeginChild("effects-library-list", ImVec2(0.0f, height), false);
  std::size_t row = 0;
  for (const auto& [category, names] : groups) {
    const bool holds_highlight =
        state.effects_library_selected >= row && state.effects_library_selected < row + names.size();
    const std::string title = library_category_label(language, category) + " (" + std::to_string(names.size()) +
                              ")###category-" + std::string(cd::effect_category_name(category));
    if (query_active || ((nav.moved || search_changed) && holds_highlight)) {
      ImGui::SetNextItemOpen(true);
    } else if (holds_highlight) {
      ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    }
    const bool open = ImGui::CollapsingHeader(title.c_str());
    if (!open) {
      row += names.size();
      continue;
    }
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    for (const std::string_view name : names) {
      const std::string label = i18n::effect_descriptor_label(language, name);
      ImGui::PushID(static_cast<int>(row));
      const toolkit::WidgetResponse r = components::list_row(ui, components::ListRowContent{.title = label},
                                                             row == state.effects_library_selected, true);
      ImGui::PopID();
      if (r.clicked) state.effects_library_selected = row;
      if (r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !targets.empty()) chosen = name;
      if (row == state.effects_library_selected && (nav.moved || search_changed)) {
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        const float top = r.rect.min_y - spacing;
        const float bottom = r.rect.max_y + spacing;
        const ImVec2 window = ImGui::GetWindowPos();
        if (top < window.y || bottom > window.y + ImGui::GetWindowHeight()) {
          ImGui::SetScrollHereY(0.5f);
        }
      }
      ++row;
    }
  }
  ImGui::EndChild();
  if (nav.activate && !targets.empty()) chosen = effect_at_row(groups, state.effects_library_selected);
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  if (targets.empty()) components::description(ui, i18n::tr(language, "effects_library.select_layer_hint"));
  if (chosen) choose_library_effect(composition, history, state, *chosen);
  ImGui::PopID();
}

}  // namespace quorble::ui::panels::effects_library
