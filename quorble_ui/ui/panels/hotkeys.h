#pragma once

// The key-binding editor: recording the next key press as a binding, the
// checks a new binding must pass, clash resolution, and the modal window
// that lists every action with its bindings. Every change of the bindings
// is written to the bindings file at once; a failed write keeps the change
// in memory and says so.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "api/hotkeys/hotkeys_config.h"
#include "api/storage/app_paths.h"
#include "editor_state/panel_records.h"
#include "editor_state/ui_settings.h"
#include "ui/system/hotkeys.h"

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::hotkeys {

using api::actions::EditorAction;
using api::hotkeys::HotkeysConfig;
using editor_state::HotkeyEditorState;

// Offered every key event before the bindings and the toolkit see it; true
// when the event was taken by the recording.
bool capture_window_key_input(const system::hotkeys::KeyEvent& event, const system::hotkeys::ModifierState& modifiers,
                              HotkeysConfig& bindings, HotkeyEditorState& editor,
                              const api::storage::AppPaths& paths = api::storage::app_paths());

// Writes the bindings file; on failure logs, shows "hotkeys.save_failed"
// and answers false.
bool persist_bindings(const HotkeysConfig& bindings, HotkeyEditorState& editor,
                      const api::storage::AppPaths& paths = api::storage::app_paths());

// The editor's changes, each written at once.
void restore_defaults(HotkeysConfig& bindings, HotkeyEditorState& editor,
                      const api::storage::AppPaths& paths = api::storage::app_paths());
// Removes the binding at `index` of the action's list (nothing when out of
// range).
void remove_binding(HotkeysConfig& bindings, HotkeyEditorState& editor, EditorAction action, std::size_t index,
                    const api::storage::AppPaths& paths = api::storage::app_paths());
// The pending clash: the binding leaves every clashing action and joins the
// recorded one, in one write.
void reassign_pending(HotkeysConfig& bindings, HotkeyEditorState& editor,
                      const api::storage::AppPaths& paths = api::storage::app_paths());
void keep_pending(HotkeyEditorState& editor);
// Reassign is offered unless the binding is the other action's reserved one.
bool reassign_offered(const editor_state::PendingConflict& conflict);

// The actions matching the search, grouped by category in order of first
// appearance: (category key, actions in descriptor order).
std::vector<std::pair<std::string_view, std::vector<EditorAction>>> matching_action_groups(
    editor_state::UiLanguage language, std::string_view search);

// The modal window; `open` is cleared (with recording, the pending clash
// and the message) when it closes.
void draw_hotkeys_editor(toolkit::Context& ui, editor_state::UiLanguage language, HotkeysConfig& bindings,
                         HotkeyEditorState& editor, bool& open);

}  // namespace quorble::ui::panels::hotkeys
