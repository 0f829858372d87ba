#include "ui/panels/hotkeys.h"

#include <imgui.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string>

#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "core/base/text.h"
#include "ui/components/dialog.h"
#include "ui/components/panel.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/lookup.h"
#include "ui/i18n/search.h"
#include "ui/system/shortcut_display.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::hotkeys {

namespace {

using api::hotkeys::Hotkey;
using system::hotkeys::KeyEvent;
using system::hotkeys::LogicalKind;

constexpr const char* kHotkeysLogTarget = "quorble_ui::ui::panels::hotkeys";
constexpr std::uint32_t kEditorSearchGlyph = 0xEB1C;

std::string full_upper(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool is_lone_modifier(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kModifiers = {"Alt",  "AltGraph", "Control", "Shift",
                                                                 "Meta", "Super",    "Hyper"};
  return std::find(kModifiers.begin(), kModifiers.end(), name) != kModifiers.end();
}

std::string_view editor_text(editor_state::UiLanguage language, std::string_view key) {
  return i18n::catalogue_table(language).get(key).value_or(key);
}

std::string editor_action_label(editor_state::UiLanguage language, EditorAction action) {
  const api::actions::EditorActionDescriptor& d = api::actions::descriptor(action);
  const std::optional<std::string_view> text = i18n::catalogue_table(language).get(d.label_key);
  if (!text || *text == d.label_key) return std::string(d.english_label);
  return std::string(*text);
}

std::string_view panel_name_key(std::uint8_t panel) {
  static constexpr std::array<std::string_view, 12> kKeys = {
      "panel.project",     "panel.viewport", "panel.timeline",        "panel.inspector",
      "panel.align",       "panel.layer_stagger", "panel.graph_editor", "panel.debug",
      "panel.performance", "panel.effects_library", "panel.expression", "panel.script_editor"};
  return panel < kKeys.size() ? kKeys[panel] : std::string_view("panel.ui_lab");
}

void add_binding(HotkeysConfig& bindings, EditorAction action, const Hotkey& hotkey) {
  bindings[action].push_back(hotkey);
}

}  // namespace

bool persist_bindings(const HotkeysConfig& bindings, HotkeyEditorState& editor, const api::storage::AppPaths& paths) {
  auto saved = api::hotkeys::save_hotkeys(bindings, paths);
  if (saved) return true;
  core::target_logger(kHotkeysLogTarget)->warn("failed to save keyboard shortcuts: {}", saved.error().display_text());
  editor.status_message = "hotkeys.save_failed";
  return false;
}

bool capture_window_key_input(const KeyEvent& event, const system::hotkeys::ModifierState& modifiers,
                              HotkeysConfig& bindings, HotkeyEditorState& editor,
                              const api::storage::AppPaths& paths) {
  if (!editor.recording) return false;
  if (!event.pressed) return false;
  if (event.repeat) return true;
  if (event.kind == LogicalKind::Named && event.logical == "Escape") {
    editor.recording.reset();
    editor.status_message.reset();
    return true;
  }
  std::string key;
  bool physical = false;
  const bool by_code = modifiers.alt;
  switch (event.kind) {
    case LogicalKind::Named:
      if (is_lone_modifier(event.logical)) return true;
      if (!by_code) key = event.logical;
      break;
    case LogicalKind::Character:
      if (!by_code) {
        if (!core::is_valid_utf8(event.logical) || core::code_point_count(event.logical) != 1) return true;
        key = full_upper(event.logical);
      }
      break;
    case LogicalKind::Unidentified:
    case LogicalKind::Dead:
      if (!by_code) return true;
      break;
  }
  if (by_code) {
    // Option changes the character a key types: bind the key position.
    if (event.code.empty()) return true;
    key = event.code;
    physical = true;
  }
  const Hotkey hotkey{.key = key,
                      .cmd = modifiers.cmd,
                      .ctrl = modifiers.ctrl,
                      .alt = physical,
                      .shift = modifiers.shift,
                      .physical = physical};
  const EditorAction action = *editor.recording;
  editor.status_message.reset();

  const auto own = bindings.find(action);
  if (own != bindings.end() &&
      std::any_of(own->second.begin(), own->second.end(),
                  [&](const Hotkey& h) { return api::hotkeys::same_hotkey_binding(h, hotkey); })) {
    editor.recording.reset();
    return true;
  }

  const auto findings = api::hotkeys::validate_hotkey_assignment(action, hotkey, bindings);
  const auto blocking = std::find_if(findings.begin(), findings.end(), [](const auto& f) { return f.blocking; });
  if (blocking != findings.end()) {
    if (blocking->action) {
      editor.pending_conflict = editor_state::PendingConflict{hotkey, action, *blocking->action};
    } else {
      editor.status_message = blocking->kind == api::hotkeys::BindingConflictKind::TextInputReserved
                                  ? std::string_view("hotkeys.text_input_reserved")
                                  : std::string_view("hotkeys.os_reserved");
    }
  } else {
    add_binding(bindings, action, hotkey);
    if (persist_bindings(bindings, editor, paths)) {
      const bool elsewhere = std::any_of(findings.begin(), findings.end(), [](const auto& f) {
        return f.kind == api::hotkeys::BindingConflictKind::SeparatePanels;
      });
      if (elsewhere) editor.status_message = "hotkeys.exclusive_scope_warning";
    }
  }
  editor.recording.reset();
  return true;
}

void restore_defaults(HotkeysConfig& bindings, HotkeyEditorState& editor, const api::storage::AppPaths& paths) {
  bindings = api::hotkeys::default_hotkeys_config();
  (void)persist_bindings(bindings, editor, paths);
}

void remove_binding(HotkeysConfig& bindings, HotkeyEditorState& editor, EditorAction action, std::size_t index,
                    const api::storage::AppPaths& paths) {
  const auto found = bindings.find(action);
  if (found == bindings.end() || index >= found->second.size()) return;
  found->second.erase(found->second.begin() + static_cast<std::ptrdiff_t>(index));
  (void)persist_bindings(bindings, editor, paths);
}

bool reassign_offered(const editor_state::PendingConflict& conflict) {
  return api::actions::action_for_reserved_hotkey(conflict.hotkey) != conflict.existing_action;
}

void reassign_pending(HotkeysConfig& bindings, HotkeyEditorState& editor, const api::storage::AppPaths& paths) {
  if (!editor.pending_conflict) return;
  const editor_state::PendingConflict conflict = *editor.pending_conflict;
  if (!reassign_offered(conflict)) return;
  for (const auto& finding : api::hotkeys::validate_hotkey_assignment(conflict.action, conflict.hotkey, bindings)) {
    if (finding.kind != api::hotkeys::BindingConflictKind::Conflict || !finding.action) continue;
    auto& list = bindings[*finding.action];
    std::erase_if(list, [&](const Hotkey& h) { return api::hotkeys::same_hotkey_binding(h, conflict.hotkey); });
  }
  add_binding(bindings, conflict.action, conflict.hotkey);
  (void)persist_bindings(bindings, editor, paths);
  editor.pending_conflict.reset();
}

void keep_pending(HotkeyEditorState& editor) { editor.pending_conflict.reset(); }

std::vector<std::pair<std::string_view, std::vector<EditorAction>>> matching_action_groups(
    editor_state::UiLanguage language, std::string_view search) {
  const std::string query = core::ascii_lower(search);
  std::vector<std::pair<std::string_view, std::vector<EditorAction>>> groups;
  for (const api::actions::EditorActionDescriptor& d : api::actions::all_action_descriptors()) {
    const std::string_view category = api::actions::action_category_key(d.category);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == category; });
    if (group == groups.end()) {
      groups.emplace_back(category, std::vector<EditorAction>{});
      group = groups.end() - 1;
    }
    if (i18n::action_matches_query(language, d.action, query)) group->second.push_back(d.action);
  }
  std::erase_if(groups, [](const auto& g) { return g.second.empty(); });
  return groups;
}

