#pragma once

// Variants of the built-in theme text for the theme tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ui/theme/color_config.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::theme::test {

inline std::string builtin() { return std::string(builtin_theme_text()); }

// The text with the first `from` replaced by `to` (which must be there).
inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not in the theme text: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// The text without the whole line that starts with `prefix`.
inline std::string without_line(std::string text, std::string_view prefix) {
  const std::size_t at = text.find("\n" + std::string(prefix));
  if (at == std::string::npos) {
    ADD_FAILURE() << "no such line: " << prefix;
    return text;
  }
  return text.erase(at + 1, text.find('\n', at + 1) - at);
}

// The text without the section `name` (header and lines up to the next
// header), and with `root_line` (if any) put before every table, where root
// keys must stand.
inline std::string with_section_as(std::string text, std::string_view name, std::string_view root_line) {
  const std::string header = "[" + std::string(name) + "]\n";
  const std::size_t at = text.find(header);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no section " << name;
    return text;
  }
  const std::size_t next = text.find("\n[", at);
  text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
  if (!root_line.empty()) text.insert(0, std::string(root_line) + "\n");
  return text;
}

inline AppTheme parsed_builtin(const ThemeDensity& density = {}) {
  auto theme = parse_theme(builtin_theme_text(), density);
  if (!theme) ADD_FAILURE() << theme.error();
  return theme ? *theme : AppTheme{};
}

}  // namespace quorble::ui::theme::test
