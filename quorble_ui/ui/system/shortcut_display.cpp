#include "ui/system/shortcut_display.h"

namespace quorble::ui::system {

std::string platform_shortcut_text(std::string_view display) {
  std::string out;
  out.reserve(display.size() + 4);
  std::size_t start = 0;
  // Only the leading modifier words are renamed; the key itself (the last
  // word) is shown as it is, even when it reads like a modifier.
  while (start <= display.size()) {
    const std::size_t space = display.find(' ', start);
    const bool last = space == std::string_view::npos;
    const std::string_view word = display.substr(start, last ? std::string_view::npos : space - start);
    if (!out.empty()) out += ' ';
    if (!last && word == "Cmd") {
      out += "Ctrl";
    } else if (!last && word == "Ctrl") {
      out += "Super";
    } else if (!last && (word == "Alt" || word == "Option" || word == "Opt")) {
      out += "Alt";
    } else {
      out += word;
    }
    if (last) break;
    start = space + 1;
  }
  return out;
}

std::string shortcut_display_text(const api::hotkeys::Hotkey& hotkey) {
  return platform_shortcut_text(hotkey.display_shortcut());
}

}  // namespace quorble::ui::system