namespace {

struct EditorColours {
  ImVec4 highlight;
  ImVec4 alert;
  ImVec4 text;
  ImVec4 muted;
  ImVec4 chip;
  ImVec4 chip_border;
};

void draw_conflict_notice(editor_state::UiLanguage language, HotkeysConfig& bindings, HotkeyEditorState& editor,
                          const EditorColours& colours) {
  const editor_state::PendingConflict conflict = *editor.pending_conflict;
  const std::string message =
      i18n::tf(language, "hotkeys.conflict_message",
               {{"key", system::shortcut_display_text(conflict.hotkey)},
                {"action", editor_action_label(language, conflict.existing_action)}});
  ImGui::PushStyleColor(ImGuiCol_Text, colours.alert);
  ImGui::TextWrapped("%s", message.c_str());
  ImGui::PopStyleColor();
  if (reassign_offered(conflict)) {
    const std::string reassign(editor_text(language, "hotkeys.reassign"));
    if (ImGui::Button(reassign.c_str())) reassign_pending(bindings, editor);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", reassign.c_str());
    ImGui::SameLine();
  }
  const std::string keep(editor_text(language, "hotkeys.keep_existing"));
  if (ImGui::Button(keep.c_str())) keep_pending(editor);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", keep.c_str());
}

void draw_action_row(editor_state::UiLanguage language, HotkeysConfig& bindings, HotkeyEditorState& editor,
                     EditorAction action, const EditorColours& colours) {
  const api::actions::EditorActionDescriptor& d = api::actions::descriptor(action);
  const bool recording = editor.recording == action;
  ImGui::PushID(static_cast<int>(action));
  const ImVec2 row_start = ImGui::GetCursorScreenPos();
  if (recording) {
    ImVec4 fill = colours.highlight;
    fill.w *= 0.2f;
    ImGui::GetWindowDrawList()->AddRectFilled(
        row_start, ImVec2(row_start.x + ImGui::GetContentRegionAvail().x, row_start.y + ImGui::GetFrameHeight() + 4.0f),
        ImGui::ColorConvertFloat4ToU32(fill));
  }
  ImGui::SetCursorScreenPos(ImVec2(row_start.x + 4.0f, row_start.y + 2.0f));
  // Label box of fixed width so the chips line up across rows.
  const std::string label = editor_action_label(language, action);
  ImGui::PushStyleColor(ImGuiCol_Text, recording ? colours.highlight : colours.text);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label.c_str());
  ImGui::PopStyleColor();
  ImGui::SameLine(4.0f + 240.0f);

