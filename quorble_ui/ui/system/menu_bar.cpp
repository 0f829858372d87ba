#include "ui/system/menu_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <spdlog/spdlog.h>

#include "command/history.h"
#include "core/base/log_target.h"
#include "core/base/text.h"
#include "core/composition/composition.h"
#include "core/project/asset_registry.h"
#include "core/video/proxy/proxy_config.h"
#include "core/video/proxy/proxy_manager.h"
#include "editor_state/editor_state.h"
#include "editor_state/recent_projects.h"
#include "ui/actions/dispatch.h"
#include "ui/components/switch.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/lookup.h"
#include "ui/icons/component_icon.h"
#include "ui/system/shortcut_display.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/style.h"
#include "ui/welcome/welcome_overlay.h"

namespace quorble::ui::system::menu_bar {

namespace {

using editor_state::Tab;
namespace glyph = icons::glyph;

constexpr const char* kMenuLogTarget = "quorble_ui::ui::system::menu_bar";
constexpr float kProxyToastSecs = 6.0f;
// Room between a label and its shortcut text (the toolkit's own column
// gap is the item spacing, three points).
constexpr std::string_view kShortcutGap = "      ";

std::string menu_text(editor_state::UiLanguage language, std::string_view key) {
  return std::string(i18n::catalogue_table(language).get(key).value_or(key));
}

MenuItem separator_item() { return MenuItem{.kind = ItemKind::Separator}; }

MenuItem action_item(const editor_state::EditorState& state, char32_t icon, EditorAction action) {
  return MenuItem{.kind = ItemKind::Button,
                  .command = ItemCommand::RunAction,
                  .action = action,
                  .icon = icon,
                  .label = action_label(state.ui_language, action),
                  .shortcut = action_shortcut(state, action),
                  .enabled = action_item_enabled(state, action)};
}

MenuItem history_item(const editor_state::EditorState& state, EditorAction action,
                      std::optional<std::string_view> name) {
  return MenuItem{.kind = ItemKind::Button,
                  .command = ItemCommand::RunAction,
                  .action = action,
                  .icon = glyph::kRefresh,
                  .label = history_item_text(state.ui_language, action, name),
                  .shortcut = action_shortcut(state, action),
                  .enabled = name.has_value()};
}

MenuItem plain_item(editor_state::UiLanguage language, ItemCommand command, char32_t icon, std::string_view key,
                    bool enabled = true) {
  return MenuItem{.kind = ItemKind::Button, .command = command, .icon = icon, .label = menu_text(language, key),
                  .enabled = enabled};
}

MenuItem submenu_item(editor_state::UiLanguage language, MenuId submenu, char32_t icon, std::string_view key) {
  return MenuItem{.kind = ItemKind::Submenu, .icon = icon, .label = menu_text(language, key), .submenu = submenu};
}

bool dock_holds(const editor_state::DockState& dock, Tab tab) {
  for (const editor_state::DockSurface& surface : dock.surfaces) {
    const editor_state::DockTree* tree = nullptr;
    if (const auto* main = std::get_if<editor_state::DockSurfaceMain>(&surface)) tree = &main->tree;
    if (const auto* window = std::get_if<editor_state::DockSurfaceWindow>(&surface)) tree = &window->tree;
    if (tree == nullptr) continue;
    for (const editor_state::DockNode& node : tree->nodes) {
      const auto* leaf = std::get_if<editor_state::DockLeaf>(&node);
      if (leaf && std::find(leaf->tabs.begin(), leaf->tabs.end(), tab) != leaf->tabs.end()) return true;
    }
  }
  return false;
}

struct PanelMenuEntry {
  std::string_view label_key;
  std::optional<EditorAction> show;
  Tab tab;
  bool hidden;
};

constexpr PanelMenuEntry kPanelEntries[] = {
    {"panel.project", EditorAction::ShowProjectPanel, Tab::ProjectPanel, false},
    {"panel.viewport", EditorAction::ShowViewportPanel, Tab::Viewport, false},
    {"panel.timeline", EditorAction::ShowTimelinePanel, Tab::Timeline, false},
    {"panel.inspector", EditorAction::ShowInspectorPanel, Tab::Inspector, false},
    {"panel.align", EditorAction::ShowAlignmentPanel, Tab::Alignment, false},
    {"panel.layer_stagger", EditorAction::ShowLayerStaggerPanel, Tab::LayerStagger, false},
    {"panel.graph_editor", EditorAction::ShowGraphEditorPanel, Tab::GraphEditor, false},
    {"panel.debug", std::nullopt, Tab::Hierarchy, true},
    {"panel.performance", EditorAction::ShowPerformancePanel, Tab::Performance, false},
    {"panel.effects_library", EditorAction::ShowEffectsPanel, Tab::EffectsLibrary, false},
    {"panel.expression", EditorAction::ShowExpressionPanel, Tab::Expression, false},
    {"panel.script_editor", EditorAction::ShowScriptEditorPanel, Tab::ScriptEditor, false},
    {"panel.ui_lab", std::nullopt, Tab::UiLab, true},
};

constexpr std::string_view kProxyResolutionKeys[] = {"proxy.original", "proxy.full_hd", "proxy.half_hd",
                                                     "proxy.quarter_hd", "proxy.low_res"};

std::vector<MenuItem> file_items(const editor_state::EditorState& state) {
  const auto lang = state.ui_language;
  const bool exports = export_items_enabled(state);
  std::vector<MenuItem> items;
  items.push_back(action_item(state, glyph::kPlus, EditorAction::NewProject));
  items.push_back(action_item(state, glyph::kFolder, EditorAction::OpenProject));
  items.push_back(submenu_item(lang, MenuId::OpenRecent, glyph::kFolder, "menu.open_recent"));
  items.push_back(action_item(state, glyph::kDeviceFloppy, EditorAction::Save));
  items.push_back(action_item(state, glyph::kDeviceFloppy, EditorAction::SaveAs));
  items.push_back(action_item(state, glyph::kFileExport, EditorAction::SaveForSharing));
  items.push_back(separator_item());
  items.push_back(action_item(state, glyph::kFileImport, EditorAction::ImportMedia));
  items.push_back(plain_item(lang, ItemCommand::ExportFrame, glyph::kFileExport, "menu.export_frame", exports));
  MenuItem video = action_item(state, glyph::kFileExport, EditorAction::ExportVideo);
  video.enabled = video.enabled && exports;
  items.push_back(std::move(video));
  items.push_back(separator_item());
  items.push_back(action_item(state, glyph::kSettings, EditorAction::Preferences));
  items.push_back(action_item(state, glyph::kSettings, EditorAction::KeyboardShortcuts));
  return items;
}

std::vector<MenuItem> open_recent_items(const editor_state::EditorState& state) {
  const auto lang = state.ui_language;
  const std::vector<std::filesystem::path> recent = state.recent_projects;
  std::vector<MenuItem> items;
  if (recent.empty()) {
    items.push_back(plain_item(lang, ItemCommand::None, 0, "welcome.no_recent", false));
  }
  for (const std::filesystem::path& path : recent) {
    // The lossy text form is what is shown and reopened.
    const std::string whole = core::utf8_lossy(path.native());
    items.push_back(MenuItem{.kind = ItemKind::Button,
                             .command = ItemCommand::OpenRecentPath,
                             .label = recent_path_label(path),
                             .tooltip = whole,
                             .path = std::filesystem::path(whole)});
  }
  items.push_back(separator_item());
  items.push_back(plain_item(lang, ItemCommand::ClearRecent, 0, "menu.clear_recent", !recent.empty()));
  return items;
}

std::vector<MenuItem> edit_items(const editor_state::EditorState& state, const command::CommandHistory* history) {
  std::optional<std::string_view> undo;
  std::optional<std::string_view> redo;
  if (state.focused_panel == Tab::ProjectPanel) {
    undo = state.document.undo_label;
    redo = state.document.redo_label;
  } else if (history != nullptr) {
    if (!history->undo_entries().empty()) undo = history->undo_entries().back()->id();
    if (!history->redo_entries().empty()) redo = history->redo_entries().back()->id();
  }
  return {history_item(state, EditorAction::Undo, undo), history_item(state, EditorAction::Redo, redo)};
}

std::vector<MenuItem> help_items(const editor_state::EditorState& state) {
  const auto lang = state.ui_language;
  std::vector<MenuItem> items;
  items.push_back(plain_item(lang, ItemCommand::ShowWelcome, glyph::kSparkles, "help.welcome"));
  items.push_back(separator_item());
  MenuItem updates = plain_item(lang, ItemCommand::CheckForUpdates, glyph::kRefresh, "help.check_for_updates",
                                state.update_check_available);
  if (!updates.enabled) updates.tooltip = menu_text(lang, "help.check_for_updates_unavailable");
  items.push_back(std::move(updates));
  items.push_back(separator_item());
  items.push_back(action_item(state, glyph::kFileExport, EditorAction::ExportDiagnostics));
  items.push_back(separator_item());
  items.push_back(plain_item(lang, ItemCommand::SupportPage, glyph::kStar, "help.support_development"));
  items.push_back(separator_item());
  items.push_back(plain_item(lang, ItemCommand::About, 0, "menu.about"));
  return items;
}

std::vector<MenuItem> composition_items(const editor_state::EditorState& state) {
  return {action_item(state, glyph::kPlus, EditorAction::NewComposition),
          action_item(state, glyph::kSettings, EditorAction::CompositionSettings),
          action_item(state, glyph::kPlus, EditorAction::PrecomposeSelected)};
}

std::vector<MenuItem> view_items(const editor_state::EditorState& state) {
  const auto lang = state.ui_language;
  std::vector<MenuItem> items;
  items.push_back(action_item(state, glyph::kSearch, EditorAction::ShowCommandPalette));
  items.push_back(action_item(state, glyph::kSearch, EditorAction::ShowQuickEffectPalette));
  items.push_back(separator_item());
  items.push_back(action_item(state, glyph::kRefresh, EditorAction::ResetWorkspace));
  items.push_back(separator_item());
  items.push_back(submenu_item(lang, MenuId::ProxySettings, 0, "menu.proxy_settings"));
  items.push_back(separator_item());
  items.push_back(submenu_item(lang, MenuId::Panels, 0, "menu.panels"));
  items.push_back(separator_item());
  items.push_back(plain_item(lang, ItemCommand::SaveLayout, glyph::kDeviceFloppy, "menu.save_layout"));
  items.push_back(plain_item(lang, ItemCommand::LoadLayout, glyph::kFolder, "menu.load_layout"));
  return items;
}

std::vector<MenuItem> panels_items(const editor_state::EditorState& state) {
  std::vector<MenuItem> items;
  for (const PanelMenuEntry& entry : kPanelEntries) {
    if (entry.hidden || !entry.show) continue;
    items.push_back(MenuItem{.kind = ItemKind::Button,
                             .command = ItemCommand::RunAction,
                             .action = entry.show,
                             .label = menu_text(state.ui_language, entry.label_key),
                             .selected = dock_holds(state.dock_state, entry.tab)});
  }
  return items;
}

std::vector<MenuItem> proxy_items(const editor_state::EditorState& state) {
  const auto lang = state.ui_language;
  const core::ProxyConfig config = core::get_proxy_config();
  std::vector<MenuItem> items;
  items.push_back(MenuItem{.kind = ItemKind::Switch,
                           .command = ItemCommand::SetProxyEnabled,
                           .label = menu_text(lang, "menu.enable_proxy"),
                           .selected = config.enabled});
  items.push_back(separator_item());
  for (std::uint8_t v = 0; v < std::size(kProxyResolutionKeys); ++v) {
    items.push_back(MenuItem{.kind = ItemKind::Radio,
                             .command = ItemCommand::SetProxyResolution,
                             .label = menu_text(lang, kProxyResolutionKeys[v]),
                             .selected = static_cast<std::uint8_t>(config.resolution) == v,
                             .value = v});
  }
  return items;
}

std::string item_text(const MenuItem& item) {
  if (item.icon == 0) return item.label;
  std::string out;
  core::append_utf8(out, item.icon);
  out += "  ";
  out += item.label;
  return out;
}

void push_menu_hover_colour(toolkit::Context& ui) {
  const theme::AppTheme t = theme::theme(ui);
  const ImVec4 active = toolkit::straight_alpha(t.core.surface_active);
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, active);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, active);
}

