#pragma once

// Start-up steps that give the editor its face on the desktop. On macOS they
// turn a bare executable into a foreground application and set the Dock
// icon; on Linux the desktop entry and the window icon do that work, so both
// do nothing here. The shell calls them in this order: prepare_macos_app
// after logging is set up, then load_window_icon (images.h), then the event
// loop, then apply_platform_branding, then the window is created and given
// its icon (apply_window_icon).

#include <string_view>

namespace quorble::ui::branding {

// The desktop entry's id and the window class it matches: the class SDL
// gives the window is the executable's file name, so the program is
// installed as "quorble" ("quorble.desktop", StartupWMClass=quorble).
inline constexpr std::string_view kDesktopId = "quorble";

void prepare_macos_app();

// Main thread only.
void apply_platform_branding();

}  // namespace quorble::ui::branding