  std::string badge;
  std::string hint;
  switch (d.scope.kind) {
    case api::actions::ScopeKind::Global:
      badge = editor_text(language, "hotkeys.scope_global");
      hint = editor_text(language, "hotkeys.scope_global_hint");
      break;
    case api::actions::ScopeKind::Independent:
      badge = editor_text(language, "hotkeys.scope_independent");
      hint = editor_text(language, "hotkeys.scope_independent_hint");
      break;
    case api::actions::ScopeKind::Panels: {
      badge = editor_text(language, "hotkeys.scope_panel");
      hint = std::string(editor_text(language, "hotkeys.scope_panel_hint")) + ": ";
      bool first = true;
      for (std::uint8_t panel : d.scope.panels) {
        if (!first) hint += ", ";
        first = false;
        hint += editor_text(language, panel_name_key(panel));
      }
      break;
    }
  }
  ImGui::PushStyleColor(ImGuiCol_Text, colours.muted);
  ImGui::TextUnformatted(badge.c_str());
  ImGui::PopStyleColor();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hint.c_str());

  // A copy: a removal shows from the next frame on.
  const auto found = bindings.find(action);
  const std::vector<Hotkey> list = found == bindings.end() ? std::vector<Hotkey>{} : found->second;
  std::optional<std::size_t> remove;
  for (std::size_t i = 0; i < list.size(); ++i) {
    ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    const std::string chip = system::shortcut_display_text(list[i]);
    ImGui::PushStyleColor(ImGuiCol_Button, colours.chip);
    ImGui::PushStyleColor(ImGuiCol_Border, colours.chip_border);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::SmallButton(chip.c_str());
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    const bool reserved = api::actions::action_for_reserved_hotkey(list[i]) == action;
    if (!reserved) {
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(editor_text(language, "hotkeys.remove_hint")).c_str());
      if (ImGui::BeginPopupContextItem("remove")) {
        ImGui::Dummy(ImVec2(176.0f, 0.0f));
        if (ImGui::MenuItem(std::string(editor_text(language, "common.delete")).c_str())) {
          remove = i;
          ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
      }
    }
    ImGui::PopID();
  }
  if (list.empty()) {
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, colours.muted);
    ImGui::TextUnformatted(std::string(editor_text(language, "hotkeys.none")).c_str());
    ImGui::PopStyleColor();
  }
  if (remove) remove_binding(bindings, editor, action, *remove);

  const std::string add(editor_text(language, recording ? "hotkeys.cancel" : "hotkeys.add"));
  const float add_w = ImGui::CalcTextSize(add.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  ImGui::SameLine(std::max(ImGui::GetContentRegionMax().x - add_w - 4.0f, ImGui::GetCursorPosX()));
  ImGui::PushStyleColor(ImGuiCol_Text, recording ? colours.alert : colours.muted);
  if (ImGui::SmallButton(add.c_str())) {
    if (recording) {
      editor.recording.reset();
    } else {
      editor.recording = action;
    }
  }
  ImGui::PopStyleColor();
  ImGui::PopID();
}

}  // namespace