void draw_menu_contents(toolkit::Context& ui, MenuId menu, editor_state::EditorState& state,
                        core::Composition& composition, command::CommandHistory& history);

void draw_items(toolkit::Context& ui, const std::vector<MenuItem>& items, editor_state::EditorState& state,
                core::Composition& composition, command::CommandHistory& history) {
  const MenuItem* chosen = nullptr;
  std::optional<bool> proxy_enabled;
  std::optional<std::uint8_t> proxy_resolution;
  int index = 0;
  for (const MenuItem& item : items) {
    ImGui::PushID(index++);
    switch (item.kind) {
      case ItemKind::Separator: ImGui::Separator(); break;
      case ItemKind::Submenu: {
        const std::string text = item_text(item);
        if (ImGui::BeginMenu(text.c_str(), item.enabled)) {
          draw_menu_contents(ui, *item.submenu, state, composition, history);
          ImGui::EndMenu();
        }
        break;
      }
      case ItemKind::Switch: {
        const components::SwitchResponse r = components::switch_sized_labeled(
            ui, "proxy-enabled", item.selected ? components::SwitchState::On : components::SwitchState::Off, false,
            item.label);
        if (r.new_value) proxy_enabled = *r.new_value;
        break;
      }
      case ItemKind::Radio: {
        // Radios keep the submenu open: the user closes it.
        if (ImGui::RadioButton(item.label.c_str(), item.selected) && !item.selected) proxy_resolution = item.value;
        break;
      }
      case ItemKind::Button: {
        const std::string text = item_text(item);
        const std::string shortcut_text = item.shortcut.empty() ? std::string() : std::string(kShortcutGap) + item.shortcut;
        const char* shortcut = shortcut_text.empty() ? nullptr : shortcut_text.c_str();
        if (ImGui::MenuItem(text.c_str(), shortcut, item.selected, item.enabled) && item.enabled) chosen = &item;
        if (!item.tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
          ImGui::SetTooltip("%s", item.tooltip.c_str());
        }
        break;
      }
    }
    ImGui::PopID();
  }
  if (proxy_enabled || proxy_resolution) {
    const core::ProxyConfig config = core::get_proxy_config();
    (void)apply_proxy_change(proxy_enabled.value_or(config.enabled),
                             proxy_resolution.value_or(static_cast<std::uint8_t>(config.resolution)),
                             composition.asset_manager.get(), state);
  }
  if (chosen) activate_item(*chosen, composition, state, history);
}

