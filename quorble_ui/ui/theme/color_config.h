#pragma once

// The colour theme file: TOML text with ten sections of colour values, read
// into ThemeColorConfig and turned into theme tokens. The text comes from
// the file named by QUORBLE_UI_THEME (or the older PELKRIN_UI_THEME), a copy
// under the working directory, or the built-in dark theme; a file that is
// found but malformed is rejected whole with a logged warning, and nothing
// about the theme ever reaches the user or stops the editor. The editor
// only reads theme files.

#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "ui/theme/color.h"
#include "ui/theme/theme_keys.h"

namespace quorble::ui::theme {

struct AppTheme;
struct ThemeDensity;

// One record of owned texts per section, fields named like the keys in
// file order. The texts are kept as the file gave them; they are checked
// and converted only by ThemeColorConfig::into_theme.
#define QUORBLE_THEME_TEXT_FIELD(section, key, shipped) std::string key;
#define QUORBLE_THEME_TEXT_RECORD(section, Record, Tokens, KEYS) \
  struct Record {                                                \
    KEYS(QUORBLE_THEME_TEXT_FIELD)                               \
  };
QUORBLE_THEME_SECTIONS(QUORBLE_THEME_TEXT_RECORD)
#undef QUORBLE_THEME_TEXT_RECORD
#undef QUORBLE_THEME_TEXT_FIELD

struct ThemeColorConfig {
#define QUORBLE_THEME_CONFIG_MEMBER(section, Record, Tokens, KEYS) Record section;
  QUORBLE_THEME_SECTIONS(QUORBLE_THEME_CONFIG_MEMBER)
#undef QUORBLE_THEME_CONFIG_MEMBER

  // Converts every value, in token order, with `color` under its qualified
  // name ("timeline.playhead_fill"); the first invalid value ends it with
  // color's error text. Consumes the texts.
  tl::expected<AppTheme, std::string> into_theme(const ThemeDensity& density) &&;
};

// The log target of the theme warnings.
inline constexpr const char* kColorConfigLogTarget = "quorble_ui::ui::theme::color_config";

// The shipped dark theme, the text used when no other can be read.
std::string_view builtin_theme_text() noexcept;

// Finds the theme text, parses it, and falls back to the built-in text with
// a logged warning when it does not parse; nothing when even the built-in
// text fails (also logged), in which case the caller takes the constant
// tokens. Reads the environment and the disk on every call.
std::optional<AppTheme> load_theme(const ThemeDensity& density);
// The same with `builtin` standing for the built-in text, so that the last
// fallback can be exercised.
std::optional<AppTheme> load_theme(const ThemeDensity& density, std::string_view builtin);

// The theme text (a leading byte-order mark is skipped) read into a
// configuration and converted with the density, which is passed through
// untouched. Errors: "TOML parse error: " and the reader's framed
// description for syntax and structure faults; color's text for a bad
// colour value.
tl::expected<AppTheme, std::string> parse_theme(std::string_view text, const ThemeDensity& density);

// The colour of a value text: trimmed of Unicode white space, one leading
// "#" dropped, then six hexadecimal digits (opaque) or eight (straight alpha
// last, premultiplied here). Errors begin with `name`:
// "{name} must be #RRGGBB or #RRGGBBAA, got \"{value}\"" for any other
// length and "{name} has invalid hex color \"{value}\"" for a bad digit,
// the value quoted as given, before trimming.
tl::expected<Color32, std::string> color(std::string_view name, std::string_view value);

}  // namespace quorble::ui::theme
