#pragma once

// The menu bar along the top of the editor window: File, Edit, Help,
// Composition and View, with the Open Recent, Proxy Settings and Panels
// submenus. Every pull-down is rebuilt each frame from the editor state, so
// labels, shortcuts and enabled states follow changes at once. The contents
// are built as a list of items first (what tests and benchmarks read), then
// drawn with the toolkit's menu facility.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/actions/editor_action.h"
#include "editor_state/ui_settings.h"

namespace quorble::core {
class Composition;
class ProjectAssetManager;
}  // namespace quorble::core
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::system::menu_bar {

using api::actions::EditorAction;

enum class MenuId : std::uint8_t { File, Edit, Help, Composition, View, OpenRecent, ProxySettings, Panels };

// The five titles in bar order: File, Edit, Help, Composition, View.
inline constexpr MenuId kBarMenus[] = {MenuId::File, MenuId::Edit, MenuId::Help, MenuId::Composition, MenuId::View};
std::string_view menu_title_key(MenuId menu);

enum class ItemKind : std::uint8_t { Button, Separator, Submenu, Radio, Switch };

// What choosing an item does.
enum class ItemCommand : std::uint8_t {
  None,
  RunAction,
  OpenRecentPath,
  ClearRecent,
  ExportFrame,
  ShowWelcome,
  CheckForUpdates,
  SupportPage,
  About,
  SaveLayout,
  LoadLayout,
  SetProxyEnabled,
  SetProxyResolution,
};

struct MenuItem {
  ItemKind kind = ItemKind::Button;
  ItemCommand command = ItemCommand::None;
  std::optional<EditorAction> action;
  // An icon font glyph shown before the label; 0 for none.
  char32_t icon = 0;
  // Translated, without the glyph.
  std::string label;
  // The first binding as this platform shows it; empty for none.
  std::string shortcut;
  std::string tooltip;
  bool enabled = true;
  // Panels: the panel is docked; radios: checked; the switch: its value.
  bool selected = false;
  std::optional<MenuId> submenu;
  std::filesystem::path path;
  std::uint8_t value = 0;
};

// The translated label of an action: its label key's text, or the English
// label when the key has no text or the text is the key itself.
std::string action_label(editor_state::UiLanguage language, EditorAction action);
// The shortcut text of the action's first binding, empty without one.
std::string action_shortcut(const editor_state::EditorState& state, EditorAction action);
// The display rule of an action item: by its requirement only.
bool action_item_enabled(const editor_state::EditorState& state, EditorAction action);
// "Undo", or "Undo: SetProperty" with a name; project-level names
// ("project.history.*") are translated.
std::string history_item_text(editor_state::UiLanguage language, EditorAction action,
                              std::optional<std::string_view> name);

// A recent project's label: its last component (a trailing slash ignored)
// when that is an ordinary name in valid UTF-8, else the whole path with
// invalid UTF-8 replaced.
std::string recent_path_label(const std::filesystem::path& path);
// The frame export's suggested file name, "frame_00045.png".
std::string frame_export_file_name(double time, std::uint32_t frame_rate);
// Both export items are enabled: no export running or pending and a
// composition active.
bool export_items_enabled(const editor_state::EditorState& state);

// The items of one menu. `history` is the active composition's (for the
// Edit menu), `frame_rate` the composition's.
std::vector<MenuItem> menu_items(MenuId menu, const editor_state::EditorState& state,
                                 const command::CommandHistory* history);

// Runs a chosen action with the menu as its source; the outcome is not
// shown (the dispatcher reports what needs reporting).
void run_action(EditorAction action, core::Composition& composition, editor_state::EditorState& state,
                command::CommandHistory& history);

// Carries out a chosen item (not a submenu entry).
void activate_item(const MenuItem& item, core::Composition& composition, editor_state::EditorState& state,
                   command::CommandHistory& history);

// The proxy settings after a change: stores them, asks for proxies of
// every video asset and reports refused requests in one toast; returns
// how many were refused.
std::uint32_t apply_proxy_change(bool enabled, std::uint8_t resolution, const core::ProjectAssetManager* assets,
                                 editor_state::EditorState& state);

// Draws the bar in the current (menu-bar) window.
void draw_menu_bar(toolkit::Context& ui, editor_state::UiLanguage language, editor_state::EditorState& state,
                   core::Composition& composition, command::CommandHistory& history);

}  // namespace quorble::ui::system::menu_bar