void draw_menu_contents(toolkit::Context& ui, MenuId menu, editor_state::EditorState& state,
                        core::Composition& composition, command::CommandHistory& history) {
  push_menu_hover_colour(ui);
  draw_items(ui, menu_items(menu, state, &history), state, composition, history);
  ImGui::PopStyleColor(2);
}

}  // namespace

std::string_view menu_title_key(MenuId menu) {
  switch (menu) {
    case MenuId::File: return "menu.file";
    case MenuId::Edit: return "menu.edit";
    case MenuId::Help: return "menu.help";
    case MenuId::Composition: return "menu.composition";
    case MenuId::View: return "menu.view";
    case MenuId::OpenRecent: return "menu.open_recent";
    case MenuId::ProxySettings: return "menu.proxy_settings";
    case MenuId::Panels: return "menu.panels";
  }
  return "menu.file";
}

std::string action_label(editor_state::UiLanguage language, EditorAction action) {
  const api::actions::EditorActionDescriptor& d = api::actions::descriptor(action);
  const std::optional<std::string_view> text = i18n::catalogue_table(language).get(d.label_key);
  if (!text || *text == d.label_key) return std::string(d.english_label);
  return std::string(*text);
}

std::string action_shortcut(const editor_state::EditorState& state, EditorAction action) {
  const auto found = state.hotkeys.find(action);
  if (found == state.hotkeys.end() || found->second.empty()) return {};
  return shortcut_display_text(found->second.front());
}