void draw_hotkeys_editor(toolkit::Context& ui, editor_state::UiLanguage language, HotkeysConfig& bindings,
                         HotkeyEditorState& editor, bool& open) {
  if (!open) return;
  const theme::AppTheme t = theme::theme(ui);
  const EditorColours colours{toolkit::straight_alpha(t.core.accent),        toolkit::straight_alpha(t.core.error),
                              toolkit::straight_alpha(t.core.text_primary),  toolkit::straight_alpha(t.core.text_muted),
                              toolkit::straight_alpha(t.core.surface_raised), toolkit::straight_alpha(t.core.border_strong)};
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const float width = std::min(std::max(screen.x - 80.0f, 1.0f), 880.0f);
  const float max_height = std::min(std::max(screen.y - 80.0f, 1.0f), 720.0f);
  const std::string title(editor_text(language, "hotkeys.title"));
  const std::string close(editor_text(language, "common.close"));
  bool still_open = true;
  components::show_modal_shell(
      ui, components::ModalShell{.salt = "hotkeys-editor", .title = title, .close_label = close, .preferred_width = width},
      still_open, [&] {
        const std::string reset(editor_text(language, "hotkeys.reset_defaults"));
        if (ImGui::Button(reset.c_str())) restore_defaults(bindings, editor);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", reset.c_str());
        ImGui::Separator();
        (void)components::search_field(ui, "hotkeys-search", editor.search, editor_text(language, "hotkeys.search_hint"),
                                       editor_text(language, "hotkeys.clear_search"));
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        if (editor.recording) {
          ImGui::Dummy(ImVec2(8.0f, 0.0f));
          ImGui::SameLine();
          const std::string line = std::string(editor_text(language, "hotkeys.recording_prefix")) +
                                   std::string(editor_text(language, "hotkeys.recording_hint"));
          ImGui::PushStyleColor(ImGuiCol_Text, colours.highlight);
          ImGui::TextUnformatted(line.c_str());
          ImGui::PopStyleColor();
          ImGui::Dummy(ImVec2(0.0f, 4.0f));
        }
        if (editor.status_message) {
          ImGui::PushStyleColor(ImGuiCol_Text, colours.highlight);
          ImGui::TextWrapped("%s", std::string(editor_text(language, *editor.status_message)).c_str());
          ImGui::PopStyleColor();
          ImGui::Dummy(ImVec2(0.0f, 4.0f));
        }
        if (editor.pending_conflict) {
          ImVec4 fill = colours.alert;
          fill.w *= 0.25f;
          // The notice over a frame of the alert colour, 8 points around.
          ImDrawList* list = ImGui::GetWindowDrawList();
          list->ChannelsSplit(2);
          list->ChannelsSetCurrent(1);
          const ImVec2 start = ImGui::GetCursorScreenPos();
          ImGui::SetCursorScreenPos(ImVec2(start.x + 8.0f, start.y + 8.0f));
          ImGui::BeginGroup();
          draw_conflict_notice(language, bindings, editor, colours);
          ImGui::EndGroup();
          const ImVec2 end = ImGui::GetItemRectMax();
          list->ChannelsSetCurrent(0);
          list->AddRectFilled(start, ImVec2(start.x + ImGui::GetContentRegionAvail().x, end.y + 8.0f),
                              ImGui::ColorConvertFloat4ToU32(fill));
          list->ChannelsMerge();
          ImGui::SetCursorScreenPos(ImVec2(start.x, end.y + 8.0f));
          ImGui::Dummy(ImVec2(0.0f, 4.0f));
        }
        ImGui::Separator();
        const auto groups = matching_action_groups(language, editor.search);
        if (groups.empty()) {
          if (components::empty_state(ui, kEditorSearchGlyph, editor_text(language, "hotkeys.no_results"),
                                      editor_text(language, "hotkeys.no_results_detail"),
                                      editor_text(language, "hotkeys.clear_search"))) {
            editor.search.clear();
          }
          return;
        }
        const float list_height = std::max(max_height - ImGui::GetCursorPosY() - 60.0f, 120.0f);
        ImGui::BeginChild("hotkeys-list", ImVec2(0.0f, list_height));
        for (const auto& [category, actions] : groups) {
          ImGui::Dummy(ImVec2(0.0f, 4.0f));
          ImGui::PushStyleColor(ImGuiCol_Text, colours.muted);
          ImGui::TextUnformatted(std::string(editor_text(language, category)).c_str());
          ImGui::PopStyleColor();
          ImGui::Dummy(ImVec2(0.0f, 2.0f));
          for (EditorAction action : actions) {
            draw_action_row(language, bindings, editor, action, colours);
            ImGui::Separator();
          }
        }
        ImGui::EndChild();
      });
  if (!still_open) {
    open = false;
    editor.recording.reset();
    editor.pending_conflict.reset();
    editor.status_message.reset();
  }
}

}  // namespace quorble::ui::panels::hotkeys
