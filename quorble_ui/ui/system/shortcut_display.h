#pragma once

// How a binding is shown to the user on this platform. Bindings are stored
// with the names of the command-key keyboards ("Cmd+S"); here the command
// modifier is the Ctrl key, the option modifier the Alt key and the control
// modifier the Super key, so menus, tooltips and shortcut chips show those
// names. Display only: stored and compared bindings keep their names.

#include <string>
#include <string_view>

#include "api/hotkeys/hotkey.h"

namespace quorble::ui::system {

// A display text of Hotkey::display_shortcut ("Cmd Ctrl Alt Shift K") with
// the modifier words named as on this platform ("Ctrl Super Alt Shift K").
std::string platform_shortcut_text(std::string_view display);
std::string shortcut_display_text(const api::hotkeys::Hotkey& hotkey);

}  // namespace quorble::ui::system