bool action_item_enabled(const editor_state::EditorState& state, EditorAction action) {
  switch (api::actions::descriptor(action).needs) {
    case api::actions::ActionNeed::None: return true;
    case api::actions::ActionNeed::Composition: return state.document.active_composition.has_value();
    case api::actions::ActionNeed::Selection:
      return state.selection.primary.has_value() || !state.selection.layers.empty();
  }
  return true;
}

std::string history_item_text(editor_state::UiLanguage language, EditorAction action,
                               std::optional<std::string_view> name) {
  std::string text = action_label(language, action);
  if (!name) return text;
  std::string shown(*name);
  if (name->size() >= 16 && name->starts_with("project.history.")) {
    if (const auto translated = i18n::catalogue_table(language).get(*name)) shown = std::string(*translated);
  }
  return text + ": " + shown;
}

std::string recent_path_label(const std::filesystem::path& path) {
  std::string text = path.native();
  const std::string whole = core::utf8_lossy(text);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::size_t slash = text.rfind('/');
  const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || core::utf8_lossy(last) != last) return whole;
  return last;
}

std::string frame_export_file_name(double time, std::uint32_t frame_rate) {
  const double rate = frame_rate <= 1 ? 1.0 : static_cast<double>(frame_rate);
  const double t = std::isfinite(time) && time > 0.0 ? time : 0.0;
  const double rounded = std::round(t * rate);
  const double max = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  const auto frame = static_cast<std::uint32_t>(std::min(rounded, max));
  char name[32];
  std::snprintf(name, sizeof(name), "frame_%05u.png", frame);
  return name;
}

