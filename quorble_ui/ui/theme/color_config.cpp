#include "ui/theme/color_config.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/base/file_read.h"
#include "core/base/json_read.h"
#include "core/base/log_target.h"
#include "core/base/text.h"
#include "ui/theme/tokens.h"
#include "ui/theme/toml_theme_reader.h"

namespace quorble::ui::theme {

namespace {

// Far above any theme (the shipped one is under 3 KiB): a path that names
// something else entirely is not read into memory.
constexpr std::uint64_t kMaxThemeFileBytes = 1024 * 1024;

// Where a copy of the theme is looked for under the working directory, in
// this order.
constexpr std::string_view kWorkingDirectoryCopies[] = {
    "crates/quorble_ui/assets/theme/dark.toml",
    "assets/theme/dark.toml",
};

// A regular file of valid UTF-8, or nothing for any failure.
std::optional<std::string> read_theme_file(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  auto bytes = core::read_regular_file(path, kMaxThemeFileBytes);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!core::is_valid_utf8(text)) return std::nullopt;
  return text;
}

// The theme text: the file an environment variable names (a variable that
// is set, even to an empty value, decides), else a copy under the working
// directory, else nothing (the built-in text). Failures are not logged.
std::optional<std::string> find_theme_text() {
  const char* named = std::getenv("QUORBLE_UI_THEME");
  if (named == nullptr) named = std::getenv("PELKRIN_UI_THEME");
  if (named != nullptr) return read_theme_file(std::filesystem::path(named));
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  for (std::string_view copy : kWorkingDirectoryCopies) {
    if (auto text = read_theme_file(cwd / copy)) return text;
  }
  return std::nullopt;
}

void warn(std::string_view prefix, const std::string& error) {
  const auto logger = core::target_logger(kColorConfigLogTarget);
  if (logger->should_log(spdlog::level::warn)) logger->warn("{}{}", prefix, error);
}

}  // namespace

tl::expected<Color32, std::string> color(std::string_view name, std::string_view value) {
  const HexColorResult decoded = decode_hex_color(core::trim_white_space(value));
  if (!decoded.error) return decoded.color;
  std::string message(name);
  message += *decoded.error == HexColorError::Length ? " must be #RRGGBB or #RRGGBBAA, got " : " has invalid hex color ";
  core::append_quoted_debug_string(message, value);
  return tl::unexpected(std::move(message));
}

tl::expected<AppTheme, std::string> parse_theme(std::string_view text, const ThemeDensity& density) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  auto config = read_theme_toml(text);
  if (!config) return tl::unexpected("TOML parse error: " + config.error());
  return std::move(*config).into_theme(density);
}

std::optional<AppTheme> load_theme(const ThemeDensity& density) { return load_theme(density, builtin_theme_text()); }

std::optional<AppTheme> load_theme(const ThemeDensity& density, std::string_view builtin_text) {
  const std::optional<std::string> found = find_theme_text();
  const std::string_view text = found ? std::string_view(*found) : builtin_text;
  auto theme = parse_theme(text, density);
  if (theme) return *std::move(theme);
  warn("Failed to parse UI theme file, using bundled fallback: ", theme.error());
  // Also when the text that failed was the built-in one: the second try
  // then fails the same way and the caller takes the constant tokens.
  auto builtin = parse_theme(builtin_text, density);
  if (builtin) return *std::move(builtin);
  warn("Failed to parse bundled UI theme, using built-in fallback: ", builtin.error());
  return std::nullopt;
}

}  // namespace quorble::ui::theme