bool export_items_enabled(const editor_state::EditorState& state) {
  return !state.frame.export_running && state.document.active_composition.has_value() &&
         !state.pending_frame_export && !state.single_frame_export_request && !state.single_frame_results;
}

std::vector<MenuItem> menu_items(MenuId menu, const editor_state::EditorState& state,
                                 const command::CommandHistory* history) {
  switch (menu) {
    case MenuId::File: return file_items(state);
    case MenuId::Edit: return edit_items(state, history);
    case MenuId::Help: return help_items(state);
    case MenuId::Composition: return composition_items(state);
    case MenuId::View: return view_items(state);
    case MenuId::OpenRecent: return open_recent_items(state);
    case MenuId::ProxySettings: return proxy_items(state);
    case MenuId::Panels: return panels_items(state);
  }
  return {};
}

void run_action(EditorAction action, core::Composition& composition, editor_state::EditorState& state,
                command::CommandHistory& history) {
  const actions::ActionContext context =
      actions::action_context(actions::ActionSource::Menu, false, false, state.focused_panel, state);
  (void)actions::dispatch_with_context(action, context, composition, state, history);
}

void activate_item(const MenuItem& item, core::Composition& composition, editor_state::EditorState& state,
                   command::CommandHistory& history) {
  namespace intent = editor_state::editor_intent;
  switch (item.command) {
    case ItemCommand::None:
    case ItemCommand::SetProxyEnabled:
    case ItemCommand::SetProxyResolution: break;
    case ItemCommand::RunAction:
      if (item.action) run_action(*item.action, composition, state, history);
      break;
    case ItemCommand::OpenRecentPath:
      state.intents.emplace_back(intent::ProjectFile{editor_state::project_file::Open{item.path}});
      break;
    case ItemCommand::ClearRecent:
      if (auto cleared = editor_state::clear_recent_projects(); cleared) {
        state.recent_projects.clear();
      } else {
        core::target_logger(kMenuLogTarget)->warn("Failed to clear recent projects: {}", cleared.error().display_text());
      }
      break;
    case ItemCommand::ExportFrame: {
      if (!state.document.active_composition) {
        core::target_logger(kMenuLogTarget)->error("frame export requires an open composition");
        break;
      }
      state.intents.emplace_back(intent::NativeDialog{
          .kind = intent::DialogRequestKind::ExportFrame,
          .composition_id = *state.document.active_composition,
          .time = state.current_time,
          .suggested_name = frame_export_file_name(state.current_time, composition.config.frame_rate)});
      break;
    }
    case ItemCommand::ShowWelcome: state.show_welcome = true; break;
    case ItemCommand::CheckForUpdates:
      if (state.update_check_available) state.intents.emplace_back(intent::CheckForUpdates{});
      break;
    case ItemCommand::SupportPage: welcome_overlay::open_support_page(); break;
    case ItemCommand::About: state.show_about = true; break;
    case ItemCommand::SaveLayout:
      state.intents.emplace_back(intent::NativeDialog{.kind = intent::DialogRequestKind::SaveLayout});
      break;
    case ItemCommand::LoadLayout:
      state.intents.emplace_back(intent::NativeDialog{.kind = intent::DialogRequestKind::LoadLayout});
      break;
  }
  state.repaint_requested = true;
}

std::uint32_t apply_proxy_change(bool enabled, std::uint8_t resolution, const core::ProjectAssetManager* assets,
                                 editor_state::EditorState& state) {
  const auto res = static_cast<core::ProxyResolution>(std::min<std::uint8_t>(resolution, 4));
  core::set_proxy_config(enabled, res);
  std::uint32_t rejected = 0;
  if (assets != nullptr) {
    for (const core::ProjectAsset& asset : assets->all_assets_sorted()) {
      if (asset.asset_type != core::AssetType::Video || !asset.file_path) continue;
      const auto result = core::request_proxy_generation_typed(std::filesystem::path(*asset.file_path));
      if (!result) {
        core::target_logger(kMenuLogTarget)
            ->warn("Proxy request failed for {}: {}", *asset.file_path, result.error().full_text());
        ++rejected;
      } else if (result->status == core::ProxyRequestStatus::QueueFull ||
                 result->status == core::ProxyRequestStatus::WorkerUnavailable) {
        ++rejected;
      }
    }
  }
  if (rejected > 0) {
    state.push_toast(editor_state::ToastSeverity::Warning,
                     i18n::tf(state.ui_language, "proxy.queue_rejected", {{"count", std::to_string(rejected)}}),
                     kProxyToastSecs);
  }
  state.repaint_requested = true;
  return rejected;
}

void draw_menu_bar(toolkit::Context& ui, editor_state::UiLanguage language, editor_state::EditorState& state,
                   core::Composition& composition, command::CommandHistory& history) {
  if (!ImGui::BeginMenuBar()) return;
  // The compact bar: tight title padding, no fill on idle titles.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 0.0f));
  for (MenuId menu : kBarMenus) {
    const std::string title = menu_text(language, menu_title_key(menu));
    // The menu's id rides on its label: BeginMenu makes the opened menu the
    // current window, so an ID pushed around it would be popped from the
    // menu's own stack instead of the bar's.
    const std::string label = title + "##menu" + std::to_string(static_cast<int>(menu));
    const bool open = ImGui::BeginMenu(label.c_str());
    if (!open) continue;
    ImGui::PopStyleVar();
    draw_menu_contents(ui, menu, state, composition, history);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 0.0f));
    ImGui::EndMenu();
  }
  ImGui::PopStyleVar();
  ImGui::EndMenuBar();
}

}  // namespace quorble::ui::system::menu_bar
